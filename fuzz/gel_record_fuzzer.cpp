// Fuzz target of the gel object record reader: any input must give a valid
// gel or a clean refusal; a valid gel must build its foundation and write.
// A gel the reader accepts must also step deterministically: the record is
// read twice, each gel gets a solver from its state 0 and steps two frames,
// and the two must end in the same bits (the second gel is built in the
// memory the first one freed, so a solver that steps bytes it never wrote
// gives other bits).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

// Stepping costs nodes x sub-frames (up to kMaxMatterSubFrames a frame);
// larger gels are only read and written.
constexpr int kMaxSteppedNodes = 64;

template <typename T>
void appendBits(std::vector<unsigned char>* out, const T* a, int count) {
    if (a == nullptr) return;
    const auto* b = reinterpret_cast<const unsigned char*>(a);
    out->insert(out->end(), b, b + sizeof(T) * static_cast<size_t>(count));
}

/// The bits of a gel read from the input and stepped two frames from its state 0:
/// positions, velocities, step displacement, the solver's masses and
/// material coefficients, and the record the gel writes afterwards.
std::vector<unsigned char> stepTwice(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bits;
    FILE* f = std::tmpfile();
    if (f == nullptr) return bits;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::rewind(f);
    ZObject gel(f);
    std::fclose(f);
    if (!gel.isValid()) return bits;
    gel.createAState(0);
    gel.stepFrame(nullptr);
    gel.stepFrame(nullptr);
    const int n = gel.npts + 1;
    appendBits(&bits, gel.pos, n);
    appendBits(&bits, gel.vel, n);
    appendBits(&bits, gel.dispX, n);
    appendBits(&bits, gel.dispY, n);
    appendBits(&bits, gel.dispZ, n);
    if (const ZAState* s = gel.solver) {
        appendBits(&bits, s->mass, n);
        appendBits(&bits, s->matterCoefs, 10 * n);
        appendBits(&bits, s->collActive, n);
    }
    if (FILE* out = std::tmpfile()) {
        gel.write(out);
        const long size = std::ftell(out);
        std::rewind(out);
        if (size > 0) {
            std::vector<unsigned char> record(static_cast<size_t>(size));
            if (std::fread(record.data(), 1, record.size(), out) == record.size())
                bits.insert(bits.end(), record.begin(), record.end());
        }
        std::fclose(out);
    }
    return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::rewind(f);
    bool step = false;
    {
        ZObject gel(f);
        if (gel.isValid()) {
            gel.buildFoundation();
            ZVECTOR c{0, 0, 0};
            gel.getPos(1, 0, 14, &c, nullptr, nullptr);
            std::rewind(f);
            gel.write(f);
            step = gel.npts <= kMaxSteppedNodes;
        }
    }
    std::fclose(f);
    if (step) {
        const std::vector<unsigned char> first = stepTwice(data, size);
        const std::vector<unsigned char> second = stepTwice(data, size);
        if (first != second) __builtin_trap();
    }
    return 0;
}
