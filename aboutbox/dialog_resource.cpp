/*
 * Builds the about dialog template as constant data. The control table comes from
 * about_dialog_table.inc through a macro that pastes each entry's kind and style onto the kKind
 * and kTableStyle prefixes. Each entry must therefore use PUSHBUTTON, STATICTEXT or GROUPBOX and
 * TABSTOP, CENTRED_GROUP, LINK or PLAIN. FindDialogResource returns the template only for this
 * library's own module and number.
 */
#include "dialog_resource.h"

#include "link_targets.h"
#include "module_handle.h"

namespace twkabout {
namespace {

constexpr unsigned kCentredGroup = kStyleCentred | kStyleGroup;
constexpr unsigned kLinkButton = kStyleTabStop | kStyleClientEdge;

// Kinds and styles of the table, as this layer names them.
constexpr ControlKind kKindPUSHBUTTON = ControlKind::PushButton;
constexpr ControlKind kKindSTATICTEXT = ControlKind::StaticText;
constexpr ControlKind kKindGROUPBOX = ControlKind::GroupBox;
constexpr unsigned kTableStyleTABSTOP = kStyleTabStop;
constexpr unsigned kTableStyleCENTRED_GROUP = kCentredGroup;
constexpr unsigned kTableStyleLINK = kLinkButton;
constexpr unsigned kTableStylePLAIN = kStyleNone;

const DialogControl kAboutControls[] = {
#define TWKABOUT_DIALOG_CONTROL(id, kind, style, text, x, y, cx, cy) \
    {id, kKind##kind, kTableStyle##style, text, x, y, cx, cy},
#include "about_dialog_table.inc"
#undef TWKABOUT_DIALOG_CONTROL
};

const DialogResource kAboutDialog = {
    kAboutDialogId,
    TWKABOUT_DIALOG_CAPTION,
    TWKABOUT_DIALOG_FONT_NAME,
    TWKABOUT_DIALOG_FONT_POINTS,
    kDialogModalFrame | kDialogCentred | kDialogCaption | kDialogSystemMenu,
    TWKABOUT_DIALOG_CX,
    TWKABOUT_DIALOG_CY,
    kAboutControls,
    sizeof kAboutControls / sizeof kAboutControls[0],
};

}  // namespace

const DialogResource& AboutDialogResource() { return kAboutDialog; }

const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name) {
    // The module must be the one holding kAboutDialog, so a handle of any other loaded object gets
    // null.
    if (module == nullptr || module != ModuleOfAddress(&kAboutDialog)) return nullptr;
    // A name given as a string fails IS_INTRESOURCE and is rejected, as is any other number.
    if (!IS_INTRESOURCE(name) || reinterpret_cast<ULONG_PTR>(name) != static_cast<ULONG_PTR>(kAboutDialogId)) {
        return nullptr;
    }
    return &kAboutDialog;
}

}  // namespace twkabout
