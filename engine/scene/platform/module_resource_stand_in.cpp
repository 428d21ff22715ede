// Module resources where there is no Win32: looked up in the stand-in table.
// Module file names compare without regard to letter case, as on Windows.
#include <cctype>
#include <cstring>

#include "platform/module_resource.h"
#include "platform/module_resource_stand_in.h"

namespace {

constexpr int kMaxStandInResources = 64;
// Zero-initialised: no static constructor runs.
const ZStandInResource* s_entries[kMaxStandInResources];
int s_count;

bool sameModuleName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace

int ZAddStandInResources(const ZStandInResource* entries, int count) {
    if (entries == nullptr || count < 0 || count > kMaxStandInResources - s_count) return 0;
    for (int i = 0; i < count; ++i) s_entries[s_count++] = &entries[i];
    return 1;
}

int ZFindModuleResource(const char* moduleName, const char* type, int id, ZModuleResource* out) {
    if (moduleName == nullptr || type == nullptr || out == nullptr) return 0;
    const int wanted = id & 0xffff;
    for (int i = s_count - 1; i >= 0; --i) {
        const ZStandInResource& e = *s_entries[i];
        if (e.id != wanted || std::strcmp(e.type, type) != 0 || !sameModuleName(e.module, moduleName)) continue;
        out->data = static_cast<const unsigned char*>(e.data);
        out->size = e.size;
        return 1;
    }
    return 0;
}
