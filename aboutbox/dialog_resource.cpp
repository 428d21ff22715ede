#include "dialog_resource.h"

#include "link_targets.h"
#include "module_handle.h"

namespace twkabout {
namespace {

constexpr unsigned kCentredGroup = kStyleCentred | kStyleGroup;
constexpr unsigned kLinkButton = kStyleTabStop | kStyleClientEdge;

const DialogControl kAboutControls[] = {
    {IDCANCEL, ControlKind::PushButton, kStyleTabStop, "Close", 106, 229, 43, 14},
    {-1, ControlKind::StaticText, kCentredGroup, "Tarnwick for Win 95/98/2000/NT", 7, 9, 242, 9},
    {kTextControlId, ControlKind::StaticText, kCentredGroup, "-", 7, 30, 242, 8},
    {-1, ControlKind::StaticText, kCentredGroup, "Visit the TWK web site at", 5, 63, 245, 8},
    {-1, ControlKind::StaticText, kCentredGroup, "to find news, sets, docs and the latest release of TWK", 6, 91,
     244, 8},
    {-1, ControlKind::StaticText, kCentredGroup,
     "Your comments, suggestions and bug reports are welcome. Just write to:", 6, 105, 244, 9},
    {kMailButtonId, ControlKind::PushButton, kLinkButton, kMailLinkCaption, 99, 116, 57, 16},
    {kWebButtonId, ControlKind::PushButton, kLinkButton, kWebLinkTarget, 80, 73, 94, 16},
    {-1, ControlKind::GroupBox, kStyleNone, "", 4, 0, 248, 53},
    {-1, ControlKind::GroupBox, kStyleNone, "Web site", 4, 55, 248, 81},
};

const DialogResource kAboutDialog = {
    kAboutDialogId,
    "Tarnwick",
    "MS Sans Serif",
    8,
    kDialogModalFrame | kDialogCentred | kDialogCaption | kDialogSystemMenu,
    256,
    246,
    kAboutControls,
    sizeof kAboutControls / sizeof kAboutControls[0],
};

}  // namespace

const DialogResource& AboutDialogResource() { return kAboutDialog; }

const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name) {
    if (module == nullptr || module != ModuleOfAddress(&kAboutDialog)) return nullptr;
    if (!IS_INTRESOURCE(name) || reinterpret_cast<ULONG_PTR>(name) != static_cast<ULONG_PTR>(kAboutDialogId)) {
        return nullptr;
    }
    return &kAboutDialog;
}

}  // namespace twkabout
