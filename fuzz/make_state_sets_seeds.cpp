// Writes the seed corpus of the state-array set fuzzer: a few small valid set
// files. Not a fuzz target; build it once against zelloid_core and run it with
// the corpus directory as its argument.
#include <cstdio>
#include <string>

#include "states/state_sets.h"

namespace {

// Gives kind k states 0..count; states whose number is even get elements
// filled with a pattern.
void AddKind(ZSTAS* s, int k, int count) {
    CreateAst(s, ZStateKindBit(k), count);
    for (int n = 0; n <= count; ++n) {
        s->kind[k].states[n].frame = 3 * n;
        if (n % 2 != 0) continue;
        CreateSt(s, ZStateKindBit(k), n);
        auto* words = ZStateElements<int32_t>(s, k, n);
        const int nwords = (s->npts + 1) * ZStateElementSize(k) / 4;
        for (int i = 0; i < nwords; ++i) words[i] = (k + 1) * 1000 + n * 100 + i;
    }
}

bool Save(const std::string& path, ZSTAS* s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    ZWriteStas(f, s);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-dir\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    ZSTAS* empty = CreateStas(3);
    ok = Save(dir + "/empty_set", empty) && ok;
    DestroyStas(empty);

    ZSTAS* all = CreateStas(1);
    for (int k = 0; k < kStateKindCount; ++k) AddKind(all, k, k % 3);
    ok = Save(dir + "/every_kind", all) && ok;
    DestroyStas(all);

    ZSTAS* main = CreateStas(2);
    AddKind(main, ZSK_TOP, 1);
    AddKind(main, ZSK_DYN, 2);
    AddKind(main, ZSK_MAT, 1);
    ok = Save(dir + "/gel_main_set", main) && ok;
    DestroyStas(main);

    ZSTAS* shapes = CreateStas(6);
    AddKind(shapes, ZSK_I, 0);
    AddKind(shapes, ZSK_V, 4);
    ok = Save(dir + "/ints_and_vectors", shapes) && ok;
    DestroyStas(shapes);

    return ok ? 0 : 1;
}
