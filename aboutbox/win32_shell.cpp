/*
 * Implements ShellExecuteExA on Linux. It checks the record's size, verb and parameters, expands
 * %NAME% references when the mask asks, and passes the target to the selected LinkLauncher. By
 * default that launcher is a static DesktopOpener that runs xdg-open detached. Outcomes go back
 * through hInstApp as small integers cast to a handle.
 */
#include "win32_shell.h"

#include <cstring>

#include "environment_expansion.h"
#include "process_launcher.h"

namespace twkabout {
namespace {

LinkLauncher*& SelectedLauncher() {
    static LinkLauncher* selected = nullptr;
    return selected;
}

LinkLauncher& ActiveLauncher() {
    static DesktopOpener opener;
    LinkLauncher* selected = SelectedLauncher();
    return selected != nullptr ? *selected : opener;
}

HINSTANCE ResultCode(int code) {
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

}  // namespace

bool DesktopOpener::Launch(const std::string& target) {
    // The target is a single argv entry, so spaces or shell characters in it are neither split nor
    // interpreted.
    return StartDetachedProcess({"xdg-open", target});
}

LinkLauncher* SelectLinkLauncher(LinkLauncher* launcher) {
    LinkLauncher* previous = SelectedLauncher();
    SelectedLauncher() = launcher;
    return previous;
}

}  // namespace twkabout

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOA)) return FALSE;
    // Null, empty and "open" verbs all pass; any other verb fails with SE_ERR_NOASSOC.
    if (info->lpVerb != nullptr && info->lpVerb[0] != '\0' && std::strcmp(info->lpVerb, "open") != 0) {
        info->hInstApp = twkabout::ResultCode(SE_ERR_NOASSOC);
        return FALSE;
    }
    if ((info->lpParameters != nullptr && info->lpParameters[0] != '\0') || info->lpFile == nullptr ||
        info->lpFile[0] == '\0') {
        info->hInstApp = twkabout::ResultCode(SE_ERR_FNF);
        return FALSE;
    }
    std::string target = info->lpFile;
    if ((info->fMask & SEE_MASK_DOENVSUBST) != 0) target = ExpandEnvironmentReferences(target);
    if (!twkabout::ActiveLauncher().Launch(target)) {
        info->hInstApp = twkabout::ResultCode(SE_ERR_FNF);
        return FALSE;
    }
    // Any value above 32 means success per the header; 42 is such a value.
    info->hInstApp = twkabout::ResultCode(42);
    return TRUE;
}
