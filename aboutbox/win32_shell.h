// The shell's "open a target with its default verb" call of the Windows
// layer, and the launcher behind it.
#pragma once

#include "win32_types.h"

#if !defined(_WIN32)
#include <string>

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_DOENVSUBST 0x00000200

// Error codes left in hInstApp when the call fails (success leaves a value
// above 32).
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFOA {
    DWORD cbSize;
    unsigned long fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
};
typedef SHELLEXECUTEINFOA* LPSHELLEXECUTEINFOA;

// Opens info->lpFile with its default handler. The record must carry its own
// size; the verb must be null, empty or "open"; parameters are not supported
// (null or empty). With SEE_MASK_DOENVSUBST, %NAME% references in the target
// are expanded first. The target then goes to the selected launcher as one
// piece. Returns TRUE when the handler could be started.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

namespace twkabout {

// What starts the handler for a target.
class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;
    // Returns true when the handler for target could be started.
    virtual bool Launch(const std::string& target) = 0;
};

// The desktop's opener: runs "xdg-open" (found through PATH) with the target
// as its one argument, directly, never through a shell.
class DesktopOpener : public LinkLauncher {
public:
    bool Launch(const std::string& target) override;
};

// Makes launcher the one ShellExecuteExA uses; null selects the desktop's
// opener again. Returns the launcher that was selected before.
LinkLauncher* SelectLinkLauncher(LinkLauncher* launcher);

}  // namespace twkabout
#endif  // !_WIN32
