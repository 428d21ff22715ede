// Fuzz target for the state-array set reader: any byte string is loaded as a
// set; what loads is written back out and freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "states/state_sets.h"

namespace {

FILE* NullSink() {
    static FILE* sink = std::fopen("/dev/null", "wb");
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader's diagnostics would drown the fuzzer's output. Only the
    // stderr stream that the engine writes through is pointed at /dev/null:
    // libFuzzer keeps the stream it took at start and the sanitizers write to
    // descriptor 2, so their reports stay visible.
    static const bool quiet = [] {
        if (FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
        return true;
    }();
    (void)quiet;

    // A memory stream over a copy of the input (fmemopen wants a writable
    // buffer and a non-zero size; /dev/null stands for the empty input).
    std::vector<uint8_t> copy(data, data + size);
    FILE* f = size > 0 ? fmemopen(copy.data(), size, "rb") : std::fopen("/dev/null", "rb");
    if (f == nullptr) return 0;
    ZSTAS* s = CreateStas(0);
    if (ZLoadStas(f, s) == 1) ZWriteStas(NullSink(), s);
    DestroyStas(s);
    std::fclose(f);
    return 0;
}
