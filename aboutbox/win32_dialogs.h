// The dialog calls of the Windows layer. Each goes to the active dialog host.
#pragma once

#include "win32_types.h"

#if !defined(_WIN32)
// Runs the dialog that module holds under templateName modally, owned by
// owner, with proc as its dialog procedure and initParam as WM_INITDIALOG's
// lParam. Returns EndDialog's result, or -1 when the dialog could not be
// created (no such resource, or the display could not be reached).
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);

// Sets the text of a control of a dialog; a null text sets an empty one.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);

// Reads the text of a control of a dialog; returns the number of characters
// copied.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);

// Ends a modal dialog with result; DialogBoxParamA then returns it.
BOOL EndDialog(HWND dialog, INT_PTR result);
#endif  // !_WIN32
