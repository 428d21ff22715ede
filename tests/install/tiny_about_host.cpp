// A host linked against the installed about-box library: the dynamic linker
// has loaded libtwkabout and bound OpenAboutBox from it (the box itself is
// not opened: it needs a display and waits for its user).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "twkabout.h"

int main() {
    int (*open)(HWND, char*) = &OpenAboutBox;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(open), &info) == 0 || info.dli_fname == nullptr) return 1;
    if (std::strstr(info.dli_fname, "libtwkabout.so") == nullptr) {
        std::printf("tiny about host: OpenAboutBox bound from %s\n", info.dli_fname);
        return 1;
    }
    std::printf("tiny about host: OpenAboutBox bound from %s\n", info.dli_fname);
    return 0;
}
