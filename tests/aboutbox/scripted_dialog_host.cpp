#include "scripted_dialog_host.h"

#include "win32_strings.h"

#include <cstring>

namespace {

HWND HandleOf(ScriptedDialogHost* host) { return reinterpret_cast<HWND>(host); }

}  // namespace

INT_PTR ScriptedDialogHost::RunModal(const twkabout::DialogResource& res, HWND ownerWindow, DLGPROC proc,
                                     LPARAM init) {
    if (failToCreate) return -1;
    ++runCount;
    owner = ownerWindow;
    initParam = init;
    resource = &res;
    proc_ = proc;
    texts.clear();
    for (std::size_t i = 0; i < res.controlCount; ++i) {
        if (res.controls[i].id != -1) texts[res.controls[i].id] = res.controls[i].text;
    }
    ended = false;
    running = true;
    const HWND dialog = HandleOf(this);
    initDialogAnswer = proc(dialog, WM_INITDIALOG, 0, init);
    for (const Step& step : script) {
        if (ended) break;
        step(*this, dialog);
    }
    running = false;
    return ended ? endResult : -1;
}

BOOL ScriptedDialogHost::SetItemText(HWND dialog, int id, LPCSTR text) {
    if (!running || dialog != HandleOf(this) || texts.count(id) == 0) return FALSE;
    texts[id] = text;
    return TRUE;
}

int ScriptedDialogHost::GetItemText(HWND dialog, int id, LPSTR buffer, int size) {
    if (!running || dialog != HandleOf(this) || texts.count(id) == 0) return 0;
    lstrcpynA(buffer, texts[id].c_str(), size);
    return static_cast<int>(std::strlen(buffer));
}

BOOL ScriptedDialogHost::End(HWND dialog, INT_PTR result) {
    if (!running || dialog != HandleOf(this)) return FALSE;
    ++endCalls;
    ended = true;
    endResult = result;
    return TRUE;
}

INT_PTR ScriptedDialogHost::Command(HWND dialog, int id, WORD notification) {
    return Send(dialog, WM_COMMAND, MAKEWPARAM(id, notification), 0);
}

INT_PTR ScriptedDialogHost::Send(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc_(dialog, message, wParam, lParam);
}
