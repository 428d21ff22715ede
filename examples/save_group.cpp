// save_group.cpp - saving a gel group over its old file safely, and loading
// it back. CZLGelGroup::write reports nothing: a full disk or a crash
// half-way shows only in ferror and fclose, and a group written in place over
// its old file would then be lost. So the group goes to a temporary beside
// the file, which replaces the old file only when the stream and its close
// report no error (replace_file.h).
//   save_group [file]   (default "group.zgr" in the working directory)
#include <cstdio>
#include <string>

#include "replace_file.h"
#include "zelloid.h"

namespace {

// A group of two small physical gels numbered first and first + 1.
void fillGroup(CZLGelGroup& group, int first) {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    cube.ni = cube.nj = cube.nk = 3;
    CZLGelForm form(&cube);
    form.fill();
    for (int geln = first; geln <= first + 1; ++geln) {
        CZLGelObject* gel = form.createGel(geln, 30, 0, 0, nullptr);
        gel->makePhysical(ZSTATE_FIRST);
        group.addToZList(gel);  // the group owns it from now on
    }
}

bool saveGroup(CZLGelGroup& group, const std::string& path) {
    return ReplaceFile(path, true, [&](std::FILE* f) { group.write(f); });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "group.zgr";
    CZLGelGroup first;
    fillGroup(first, 1);
    if (!saveGroup(first, path)) {
        std::fprintf(stderr, "save_group: cannot save %s\n", path.c_str());
        return 1;
    }
    // A save that cannot finish (here: its temporary cannot be made, as
    // when the folder is gone) leaves the file saved before.
    CZLGelGroup second;
    fillGroup(second, 7);
    const bool refused = !saveGroup(second, path + ".missing-folder/x");
    // Loading replaces the group's gels by the file's.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 1;
    second.load(f);
    std::fclose(f);
    const bool back = second.getNumGels() == 2 && second.firstGeln(-1) == 1 && second.lastGeln(-1) == 2;
    std::printf("saved %s: %d gels read back (%s); a save that could not finish %s\n", path.c_str(),
                second.getNumGels(), back ? "gels 1 and 2" : "not the saved gels",
                refused ? "left it alone" : "was not refused");
    std::remove(path.c_str());
    return back && refused ? 0 : 1;
}
