// The dialog host on Linux: builds a dialog template into a real window on
// the X server with plain Xlib and runs it modally.
//
// Dialog units become pixels through the dialog font's base units, widened
// where needed so that each one-line static text of the template fits its
// box and each push button's label fits inside the button's frame and focus
// rectangle (kButtonLabelMargin pixels on either side). The window is centred on the screen and titled with the caption.
// Static texts (centred where their style says so, wrapped at word breaks and
// clipped to their box), group boxes and push buttons are drawn by the host.
// A button click (press and release over the same button) sends WM_COMMAND
// with the button's id; Tab and Shift+Tab move the focus between tab stops;
// Space sends the focused button's id; Enter sends it too, or IDOK when no
// button has the focus; Esc and the window manager's close request
// (WM_DELETE_WINDOW) send IDCANCEL. The loop ends at EndDialog.
#pragma once

#include <string>
#include <vector>

#include "dialog_host.h"
#include "dialog_resource.h"

namespace twkabout {

// A rectangle in pixels, relative to the dialog's client area.
struct PixelRect {
    int x, y, width, height;
};

// Pixels kept free on either side of a push button's label: its two-pixel
// frame, the focus rectangle three pixels in, and one pixel beyond that.
constexpr int kButtonLabelMargin = 4;

// A control's text as the running dialog draws it: its width in pixels in
// the dialog font, the control's rectangle and the font's line height.
struct ControlLabel {
    int id;
    ControlKind kind;
    std::string text;
    int textWidth;
    PixelRect rect;
    int lineHeight;
};

class X11DialogHost : public DialogHost {
public:
    INT_PTR RunModal(const DialogResource& resource, HWND owner, DLGPROC proc, LPARAM initParam) override;
    BOOL SetItemText(HWND dialog, int id, LPCSTR text) override;
    int GetItemText(HWND dialog, int id, LPSTR buffer, int size) override;
    BOOL End(HWND dialog, INT_PTR result) override;

    // Queries on a running dialog, for the code that runs inside its dialog
    // procedure. The X window id of dialog (0 when dialog is not running).
    unsigned long NativeWindow(HWND dialog) const;
    // The pixel rectangle of control id; false when there is none.
    bool ControlRect(HWND dialog, int id, PixelRect* rect) const;
    // Every control's label, in template order (empty when dialog is not running).
    std::vector<ControlLabel> ControlLabels(HWND dialog) const;

private:
    struct Dialog;
    Dialog* Find(HWND dialog) const;
    std::vector<Dialog*> running_;
};

}  // namespace twkabout
