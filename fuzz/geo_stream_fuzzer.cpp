// Fuzz target of the geometry file reader: any input must give a finished
// mesh or a clean refusal (the object left as it was: here fresh, so empty);
// a read mesh must survive its octree, a collision-free query and writing back.
#include <cstdint>
#include <cstdio>

#include "base/octree.h"
#include "geometry/gobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::rewind(f);
    {
        GObject g;
        if (g.createFromFile(f, 0) == 1) {
            g.createOTree();
            ZWALLS box;
            g.getBounds(&box);
            g.purify(0);
            std::rewind(f);
            g.write(f);
            std::rewind(f);
            GObject again;
            again.createFromFile(f, 0);
        } else if (g.nPts != 0 || g.points != nullptr || g.triangles != nullptr) {
            __builtin_trap();  // a refused file leaves the fresh object empty
        }
    }
    std::fclose(f);
    return 0;
}
