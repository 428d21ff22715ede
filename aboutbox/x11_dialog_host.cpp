/*
 * Runs a dialog template as a modal X11 window on its own display connection. RunModal derives
 * base units from the loaded font, converts each control from dialog units to pixels and sets
 * window-manager hints. It then sends WM_INITDIALOG and loops on XNextEvent until End or the
 * window's destruction sets ended. Each Dialog's address is the HWND given to the procedure, and
 * the Dialog stays in running_ while its loop runs so the text, End and query calls can find it.
 * Mouse, keyboard and close requests become WM_COMMAND calls to the procedure.
 */
#include "x11_dialog_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dialog_units.h"
#include "win32_strings.h"
#include "x11_dialog_font.h"

namespace twkabout {
namespace {

// Classic dialog colours.
constexpr unsigned long kFaceColour = 0xd4d0c8;
constexpr unsigned long kHighlightColour = 0xffffff;
constexpr unsigned long kShadowColour = 0x808080;
constexpr unsigned long kDarkShadowColour = 0x404040;

// RunModal measures this string; BaseUnitXFromAlphabetWidth turns its width into the average
// character width. For example, 312 pixels gives (312 / 26 + 1) / 2 = 6.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// While a dialog runs, X errors (for example about a window that went away
// under it) are noted instead of ending the process.
int NoteXError(Display*, XErrorEvent*) { return 0; }

// Installs NoteXError for the whole of RunModal and restores the earlier handler on every return
// path, including the early return after a font failure.
class ScopedErrorHandler {
public:
    ScopedErrorHandler() : previous_(XSetErrorHandler(NoteXError)) {}
    ~ScopedErrorHandler() { XSetErrorHandler(previous_); }
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

private:
    XErrorHandler previous_;
};

// Splits text into lines that fit width at word breaks; a word longer than
// the width stays whole on its own line.
std::vector<std::string> WrapText(const std::string& text, int width, const X11DialogFont& font) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    // The loop runs while pos <= size so the piece after the last space, even an empty one, is
    // handled. Consecutive spaces give empty words that each add one space to the line.
    while (pos <= text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(pos, end - pos);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A word moves to a new line only when the current line already holds something, so an
        // overlong word stays whole. For example, with width 50, "ab" at 20 px and "cdef" at 40
        // px, "ab cdef" is too wide, so "ab" is pushed and the line becomes "cdef".
        if (!line.empty() && font.TextWidth(candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        pos = end + 1;
    }
    // The last line is pushed even when empty, so an empty text yields one empty line that draws
    // nothing.
    lines.push_back(line);
    return lines;
}

// Narrows to X's 16-bit fields; a negative width or height becomes 0.
XRectangle ToXRectangle(const PixelRect& r) {
    XRectangle x;
    x.x = static_cast<short>(r.x);
    x.y = static_cast<short>(r.y);
    x.width = static_cast<unsigned short>(std::max(0, r.width));
    x.height = static_cast<unsigned short>(std::max(0, r.height));
    return x;
}

}  // namespace

// Per-run state of one modal dialog. Control rectangles are pixels relative to the dialog window,
// computed once from the final base units.
struct X11DialogHost::Dialog {
    struct Control {
        int id;
        ControlKind kind;
        unsigned style;
        std::string text;
        PixelRect rect;
    };

    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    X11DialogFont font;
    DialogBaseUnits base{0, 0};
    std::vector<Control> controls;
    DLGPROC proc = nullptr;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    // Set on the first MapNotify. Paint does nothing before it, so text set during WM_INITDIALOG
    // is stored but drawn only once the window maps.
    bool mapped = false;
    // ended stops the event loop. lost marks a window destroyed from outside, so RunModal returns
    // -1 and does not destroy it again.
    bool ended = false;
    bool lost = false;
    INT_PTR result = 0;
    int pressed = -1;  // index of the button held down by the mouse
    // True while the pointer is still over the pressed button; only then is the button drawn
    // sunken.
    bool pressedInside = false;
    int focus = -1;  // index of the focused button

    // The HWND is the Dialog's own address. Find checks it against running_, so a handle from a
    // finished run yields null.
    HWND Handle() { return reinterpret_cast<HWND>(this); }
    void Paint();
    void PaintControl(const Control& control, int index);
    void PaintButton(const Control& control, int index);
    void PaintStatic(const Control& control);
    void PaintGroupBox(const Control& control);
    void Line(unsigned long colour, int x1, int y1, int x2, int y2);
    void Fill(unsigned long colour, const PixelRect& r);
    int ButtonAt(int x, int y) const;
    void MoveFocus(int step);
    void SendCommand(int id);
    void HandleEvent(XEvent& event);
};

void X11DialogHost::Dialog::Line(unsigned long colour, int x1, int y1, int x2, int y2) {
    XSetForeground(display, gc, colour);
    XDrawLine(display, window, gc, x1, y1, x2, y2);
}

void X11DialogHost::Dialog::Fill(unsigned long colour, const PixelRect& r) {
    XSetForeground(display, gc, colour);
    XFillRectangle(display, window, gc, r.x, r.y, static_cast<unsigned>(std::max(0, r.width)),
                   static_cast<unsigned>(std::max(0, r.height)));
}

// Lines are drawn one font height apart. Drawing stops at the first line whose top reaches the
// box's bottom, and the clip trims a partly fitting last line.
void X11DialogHost::Dialog::PaintStatic(const Control& c) {
    const std::vector<std::string> lines = WrapText(c.text, c.rect.width, font);
    const XRectangle clip = ToXRectangle(c.rect);
    int baseline = c.rect.y + font.Ascent();
    for (const std::string& line : lines) {
        if (baseline - font.Ascent() >= c.rect.y + c.rect.height) break;
        int x = c.rect.x;
        // A line wider than the box gets a negative offset and is clipped on both sides.
        if ((c.style & kStyleCentred) != 0) x += (c.rect.width - font.TextWidth(line)) / 2;
        font.Draw(x, baseline, line, clip);
        baseline += font.Height();
    }
}

void X11DialogHost::Dialog::PaintGroupBox(const Control& c) {
    // The frame starts half a text height down, so its top edge runs through the middle of the
    // label.
    const int top = c.rect.y + font.Height() / 2;
    const int left = c.rect.x;
    const int right = c.rect.x + c.rect.width - 1;
    const int bottom = c.rect.y + c.rect.height - 1;
    // Etched frame: a shadow line with a highlight line beside it.
    XSetForeground(display, gc, kShadowColour);
    XDrawRectangle(display, window, gc, left, top, static_cast<unsigned>(right - left - 1),
                   static_cast<unsigned>(bottom - top - 1));
    XSetForeground(display, gc, kHighlightColour);
    XDrawRectangle(display, window, gc, left + 1, top + 1, static_cast<unsigned>(right - left - 1),
                   static_cast<unsigned>(bottom - top - 1));
    if (!c.text.empty()) {
        // The label is indented one horizontal base unit from the frame's left edge.
        const int textX = left + base.x;
        const int width = font.TextWidth(c.text);
        // Filling the label's background 2 pixels wider on each side breaks the frame line behind
        // the text.
        const PixelRect label{textX - 2, c.rect.y, width + 4, font.Height()};
        Fill(kFaceColour, label);
        font.Draw(textX, c.rect.y + font.Ascent(), c.text, ToXRectangle(c.rect));
    }
}

void X11DialogHost::Dialog::PaintButton(const Control& c, int index) {
    PixelRect r = c.rect;
    Fill(kFaceColour, r);
    // The LINK style carries kStyleClientEdge. The sunken border takes 2 pixels on each side, and
    // the raised or pressed button is drawn inside what remains.
    if ((c.style & kStyleClientEdge) != 0) {
        // Sunken edge around the button.
        const int l = r.x, t = r.y, rr = r.x + r.width - 1, b = r.y + r.height - 1;
        Line(kShadowColour, l, t, rr, t);
        Line(kShadowColour, l, t, l, b);
        Line(kHighlightColour, l, b, rr, b);
        Line(kHighlightColour, rr, t, rr, b);
        Line(kDarkShadowColour, l + 1, t + 1, rr - 1, t + 1);
        Line(kDarkShadowColour, l + 1, t + 1, l + 1, b - 1);
        // Example: a 60x20 rect at (10,10) becomes 56x16 at (12,12).
        r = PixelRect{r.x + 2, r.y + 2, r.width - 4, r.height - 4};
    }
    const bool down = pressed == index && pressedInside;
    const int l = r.x, t = r.y, rr = r.x + r.width - 1, b = r.y + r.height - 1;
    if (down) {
        XSetForeground(display, gc, kDarkShadowColour);
        XDrawRectangle(display, window, gc, l, t, static_cast<unsigned>(r.width - 1),
                       static_cast<unsigned>(r.height - 1));
        XSetForeground(display, gc, kShadowColour);
        XDrawRectangle(display, window, gc, l + 1, t + 1, static_cast<unsigned>(r.width - 3),
                       static_cast<unsigned>(r.height - 3));
    } else {
        Line(kHighlightColour, l, t, rr - 1, t);
        Line(kHighlightColour, l, t, l, b - 1);
        Line(kDarkShadowColour, l, b, rr, b);
        Line(kDarkShadowColour, rr, t, rr, b);
        Line(kShadowColour, l + 1, b - 1, rr - 1, b - 1);
        Line(kShadowColour, rr - 1, t + 1, rr - 1, b - 1);
    }
    // Pressed text moves one pixel right and down to follow the sunken look.
    const int shift = down ? 1 : 0;
    const int textX = r.x + (r.width - font.TextWidth(c.text)) / 2 + shift;
    // Centres the text vertically. With height 16, font height 13 and ascent 10, the baseline is
    // r.y + 1 + 10.
    const int baseline = r.y + (r.height - font.Height()) / 2 + font.Ascent() + shift;
    font.Draw(textX, baseline, c.text, ToXRectangle(PixelRect{r.x + 1, r.y + 1, r.width - 2, r.height - 2}));
    // The dashed focus rectangle is inset 3 pixels. The line style is then reset to solid width 0,
    // so later Line calls draw solid.
    if (focus == index) {
        XSetForeground(display, gc, BlackPixel(display, screen));
        XSetLineAttributes(display, gc, 1, LineOnOffDash, CapButt, JoinMiter);
        XDrawRectangle(display, window, gc, r.x + 3, r.y + 3, static_cast<unsigned>(std::max(0, r.width - 7)),
                       static_cast<unsigned>(std::max(0, r.height - 7)));
        XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
    }
}

void X11DialogHost::Dialog::PaintControl(const Control& c, int index) {
    switch (c.kind) {
        case ControlKind::PushButton:
            PaintButton(c, index);
            break;
        case ControlKind::StaticText:
            // Group boxes are drawn before other controls, so this fill hides any frame line lying
            // under the text's box.
            Fill(kFaceColour, c.rect);
            PaintStatic(c);
            break;
        case ControlKind::GroupBox:
            PaintGroupBox(c);
            break;
    }
}

void X11DialogHost::Dialog::Paint() {
    // Paint does nothing before mapping or after the window was destroyed from outside.
    if (!mapped || window == 0) return;
    XWindowAttributes attributes{};
    // The size is read from the server on each paint, so the background fill covers the whole
    // window.
    XGetWindowAttributes(display, window, &attributes);
    Fill(kFaceColour, PixelRect{0, 0, attributes.width, attributes.height});
    // Group boxes first, so that the controls inside them are drawn on top.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == ControlKind::GroupBox) PaintControl(controls[i], static_cast<int>(i));
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::GroupBox) PaintControl(controls[i], static_cast<int>(i));
    }
    XFlush(display);
}

// Returns the first push button in table order whose half-open rectangle contains the point, or -1
// if none does.
int X11DialogHost::Dialog::ButtonAt(int x, int y) const {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (c.kind != ControlKind::PushButton) continue;
        if (x >= c.rect.x && x < c.rect.x + c.rect.width && y >= c.rect.y && y < c.rect.y + c.rect.height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Tab stops are all controls with kStyleTabStop, in table order and of any kind. Focus cycles
// through them with wraparound; with no focus, Tab goes to the first stop and Shift+Tab to the
// last.
void X11DialogHost::Dialog::MoveFocus(int step) {
    std::vector<int> stops;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if ((controls[i].style & kStyleTabStop) != 0) stops.push_back(static_cast<int>(i));
    }
    if (stops.empty()) return;
    const auto it = std::find(stops.begin(), stops.end(), focus);
    int at;
    if (it == stops.end()) {
        at = step > 0 ? 0 : static_cast<int>(stops.size()) - 1;
    } else {
        const int n = static_cast<int>(stops.size());
        // Example: with 3 stops, focus at position 0 and step -1, ((0 - 1) % 3 + 3) % 3 = 2 picks
        // the last stop.
        at = ((static_cast<int>(it - stops.begin()) + step) % n + n) % n;
    }
    focus = stops[static_cast<std::size_t>(at)];
    Paint();
}

void X11DialogHost::Dialog::SendCommand(int id) {
    // The control id goes in the low word and BN_CLICKED in the high word, matching
    // AboutDialogProc's LOWORD(wParam); lParam is 0.
    proc(Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void X11DialogHost::Dialog::HandleEvent(XEvent& event) {
    switch (event.type) {
        case Expose:
            // Only the last event of an Expose batch repaints, so the window is drawn once per
            // batch.
            if (event.xexpose.count == 0) Paint();
            break;
        case MapNotify:
            if (event.xmap.window == window && !mapped) {
                mapped = true;
                // Keyboard focus is taken once, when the window is first mapped.
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                Paint();
            }
            break;
        case DestroyNotify:
            // The window was destroyed from outside. Zeroing it keeps RunModal from destroying it
            // again, and lost makes the result -1.
            if (event.xdestroywindow.window == window) {
                window = 0;
                lost = true;
                ended = true;
            }
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                const int index = ButtonAt(event.xbutton.x, event.xbutton.y);
                if (index >= 0) {
                    pressed = index;
                    pressedInside = true;
                    // Pressing a button also moves the keyboard focus to it.
                    focus = index;
                    Paint();
                }
            }
            break;
        case MotionNotify:
            if (pressed >= 0) {
                const bool inside = ButtonAt(event.xmotion.x, event.xmotion.y) == pressed;
                if (inside != pressedInside) {
                    pressedInside = inside;
                    Paint();
                }
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && pressed >= 0) {
                const int index = pressed;
                const bool inside = ButtonAt(event.xbutton.x, event.xbutton.y) == index;
                pressed = -1;
                pressedInside = false;
                Paint();
                // The button is repainted raised before the procedure runs, which may end the
                // dialog or start a program. Releasing outside the button sends nothing.
                if (inside) SendCommand(controls[static_cast<std::size_t>(index)].id);
            }
            break;
        case KeyPress: {
            KeySym key = NoSymbol;
            char ignored[8];
            XLookupString(&event.xkey, ignored, sizeof ignored, &key, nullptr);
            const bool shift = (event.xkey.state & ShiftMask) != 0;
            const int focusedId = focus >= 0 ? controls[static_cast<std::size_t>(focus)].id : 0;
            if (key == XK_Escape) {
                SendCommand(IDCANCEL);
            } else if (key == XK_Return || key == XK_KP_Enter) {
                // Enter activates the focused control, or IDOK when nothing has focus. For
                // example, with focus on the mail button, its id is sent.
                SendCommand(focus >= 0 ? focusedId : IDOK);
            } else if (key == XK_space) {
                if (focus >= 0) SendCommand(focusedId);
            } else if (key == XK_ISO_Left_Tab || (key == XK_Tab && shift)) {
                MoveFocus(-1);
            } else if (key == XK_Tab) {
                MoveFocus(1);
            }
            break;
        }
        case ClientMessage:
            // The window manager's close request counts like Escape and sends IDCANCEL.
            if (event.xclient.message_type == wmProtocols && event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow) {
                SendCommand(IDCANCEL);
            }
            break;
        default:
            break;
    }
}

X11DialogHost::Dialog* X11DialogHost::Find(HWND dialog) const {
    for (Dialog* d : running_) {
        if (d->Handle() == dialog) return d;
    }
    return nullptr;
}

INT_PTR X11DialogHost::RunModal(const DialogResource& resource, HWND owner, DLGPROC proc, LPARAM initParam) {
    // Each run opens its own connection; XOpenDisplay(nullptr) uses the DISPLAY environment
    // variable. No connection means -1 before the procedure is called.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    ScopedErrorHandler errors;

    auto dialog = std::make_unique<Dialog>();
    Dialog& d = *dialog;
    d.display = display;
    d.screen = DefaultScreen(display);
    d.proc = proc;
    const Window root = RootWindow(display, d.screen);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = kFaceColour;
    // Button1MotionMask reports motion only while the left button is held, which is all the
    // pressed-button tracking needs.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask |
                            StructureNotifyMask;
    // Created as a 1x1 window at the origin; the real size and position are set once the base
    // units are known.
    d.window = XCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attributes);
    d.gc = XCreateGC(display, d.window, 0, nullptr);
    // Without any font, the GC, window and display are released and -1 is returned without calling
    // the procedure.
    if (!d.font.Open(display, d.window, d.gc)) {
        XFreeGC(display, d.gc);
        XDestroyWindow(display, d.window);
        XCloseDisplay(display);
        return -1;
    }

    // Base units of the font, widened so that each one-line static text of
    // the template fits its box and each button's label its button (the
    // dialog units and control sizes stay the template's).
    d.base.x = std::max(1, BaseUnitXFromAlphabetWidth(d.font.TextWidth(kAlphabet)));
    d.base.y = std::max(1, d.font.Height());
    for (std::size_t i = 0; i < resource.controlCount; ++i) {
        const DialogControl& c = resource.controls[i];
        // Texts that are empty and controls without a positive width are skipped; the second check
        // also keeps the division below from dividing by zero.
        if (c.text[0] == '\0' || c.cx <= 0) continue;
        int room = 0;  // pixels the label needs beyond its own width
        if (c.kind == ControlKind::StaticText) {
            // A static text tall enough for two lines wraps instead, so it does not widen the base
            // unit.
            if (DialogUnitsToPixelsY(c.cy, d.base) >= 2 * d.font.Height()) continue;  // wraps
            room = 2;
        } else if (c.kind == ControlKind::PushButton) {
            // Leaves kButtonLabelMargin pixels free on each side of a button's label.
            room = 2 * kButtonLabelMargin;
        } else {
            continue;
        }
        // Smallest base width at which cx dialog units hold the label plus room, rounded up. For
        // example, a 110-pixel label with room 2 and cx 40 gives (112 * 4 + 39) / 40 = 12, and 40
        // units then measure 120 pixels.
        const int needed = ((d.font.TextWidth(c.text) + room) * 4 + c.cx - 1) / c.cx;
        d.base.x = std::max(d.base.x, needed);
    }
    for (std::size_t i = 0; i < resource.controlCount; ++i) {
        const DialogControl& c = resource.controls[i];
        d.controls.push_back(Dialog::Control{
            c.id, c.kind, c.style, c.text,
            PixelRect{DialogUnitsToPixelsX(c.x, d.base), DialogUnitsToPixelsY(c.y, d.base),
                      DialogUnitsToPixelsX(c.cx, d.base), DialogUnitsToPixelsY(c.cy, d.base)}});
    }
    const int width = std::max(1, DialogUnitsToPixelsX(resource.cx, d.base));
    const int height = std::max(1, DialogUnitsToPixelsY(resource.cy, d.base));
    int x = 0, y = 0;
    // Centres only for kDialogCentred, and the result is clamped to 0 when the dialog is larger
    // than the screen.
    if ((resource.style & kDialogCentred) != 0) {
        x = std::max(0, (DisplayWidth(display, d.screen) - width) / 2);
        y = std::max(0, (DisplayHeight(display, d.screen) - height) / 2);
    }
    XMoveResizeWindow(display, d.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));

    // Title, class, close request, fixed size and position, and the owner.
    XStoreName(display, d.window, resource.caption);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Sets the title again as UTF-8 in _NET_WM_NAME for window managers that read that property
    // instead of WM_NAME.
    XChangeProperty(display, d.window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resource.caption),
                    static_cast<int>(std::strlen(resource.caption)));
    XClassHint classHint;
    // Mutable arrays, because XClassHint's fields are plain char pointers.
    char className[] = "Tarnwick";
    char instanceName[] = "twkabout";
    classHint.res_name = instanceName;
    classHint.res_class = className;
    XSetClassHint(display, d.window, &classHint);
    d.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    d.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Registering WM_DELETE_WINDOW makes the window manager's close arrive as a ClientMessage,
    // which HandleEvent turns into IDCANCEL.
    XSetWMProtocols(display, d.window, &d.wmDeleteWindow, 1);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        // Equal minimum and maximum sizes ask the window manager for a fixed size.
        hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, d.window, hints);
        XFree(hints);
    }
    const long pid = static_cast<long>(getpid());
    // Format-32 property data is passed as long, as Xlib expects for that format.
    XChangeProperty(display, d.window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, d.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dialogType), 1);
    // A non-null owner is taken as an X window id, so the window manager can keep the dialog above
    // it.
    if (owner != nullptr) XSetTransientForHint(display, d.window, static_cast<Window>(reinterpret_cast<ULONG_PTR>(owner)));

    // Registered before WM_INITDIALOG, so SetDlgItemTextA and EndDialog called from the procedure
    // during init find this dialog.
    running_.push_back(&d);
    proc(d.Handle(), WM_INITDIALOG, 0, initParam);
    // If the procedure already ended the dialog during init, the window is never mapped.
    if (!d.ended) {
        XMapRaised(display, d.window);
        XFlush(display);
        while (!d.ended) {
            XEvent event;
            XNextEvent(display, &event);
            d.HandleEvent(event);
        }
    }
    // Removed before teardown, so Find returns null for this handle from here on.
    running_.erase(std::remove(running_.begin(), running_.end(), &d), running_.end());

    const INT_PTR result = d.lost ? -1 : d.result;
    const Window window = d.window;
    const GC gc = d.gc;
    d.window = 0;
    // The window and GC were copied out first; resetting the dialog frees its font while the
    // display is still open.
    dialog.reset();  // releases the font while the display is open
    XFreeGC(display, gc);
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

BOOL X11DialogHost::SetItemText(HWND dialog, int id, LPCSTR text) {
    Dialog* d = Find(dialog);
    if (d == nullptr) return FALSE;
    for (Dialog::Control& c : d->controls) {
        if (c.id == id) {
            // Stores the text and repaints; before mapping the repaint does nothing.
            c.text = text != nullptr ? text : "";
            d->Paint();
            return TRUE;
        }
    }
    return FALSE;
}

int X11DialogHost::GetItemText(HWND dialog, int id, LPSTR buffer, int size) {
    Dialog* d = Find(dialog);
    if (d == nullptr || buffer == nullptr || size <= 0) return 0;
    for (const Dialog::Control& c : d->controls) {
        if (c.id == id) {
            // Truncates to size - 1 characters; the count returned is the length actually copied.
            lstrcpynA(buffer, c.text.c_str(), size);
            return static_cast<int>(std::strlen(buffer));
        }
    }
    return 0;
}

BOOL X11DialogHost::End(HWND dialog, INT_PTR result) {
    Dialog* d = Find(dialog);
    if (d == nullptr) return FALSE;
    d->result = result;
    // Only marks the dialog; the event loop stops once the current event's handling returns.
    d->ended = true;
    return TRUE;
}

unsigned long X11DialogHost::NativeWindow(HWND dialog) const {
    const Dialog* d = Find(dialog);
    return d != nullptr ? static_cast<unsigned long>(d->window) : 0;
}

bool X11DialogHost::ControlRect(HWND dialog, int id, PixelRect* rect) const {
    const Dialog* d = Find(dialog);
    if (d == nullptr || rect == nullptr) return false;
    for (const Dialog::Control& c : d->controls) {
        if (c.id == id) {
            *rect = c.rect;
            return true;
        }
    }
    return false;
}

std::vector<ControlLabel> X11DialogHost::ControlLabels(HWND dialog) const {
    std::vector<ControlLabel> labels;
    const Dialog* d = Find(dialog);
    if (d == nullptr) return labels;
    for (const Dialog::Control& c : d->controls)
        labels.push_back(ControlLabel{c.id, c.kind, c.text, d->font.TextWidth(c.text), c.rect, d->font.Height()});
    return labels;
}

}  // namespace twkabout
