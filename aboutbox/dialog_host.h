// The dialog layer behind the Windows dialog calls: an interface that a
// platform implements (the X11 dialog host on Linux) and that tests can
// replace with a scripted stand-in.
#pragma once

#include "dialog_resource.h"
#include "win32_types.h"

namespace twkabout {

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Creates the dialog from resource, owned by owner, sends WM_INITDIALOG
    // with initParam to proc, shows it and runs it modally until EndDialog.
    // Returns the value given to EndDialog, or -1 when the dialog could not be
    // created or was lost before it ended.
    virtual INT_PTR RunModal(const DialogResource& resource, HWND owner, DLGPROC proc, LPARAM initParam) = 0;

    // Sets the text of control id of dialog; FALSE when there is no such
    // dialog or control.
    virtual BOOL SetItemText(HWND dialog, int id, LPCSTR text) = 0;

    // Copies the text of control id into buffer (at most size - 1 characters
    // and a zero) and returns the number of characters copied; 0 when there is
    // no such dialog or control.
    virtual int GetItemText(HWND dialog, int id, LPSTR buffer, int size) = 0;

    // Marks dialog to end with result once the current message is handled;
    // FALSE when there is no such dialog.
    virtual BOOL End(HWND dialog, INT_PTR result) = 0;
};

// The host the Windows dialog calls go to: the one selected, or the
// platform's own.
DialogHost& ActiveDialogHost();

// The platform's own host (the X11 dialog host).
DialogHost& PlatformDialogHost();

// Makes host the one the dialog calls use; null selects the platform's own
// host again. Returns the host that was selected before (null for the
// platform's own).
DialogHost* SelectDialogHost(DialogHost* host);

}  // namespace twkabout
