// kernel_path.h - which kernels the solver's sub-frame phases run: the
// scalar loops (a build without SSE2, or built with ZELLOID_SCALAR_KERNELS),
// the four-lane SSE2 kernels, or, on a processor with AVX2, the eight-lane
// kernels of the tiled passes and link rows. Every path gives the same bits.
//
// The choice is made on first use, not when the library is loaded: the
// processor's features, unless the environment variable ZELLOID_KERNELS
// ("sse2" or "avx2") or ZForceKernelPath asks for another path. A request
// the build or the processor cannot meet falls back to the best path they
// offer below it.
#ifndef ZELLOID_KERNEL_PATH_H
#define ZELLOID_KERNEL_PATH_H

enum ZKernelPath {
    ZKERNELS_SCALAR = 0,
    ZKERNELS_SSE2 = 1,
    ZKERNELS_AVX2 = 2,
};

/// The path in use (chosen on the first call).
ZKernelPath ZActiveKernelPath();
/// Uses `wanted`, or the best path below it that the build and processor
/// offer; returns the path now in use.
ZKernelPath ZForceKernelPath(ZKernelPath wanted);
/// The best path the build and processor offer.
ZKernelPath ZBestKernelPath();
/// The path's name: "scalar", "sse2" or "avx2".
const char* ZKernelPathName(ZKernelPath path);

/// Runs a pass that has an eight-lane form: `wide` on the AVX2 path, else
/// `narrow` (four lanes, or one in the scalar build). The passes pick their
/// kernels here and nowhere else; the eight-lane forms hand the nodes outside
/// whole tiles to the narrow ones directly.
template <class Wide, class Narrow>
inline void ZOnKernelPath(const Wide& wide, const Narrow& narrow) {
    if (ZActiveKernelPath() == ZKERNELS_AVX2)
        wide();
    else
        narrow();
}

#endif  // ZELLOID_KERNEL_PATH_H
