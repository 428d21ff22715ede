// A host built against the installed engine package.
#include <cstdio>

#include "zelloid.h"

int main() {
    if (g_pZL == nullptr) return 1;
    ZMATTER m;
    ZSetDefaultMatter(&m);
    if (ZGetOptimumFr(30, 1.0f, &m) != 1.0f) return 1;
    std::printf("tiny host: engine loaded\n");
    return 0;
}
