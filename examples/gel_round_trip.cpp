// gel_round_trip.cpp - the example host's first scene: the default 5 x 5 x 5
// gel built with a form, written to a temporary file and read back.
#include <cstdio>
#include <vector>

#include "example_scenes.h"
#include "host_gels.h"
#include "scene_checks.h"
#include "zelloid.h"

/// Builds the default 5 x 5 x 5 gel with a form, writes it to a temporary
/// file, reads it back and prints what the read gel holds.
int GelRoundTrip() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* built = form.createGel(1, 30, 0, 100, &matter);
    if (built == nullptr) {
        std::printf("the form built no gel\n");
        return 1;
    }
    std::FILE* f = std::tmpfile();
    if (f == nullptr) {
        std::printf("no temporary file\n");
        delete built;
        return 1;
    }
    std::printf("gel built: %d nodes, %d faces, %d edges\n", built->getNPts(),
                built->getNumFaces(), built->getNumEdges());
    built->write(f);
    const std::vector<ZVECTOR> written = Positions(*built);
    delete built;
    std::rewind(f);
    CZLGelObject read(f);
    std::fclose(f);
    if (!read.isValid()) {
        std::printf("the gel record was refused\n");
        return 1;
    }
    // The record holds no lattice tables: the reader leaves faces and edges
    // to be built again.
    std::printf("gel read back: %d nodes, %d faces, %d edges\n", read.getNPts(),
                read.getNumFaces(), read.getNumEdges());
    // The read gel stands exactly where the written one stood, node for node.
    checks::Report report("gel round trip");
    report.atMost("largest move of a node through the file (m)", checks::LargestMove(written, Positions(read)), 0.0);
    return report.ok() ? 0 : 1;
}
