// Identifiers of the about box's dialog resource and of its controls.
#pragma once

namespace twkabout {

constexpr int kAboutDialogId = 101;
// The control that shows the caller's line.
constexpr int kTextControlId = 1002;
// The two link buttons.
constexpr int kMailButtonId = 1004;
constexpr int kWebButtonId = 1005;

}  // namespace twkabout
