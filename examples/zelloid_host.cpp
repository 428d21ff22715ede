// Example host: loads the engine library and drives it: a gel saved and read
// back, a gel hanging under gravity from its top layer, animated for two
// seconds, rewound to a snapshot and replayed bit for bit, a group of gels (a
// stack of three cubes of different stiffness and a hanging gel) driven
// together, rewound to a group snapshot and replayed bit for bit, then the
// main scene, the gel drop: a cube and an L-shaped gel fall onto a floor and
// come to rest, drawn frame by frame through the engine's camera from the
// front and, by a second camera turned about the focus, from the side into an
// SVG picture; a node picked under a pixel is dragged with the cursor
// constraint and picked again; and a gel dropped onto a polygon mesh, a ramp
// and a floor, down which it slides to rest; last the gel pile: eight gels
// dropped into a box, colliding with each other and with themselves, two of
// them glued, coming to rest in a pile (a third picture).
//
// Each scene has its own file (example_scenes.h lists them); the gel pile
// is the shared scene of scenes/gel_pile_scene.h, which its benchmark runs too.
// Each scene checks what it shows through scenes/scene_checks.h, printing
// every measured value beside its tolerance; all scenes run, and the host
// exits non-zero when any of them failed.
#include <cstdio>
#include <string>

#include "example_scenes.h"
#include "gel_pile_scene.h"
#include "zelloid.h"

int main(int argc, char** argv) {
    const char* svgPath = argc > 1 ? argv[1] : "gel_drop.svg";
    const char* pileSvgPath = argc > 2 ? argv[2] : "gel_pile.svg";
    std::printf("zelloid loaded: g_pZL %s\n", g_pZL != nullptr ? "set" : "not set");

    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::printf("advised sub-frames for default matter at 30 fps, metric 1: %g\n",
                ZGetOptimumFr(30, 1.0f, &matter));

    ZVECTOR axis{0.0f, 0.0f, 1.5707964f};
    ZMATRIX turn;
    ZGetRotMat(&axis, &turn);
    ZVECTOR x{1.0f, 0.0f, 0.0f};
    ZRotateVector(&x, &x, &turn);
    std::printf("x turned a quarter about z: (%.3f, %.3f, %.3f)\n", x.x, x.y, x.z);

    POINT pts[2] = {{1, 2}, {3, 4}};
    if (g_pZL != nullptr) {
        g_pZL->IsSteady(pts, 2);
        std::printf("IsSteady on unchanged points: %d\n", g_pZL->IsSteady(pts, 2));
    }
    // Every scene runs, so that each one's checks are printed; the host
    // fails when one of them failed.
    std::string failed;
    auto run = [&failed](const char* scene, int result) {
        if (result != 0) failed += failed.empty() ? scene : std::string(", ") + scene;
    };
    run("gel round trip", GelRoundTrip());
    run("hanging gel", HangingGel());
    // The other scenes' pictures lie beside the drop's: name.svg -> name_mesh.svg and so on.
    std::string meshSvg = svgPath;
    const size_t dot = meshSvg.rfind(".svg");
    const std::string editsSvg =
        (dot != std::string::npos ? std::string(svgPath).substr(0, dot) : std::string(svgPath)) + "_edits.svg";
    run("gel group", group::GroupScene(editsSvg.c_str()));
    run("gel drop", drop::GelDrop(svgPath));
    meshSvg = (dot != std::string::npos ? meshSvg.substr(0, dot) : meshSvg) + "_mesh.svg";
    run("gel on mesh", ramp::GelOnMesh(meshSvg.c_str()));
    // The bound mesh's picture: name.svg -> name_bound.svg.
    const std::string boundSvg =
        (dot != std::string::npos ? std::string(svgPath).substr(0, dot) : std::string(svgPath)) + "_bound.svg";
    run("bound mesh", bound::BoundMesh(boundSvg.c_str()));
    // 12 s, and on until the pile rests by the benchmark's rule, up to 20 s.
    run("gel pile", pile::GelPile(pileSvgPath, 8, 720, false, nullptr, 0, 1200));
    std::printf("scenes failed: %s\n", failed.empty() ? "none" : failed.c_str());
    return failed.empty() ? 0 : 1;
}
