// Dialog templates compiled into the library: the data that a Windows
// resource script holds for a DIALOGEX, kept as plain tables so that the
// dialog layer can build a window from them (and a resource script can be
// written from the same table).
#pragma once

#include <cstddef>

#include "about_resource_ids.h"
#include "win32_types.h"

namespace twkabout {

enum class ControlKind {
    PushButton,  // PUSHBUTTON
    StaticText,  // LTEXT / CTEXT
    GroupBox,    // GROUPBOX
};

// Style bits of a control, named after the resource script's styles.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kStyleTabStop = 1u << 0,     // WS_TABSTOP
    kStyleGroup = 1u << 1,       // WS_GROUP
    kStyleCentred = 1u << 2,     // SS_CENTER
    kStyleClientEdge = 1u << 3,  // WS_EX_CLIENTEDGE (sunken edge)
};

// Style bits of a dialog.
enum DialogStyle : unsigned {
    kDialogModalFrame = 1u << 0,  // DS_MODALFRAME
    kDialogCentred = 1u << 1,     // DS_CENTER
    kDialogCaption = 1u << 2,     // WS_CAPTION
    kDialogSystemMenu = 1u << 3,  // WS_SYSMENU
};

struct DialogControl {
    int id;  // -1 for a control that is never addressed (IDC_STATIC)
    ControlKind kind;
    unsigned style;    // ControlStyle bits
    const char* text;  // initial text; empty for none
    int x, y;          // position in dialog units
    int cx, cy;        // size in dialog units
};

struct DialogResource {
    int id;
    const char* caption;
    const char* fontName;
    int fontPoints;
    unsigned style;  // DialogStyle bits
    int cx, cy;      // client size in dialog units
    const DialogControl* controls;
    std::size_t controlCount;
};

// The about box's dialog (resource 101).
const DialogResource& AboutDialogResource();

// The dialog resource that module holds under name (a number made with
// MAKEINTRESOURCEA), or null when it holds none by that name. The library's
// resources belong to the module the library was loaded as.
const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name);

}  // namespace twkabout
