/*
 * Shows at most one about box at a time. OpenAboutBox copies the caller's line into g_text and,
 * unless g_open shows a box is already up, runs dialog kAboutDialogId from the module handle that
 * DllMain kept. AboutDialogProc puts g_text into the text control at WM_INITDIALOG, clears g_open
 * and ends the dialog on OK or Cancel, and passes the two link buttons' targets to OpenLink.
 * OpenLink asks the shell to open each target with environment references expanded.
 */
#include "about_box.h"

#include "link_targets.h"
#include "win32_dialogs.h"
#include "win32_shell.h"
#include "win32_strings.h"

namespace twkabout {

HINSTANCE g_module = nullptr;
char g_text[kTextBufferSize] = "";
int g_open = 0;

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextA(dialog, kTextControlId, g_text);
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    g_open = 0;
                    EndDialog(dialog, 1);
                    return TRUE;
                case kMailButtonId:
                    OpenLink(kMailLinkTarget);
                    return TRUE;
                case kWebButtonId:
                    OpenLink(kWebLinkTarget);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

BOOL OpenLink(LPCSTR target) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_DOENVSUBST;
    info.hwnd = nullptr;
    info.lpVerb = nullptr;
    info.lpFile = target;
    info.lpParameters = nullptr;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info);
}

}  // namespace twkabout

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    // DialogBoxParamA looks the template up by this handle, so while it is null every open fails
    // with -1.
    if (reason == DLL_PROCESS_ATTACH) twkabout::g_module = module;
    return TRUE;
}

extern "C" int OpenAboutBox(HWND parent, char* text) {
    using namespace twkabout;
    // At most 255 characters fit the buffer; a null text is an empty line.
    lstrcpynA(g_text, text != nullptr ? text : "", kTextBufferSize);
    // A call made while a box is open returns here. Only g_text changes; the shown control keeps
    // its old text, because the control is set only at WM_INITDIALOG.
    if (g_open != 0) return 1;
    g_open = 1;
    const INT_PTR shown =
        DialogBoxParamA(g_module, MAKEINTRESOURCEA(kAboutDialogId), parent, AboutDialogProc, 0);
    // A dialog that could not be created leaves no box open.
    if (shown == -1) g_open = 0;
    return 1;
}
