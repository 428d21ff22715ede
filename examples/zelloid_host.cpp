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
// them glued, coming to rest in a pile. The pictures (SVG) go into one folder,
// out/ or the one named by the first argument, which the last line names with
// the files written there.
//
// Each scene has its own file (example_scenes.h lists them); the gel pile
// is the shared scene of scenes/gel_pile_scene.h, which its benchmark runs too.
// Each scene checks what it shows through scenes/scene_checks.h, printing
// every measured value beside its tolerance; all scenes run, and the host
// exits non-zero when any of them failed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "example_scenes.h"
#include "gel_pile_scene.h"
#include "zelloid.h"

int main(int argc, char** argv) {
    // Every picture goes into one folder: the first argument, out/ by default.
    const std::filesystem::path folder = argc > 1 ? argv[1] : "out";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        std::printf("the folder %s for the pictures cannot be made: %s\n", folder.string().c_str(),
                    made.message().c_str());
        return 1;
    }
    const std::vector<std::string> pictures = {"gel_group.svg", "gel_drop.svg", "gel_on_mesh.svg", "bound_mesh.svg",
                                               "gel_pile.svg"};
    for (const std::string& name : pictures) std::filesystem::remove(folder / name, made);  // an earlier run's
    auto picture = [&folder](const char* name) { return (folder / name).string(); };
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
    std::string ran, failed;
    auto run = [&ran, &failed](const char* scene, int result) {
        ran += ran.empty() ? scene : std::string(", ") + scene;
        if (result != 0) failed += failed.empty() ? scene : std::string(", ") + scene;
    };
    run("gel round trip", GelRoundTrip());
    run("hanging gel", HangingGel());
    run("gel group", group::GroupScene(picture("gel_group.svg").c_str()));
    run("gel drop", drop::GelDrop(picture("gel_drop.svg").c_str()));
    run("gel on mesh", ramp::GelOnMesh(picture("gel_on_mesh.svg").c_str()));
    run("bound mesh", bound::BoundMesh(picture("bound_mesh.svg").c_str()));
    // 12 s, and on until the pile rests by the benchmark's rule, up to 20 s.
    run("gel pile", pile::GelPile(picture("gel_pile.svg").c_str(), 8, 720, false, nullptr, 0, 1200));
    std::printf("scenes run: %s\n", ran.c_str());
    std::printf("scenes failed: %s\n", failed.empty() ? "none" : failed.c_str());
    // Last, where the pictures are.
    std::string written;
    for (const std::string& name : pictures)
        if (std::filesystem::is_regular_file(folder / name)) written += " " + name;
    std::printf("pictures written to %s:%s\n", (folder / "").string().c_str(), written.empty() ? " none" : written.c_str());
    return failed.empty() ? 0 : 1;
}
