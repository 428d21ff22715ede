/*
 * Forwards the Windows dialog calls to the active dialog host. DialogBoxParamA first resolves the
 * template for the module and returns -1 when there is none or no procedure is given.
 */
#include "win32_dialogs.h"

#include "dialog_host.h"
#include "dialog_resource.h"

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    const twkabout::DialogResource* resource = twkabout::FindDialogResource(module, templateName);
    if (resource == nullptr || proc == nullptr) return -1;
    return twkabout::ActiveDialogHost().RunModal(*resource, owner, proc, initParam);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return twkabout::ActiveDialogHost().SetItemText(dialog, id, text != nullptr ? text : "");
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Cleared first so the buffer holds an empty text even when the host finds no dialog or
    // control.
    buffer[0] = '\0';
    const int n = twkabout::ActiveDialogHost().GetItemText(dialog, id, buffer, size);
    return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL EndDialog(HWND dialog, INT_PTR result) { return twkabout::ActiveDialogHost().End(dialog, result); }
