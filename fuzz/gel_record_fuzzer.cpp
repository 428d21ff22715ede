// Fuzz target of the gel object record reader: any input must give a valid
// gel or a clean refusal; a valid gel must build its foundation and write.
#include <cstdint>
#include <cstdio>

#include "gel/zobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::rewind(f);
    {
        ZObject gel(f);
        if (gel.isValid()) {
            gel.buildFoundation();
            ZVECTOR c{0, 0, 0};
            gel.getPos(1, 0, 14, &c, nullptr, nullptr);
            std::rewind(f);
            gel.write(f);
        }
    }
    std::fclose(f);
    return 0;
}
