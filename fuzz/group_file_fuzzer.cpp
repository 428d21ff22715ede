// Fuzz target of the group file reader: any input must load whole or leave
// the group as it was; a loaded group must animate a frame and write again.
#include <cstdint>
#include <cstdio>

#include "groups/zgroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::rewind(f);
    {
        ZGroup group;
        if (group.load(f, false) == 1) {
            group.animate(-1, nullptr);
            std::rewind(f);
            group.write(f);
        }
    }
    std::fclose(f);
    return 0;
}
