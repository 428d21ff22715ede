// Identifiers of the about box's dialog resource and of its controls. Plain
// macros too, so that the resource script reads the same numbers.
#pragma once

#define TWKABOUT_DIALOG_ID 101
#define TWKABOUT_TEXT_CONTROL_ID 1002
#define TWKABOUT_MAIL_BUTTON_ID 1004
#define TWKABOUT_WEB_BUTTON_ID 1005

#ifndef RC_INVOKED
namespace twkabout {

constexpr int kAboutDialogId = TWKABOUT_DIALOG_ID;
// The control that shows the caller's line.
constexpr int kTextControlId = TWKABOUT_TEXT_CONTROL_ID;
// The two link buttons.
constexpr int kMailButtonId = TWKABOUT_MAIL_BUTTON_ID;
constexpr int kWebButtonId = TWKABOUT_WEB_BUTTON_ID;

}  // namespace twkabout
#endif
