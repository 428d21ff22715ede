// The viewer's core in a GLUT window of the test's own (needs an X display,
// e.g. under Xvfb): the drawn links lie where the camera projects the gels'
// nodes, a mouse drag on a node drags it with the cursor constraint and a
// drag beside the gels orbits the camera, the wheel zooms, rewinding to a
// snapshot and replaying give the recorded positions bit for bit, the run
// goes on past the recording's end, the status line says why the viewer is
// paused, adjacent faces turned different ways take different shades, and
// 'q' asks the program to end.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gl_leak_check.h"
#include "viewer_core.h"
#include "viewer_file_fixture.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

void OpenWindow() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    static char name[] = "viewer_core_tests";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(kWidth, kHeight);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("zelloid viewer in-process test");
    glutDisplayFunc([] {});
    for (int i = 0; i < 5; ++i) glutMainLoopEvent();
}

/// A frame read back from the back buffer, rows from the top as the window counts them.
struct Picture {
    std::vector<unsigned char> rgb;
    viewer::Colour at(int x, int y) const {
        const unsigned char* p = &rgb[3 * (static_cast<size_t>(kHeight - 1 - y) * kWidth + x)];
        return viewer::Colour{p[0], p[1], p[2]};
    }
    void save(const char* path) const {
        std::FILE* f = std::fopen(path, "wb");
        if (f == nullptr) return;
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const viewer::Colour c = at(x, y);
                const unsigned char px[3] = {c.r, c.g, c.b};
                std::fwrite(px, 1, 3, f);
            }
        std::fclose(f);
    }
};

Picture Draw(viewer::ViewerCore& core) {
    core.draw();
    glFinish();
    Picture p;
    p.rgb.resize(static_cast<size_t>(3) * kWidth * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

bool Same(viewer::Colour a, viewer::Colour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

/// Every node position of every gel of the scene, gel by gel.
std::vector<std::vector<ZVECTOR>> Positions(viewer::ViewerScene& s) {
    std::vector<std::vector<ZVECTOR>> out;
    CZLGelGroup& g = s.group();
    for (int n = 1; n <= g.getNumGels(); ++n) {
        CZLGelObject* gel = g.getZObject(n);
        std::vector<ZVECTOR> p(static_cast<size_t>(gel->getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
        for (int e = 1; e <= gel->getNPts(); ++e) gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p[e]);
        out.push_back(p);
    }
    return out;
}

bool BitIdentical(const std::vector<std::vector<ZVECTOR>>& a, const std::vector<std::vector<ZVECTOR>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(ZVECTOR)) != 0)
            return false;
    return true;
}

/// A node's pixel through the viewer's camera (x, y) and its depth (z).
ZVECTOR Pixel(viewer::ViewerCore& core, ZVECTOR p) {
    core.camera().tf3DTo2D(&p, &p);
    CZLCamera::tf2DToWin2D(core.window(), &p, &p);
    return p;
}

/// The links the engine reports for the camera, as node pairs of gel geln
/// found by matching their ends with the nodes' projections.
struct Link {
    int a, b;
};
std::vector<ZVECTOR2>* g_ends = nullptr;
int g_linkGel = 0;
void CollectEnds(CZLGelObject* gel, ZVECTOR2* a, ZVECTOR2* b, unsigned long) {
    if (gel->getGeln() != g_linkGel) return;
    g_ends->push_back(*a);
    g_ends->push_back(*b);
}

int NodeAt(const std::vector<ZVECTOR>& view, ZVECTOR2 p) {
    for (size_t e = 1; e < view.size(); ++e)
        if (std::fabs(view[e].x - p.x) < 1e-5f && std::fabs(view[e].y - p.y) < 1e-5f) return static_cast<int>(e);
    return 0;
}

double SegmentDistance(double px, double py, const ZVECTOR& a, const ZVECTOR& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

class ViewerCoreTest : public ::testing::Test {
protected:
    void SetUp() override { OpenWindow(); }
};

// The first frame of the drop: for each gel, the links the engine reports are
// lattice links between nodes (both ends a node's projection, every end in
// view); a pixel of the gel's link colour lies at or next to every projected
// end, and every pixel of that colour lies on one of those links, within a
// pixel and a half of the line between the two nodes' projections.
TEST_F(ViewerCoreTest, DrawnLinksLieWhereTheCameraProjectsTheNodes) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    const Picture picture = Draw(core);
    picture.save("viewer_gel_drop.ppm");  // to look at
    CZLGelGroup& g = core.scene().group();
    ASSERT_EQ(g.getNumGels(), 2);
    for (int geln = 1; geln <= 2; ++geln) {
        SCOPED_TRACE(geln);
        CZLGelObject* gel = g.getZObject(geln);
        std::vector<ZVECTOR> view(static_cast<size_t>(gel->getNPts()) + 1), pixel(view.size());
        for (int e = 1; e <= gel->getNPts(); ++e) {
            ZVECTOR p{0.0f, 0.0f, 0.0f};
            gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            view[e] = p;
            core.camera().tf3DTo2D(&view[e], &view[e]);
            pixel[e] = Pixel(core, p);
        }
        std::vector<ZVECTOR2> ends;
        g_ends = &ends;
        g_linkGel = geln;
        g.iterateL2(-1, &core.camera(), &CollectEnds);
        g_ends = nullptr;
        ASSERT_GT(ends.size(), 20u);
        std::vector<Link> links;
        for (size_t i = 0; i < ends.size(); i += 2) {
            const int a = NodeAt(view, ends[i]), b = NodeAt(view, ends[i + 1]);
            ASSERT_NE(a, 0) << "link end " << i << " is no node's projection";
            ASSERT_NE(b, 0) << "link end " << i + 1 << " is no node's projection";
            links.push_back(Link{a, b});
        }
        const viewer::Colour colour = viewer::LinkColour(geln);
        // At every end of every link.
        for (const Link& l : links)
            for (int e : {l.a, l.b}) {
                const int x = static_cast<int>(std::lround(pixel[e].x)), y = static_cast<int>(std::lround(pixel[e].y));
                ASSERT_TRUE(x >= 1 && x < kWidth - 1 && y >= 1 && y < kHeight - 1) << "node " << e << " out of view";
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) found = Same(picture.at(x + dx, y + dy), colour);
                EXPECT_TRUE(found) << "no link pixel at node " << e << " (" << x << ", " << y << ")";
            }
        int onLinks = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!Same(picture.at(x, y), colour)) continue;
                double best = 1e9;
                for (const Link& l : links)
                    best = std::fmin(best, SegmentDistance(x + 0.5, y + 0.5, pixel[l.a], pixel[l.b]));
                EXPECT_LE(best, 1.5) << "pixel (" << x << ", " << y << ") of the link colour lies on no link";
                ++onLinks;
            }
        EXPECT_GT(onLinks, 100);
    }
    // The status line is drawn in its own colour in the top rows; the corner below is background.
    int text = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < kWidth; ++x) text += Same(picture.at(x, y), viewer::kTextColour) ? 1 : 0;
    EXPECT_GT(text, 50);
    EXPECT_TRUE(Same(picture.at(kWidth - 2, kHeight - 2), viewer::kBackground));
}

// The status line names the scene, the frame, the sub-frames and the time per frame.
TEST_F(ViewerCoreTest, StatusLineShowsFrameSubFramesAndTime) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    core.key(' ');  // pause
    ASSERT_TRUE(core.paused());
    for (int i = 0; i < 3; ++i) core.key('n');
    EXPECT_EQ(core.frame(), 3);
    EXPECT_GE(core.subFrames(), 4);
    char expected[96];
    std::snprintf(expected, sizeof expected, "gel drop  frame 3  sub-frames %d  ", core.subFrames());
    const std::string line = core.statusLine();
    EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    EXPECT_NE(line.find(" ms/frame  recorded to 3  paused"), std::string::npos) << line;
}

// Pressing on a node's pixel and moving the mouse drags that node: the
// drag record names it, its target follows the cursor at the node's depth,
// and over the frames the node moves to the target; releasing ends the drag.
TEST_F(ViewerCoreTest, ScriptedDragMovesThePickedNodeTowardTheCursor) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    core.setPaused(true);
    for (int f = 0; f < 30; ++f) core.stepFrame();
    // The cube's node nearest to the top of its front face's middle.
    CZLGelGroup& g = core.scene().group();
    CZLGelObject* cube = g.getZObject(1);
    int node = 0;
    float best = -1e30f;
    for (int e = 1; e <= cube->getNPts(); ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        cube->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        const float score = p.y + p.z - std::fabs(p.x + 0.55f);
        if (score > best) {
            best = score;
            node = e;
        }
    }
    ZVECTOR start{0.0f, 0.0f, 0.0f};
    cube->getPosElt(node, ZSTATE_CURRENT, ZAXIS_ALL, &start);
    const ZVECTOR px = Pixel(core, start);
    const int x0 = static_cast<int>(std::lround(px.x)), y0 = static_cast<int>(std::lround(px.y));
    core.mouseDown(viewer::MouseButton::kLeft, x0, y0);
    ASSERT_EQ(core.draggedGel(), 1);
    ASSERT_EQ(core.draggedNode(), node);
    // 40 pixels up and 30 to the right, in a few moves.
    for (int i = 1; i <= 4; ++i) core.mouseMove(x0 + 30 * i / 4, y0 - 40 * i / 4);
    ZVECTOR target{0.0f, 0.0f, 0.0f};
    std::memcpy(&target, &core.scene().drag.word[17], sizeof target);
    const ZVECTOR targetPx = Pixel(core, target);
    EXPECT_NEAR(targetPx.x, x0 + 30, 0.01);
    EXPECT_NEAR(targetPx.y, y0 - 40, 0.01);
    EXPECT_NEAR(targetPx.z, px.z, 1e-4);
    EXPECT_GT(target.y, start.y + 0.05f);
    auto distance = [&](const ZVECTOR& p) {
        return std::sqrt((p.x - target.x) * (p.x - target.x) + (p.y - target.y) * (p.y - target.y) +
                         (p.z - target.z) * (p.z - target.z));
    };
    const float before = distance(start);
    for (int f = 0; f < 10; ++f) core.stepFrame();
    ZVECTOR dragged{0.0f, 0.0f, 0.0f};
    cube->getPosElt(node, ZSTATE_CURRENT, ZAXIS_ALL, &dragged);
    // The cursor constraint puts the node on its target in a frame's last sub-frame.
    EXPECT_LT(distance(dragged), 1e-4f) << "from " << before;
    const ZVECTOR draggedPx = Pixel(core, dragged);
    EXPECT_NEAR(draggedPx.x, x0 + 30, 0.05);
    EXPECT_NEAR(draggedPx.y, y0 - 40, 0.05);
    Draw(core).save("viewer_drag.ppm");  // to look at
    core.mouseUp(viewer::MouseButton::kLeft, x0 + 30, y0 - 40);
    EXPECT_EQ(core.draggedNode(), 0);
    EXPECT_EQ(core.scene().drag.word[0], 0);
    for (int f = 0; f < 30; ++f) core.stepFrame();
    ZVECTOR released{0.0f, 0.0f, 0.0f};
    cube->getPosElt(node, ZSTATE_CURRENT, ZAXIS_ALL, &released);
    EXPECT_LT(released.y, dragged.y) << "the released node falls back";
}

// A left drag that starts away from every node orbits the camera about its
// focus: the focus stays at its pixel, a node's pixel moves and no drag
// starts; the wheel moves the camera a tenth of a metre towards the focus.
TEST_F(ViewerCoreTest, MouseOrbitsAndZoomsTheCamera) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    core.setPaused(true);
    const ZVECTOR focus = core.scene().view().focus;
    const ZVECTOR focusPx = Pixel(core, focus);
    ZVECTOR node{0.0f, 0.0f, 0.0f};
    core.scene().group().getPosElt(1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &node);
    const ZVECTOR nodePx = Pixel(core, node);
    core.mouseDown(viewer::MouseButton::kLeft, 5, kHeight - 5);
    ASSERT_EQ(core.draggedNode(), 0);
    core.mouseMove(45, kHeight - 5);
    core.mouseUp(viewer::MouseButton::kLeft, 45, kHeight - 5);
    const ZVECTOR focusAfter = Pixel(core, focus), nodeAfter = Pixel(core, node);
    EXPECT_NEAR(focusAfter.x, focusPx.x, 0.01);
    EXPECT_NEAR(focusAfter.y, focusPx.y, 0.01);
    EXPECT_NEAR(focusAfter.z, focusPx.z, 1e-4) << "orbiting keeps the distance";
    EXPECT_GT(std::hypot(nodeAfter.x - nodePx.x, nodeAfter.y - nodePx.y), 5.0);
    core.wheel(1);
    EXPECT_NEAR(Pixel(core, focus).z, focusPx.z - viewer::kZoomPerWheelStep, 1e-4);
    core.wheel(-1);
    core.wheel(-1);
    EXPECT_NEAR(Pixel(core, focus).z, focusPx.z + viewer::kZoomPerWheelStep, 1e-4);
    // The camera never passes the nearest distance, however far it is wheeled in.
    for (int i = 0; i < 100; ++i) core.wheel(1);
    EXPECT_GE(Pixel(core, focus).z, viewer::kNearestView - 1e-4f);
    core.key('c');
    EXPECT_NEAR(Pixel(core, focus).z, focusPx.z, 1e-5) << "'c' puts the camera back";
}

// The run is recorded with a snapshot every second; '[' goes back to the
// snapshots one by one, 'p' replays the recording to its end, and every
// frame on the way has the recorded positions bit for bit. The frames
// computed after the replay are those of an uninterrupted run, bit for bit.
TEST_F(ViewerCoreTest, RewindAndReplayGiveTheRecordedPositionsBitForBit) {
    constexpr int kRun = 130;
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    std::vector<std::vector<std::vector<ZVECTOR>>> recorded;
    recorded.push_back(Positions(core.scene()));
    for (int f = 1; f <= kRun; ++f) {
        core.tick();
        ASSERT_EQ(core.frame(), f);
        ASSERT_FALSE(core.replaying());
        recorded.push_back(Positions(core.scene()));
    }
    EXPECT_EQ(core.recordedFrame(), kRun);
    EXPECT_EQ(core.snapshots(), (std::vector<int>{0, 60, 120}));
    struct Step {
        unsigned char key;
        int frame;
    };
    const Step steps[] = {{'[', 120}, {'[', 60}, {'[', 0}, {'[', 0}, {']', 60}, {']', 120}, {']', 120}, {'[', 60}};
    for (const Step& s : steps) {
        core.key(s.key);
        EXPECT_TRUE(core.paused());
        ASSERT_EQ(core.frame(), s.frame) << "key " << s.key;
        EXPECT_TRUE(BitIdentical(Positions(core.scene()), recorded[s.frame])) << "frame " << s.frame;
    }
    core.key('p');
    EXPECT_FALSE(core.paused());
    for (int f = 61; f <= kRun; ++f) {
        core.tick();
        ASSERT_EQ(core.frame(), f);
        EXPECT_TRUE(core.replaying());
        ASSERT_TRUE(BitIdentical(Positions(core.scene()), recorded[f])) << "frame " << f;
    }
    core.tick();  // at the recording's end the replay stops
    EXPECT_TRUE(core.paused());
    EXPECT_EQ(core.frame(), kRun);

    // Computing on after the replay, and an uninterrupted run to the same frame.
    core.key(' ');
    for (int f = 0; f < 10; ++f) core.tick();
    EXPECT_FALSE(core.replaying());
    ASSERT_EQ(core.frame(), kRun + 10);
    viewer::ViewerCore straight(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(straight.ready());
    for (int f = 0; f < kRun + 10; ++f) straight.tick();
    EXPECT_TRUE(BitIdentical(Positions(core.scene()), Positions(straight.scene())));
}

// A drag that starts on a replayed frame cuts the recording there: the
// frame is computed again from the snapshot before it (the same positions),
// the later snapshots go, and the frames after it are computed, not replayed.
TEST_F(ViewerCoreTest, DragOnAReplayedFrameCutsTheRecordingThere) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    for (int f = 0; f < 130; ++f) core.tick();
    core.goToFrame(90);
    ASSERT_EQ(core.frame(), 90);
    const std::vector<std::vector<ZVECTOR>> at90 = Positions(core.scene());
    ZVECTOR p{0.0f, 0.0f, 0.0f};
    core.scene().group().getPosElt(1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &p);
    const ZVECTOR px = Pixel(core, p);
    core.mouseDown(viewer::MouseButton::kLeft, static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y)));
    ASSERT_NE(core.draggedNode(), 0);
    EXPECT_EQ(core.frame(), 90);
    EXPECT_EQ(core.recordedFrame(), 90);
    EXPECT_TRUE(BitIdentical(Positions(core.scene()), at90));
    EXPECT_EQ(core.snapshots(), (std::vector<int>{0, 60}));
    core.stepFrame();
    EXPECT_EQ(core.frame(), 91);
    EXPECT_FALSE(core.replaying());
    EXPECT_EQ(core.recordedFrame(), 91);
    core.mouseUp(viewer::MouseButton::kLeft, 0, 0);
}

// Every scene builds, draws links in its gels' colours and steps.
TEST_F(ViewerCoreTest, EveryNumberKeyLoadsItsScene) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    struct SceneCase {
        unsigned char key;
        const char* name;
        int gels;
    };
    const SceneCase cases[] = {{'1', "gel drop", 2}, {'2', "ramp mesh", 1}, {'3', "mesh-bound ball", 1},
                               {'4', "gel pile", 8}, {'5', "group edits", 4}};
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        core.key(c.key);
        ASSERT_TRUE(core.ready());
        EXPECT_EQ(core.scene().name(), c.name);
        EXPECT_EQ(core.scene().group().getNumGels(), c.gels);
        EXPECT_EQ(core.frame(), 0);
        core.setPaused(true);
        core.stepFrame();
        EXPECT_EQ(core.frame(), 1);
        const Picture picture = Draw(core);
        std::string path = std::string("viewer_scene_") + static_cast<char>(c.key) + ".ppm";
        picture.save(path.c_str());
        for (int geln = 1; geln <= c.gels; ++geln) {
            int pixels = 0;
            for (int y = 20; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) pixels += Same(picture.at(x, y), viewer::LinkColour(geln)) ? 1 : 0;
            EXPECT_GT(pixels, 20) << "gel " << geln;
        }
    }
}

// 'q' and Esc ask the program to end; other keys do not.
TEST_F(ViewerCoreTest, QAndEscapeEndIt) {
    struct KeyCase {
        unsigned char key;
        bool quits;
    };
    const KeyCase cases[] = {{'q', true}, {27, true}, {'Q', false}, {'x', false}, {' ', false}};
    for (const KeyCase& c : cases) {
        viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
        core.key(c.key);
        EXPECT_EQ(core.quitRequested(), c.quits) << static_cast<int>(c.key);
    }
}

// The cube of a gel record runs past the last frame the recording can
// hold: at frame 1,100 it still runs, the status line says that the frames
// are no longer recorded, space pauses and runs it on, and the snapshots
// past the recording's end give the positions computed there bit for bit.
TEST_F(ViewerCoreTest, RunsOnPastTheRecordingsEnd) {
    ASSERT_TRUE(viewerfiles::WriteCubeGelRecord("viewer_core_cube.bin"));
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    std::string error;
    ASSERT_TRUE(core.openFile("viewer_core_cube.bin", &error)) << error;
    constexpr int kRun = 1100, kSnapshot = 1080;
    std::vector<std::vector<ZVECTOR>> atSnapshot;
    for (int f = 1; f <= kRun; ++f) {
        core.tick();
        ASSERT_EQ(core.frame(), f) << core.statusLine();
        if (f == kSnapshot) atSnapshot = Positions(core.scene());
    }
    EXPECT_FALSE(core.paused());
    EXPECT_TRUE(core.recordingFull());
    EXPECT_EQ(core.recordedFrame(), viewer::kLastRecordedFrame);
    const std::string line = core.statusLine();
    EXPECT_NE(line.find("frame 1100"), std::string::npos) << line;
    EXPECT_NE(line.find("recorded to 1000 (full: computed on, not recorded)  running"), std::string::npos) << line;
    core.key(' ');
    EXPECT_TRUE(core.paused());
    core.tick();
    EXPECT_EQ(core.frame(), kRun);
    core.key(' ');
    core.tick();
    EXPECT_EQ(core.frame(), kRun + 1) << "space runs it on";
    core.key('[');
    ASSERT_EQ(core.frame(), kSnapshot);
    EXPECT_TRUE(BitIdentical(Positions(core.scene()), atSnapshot));
    core.key('p');  // the run again up to the latest frame computed, where it pauses
    for (int f = kSnapshot + 1; f <= kRun + 1; ++f) core.tick();
    EXPECT_EQ(core.frame(), kRun + 1);
    core.tick();
    EXPECT_TRUE(core.paused());
    EXPECT_EQ(core.pauseReason(), viewer::PauseReason::kReplayEnd);
    // Key 0 reads the file again: frame 0, recording from the start.
    core.key('0');
    EXPECT_EQ(core.frame(), 0);
    EXPECT_FALSE(core.paused());
    EXPECT_FALSE(core.recordingFull());
    EXPECT_EQ(core.scene().group().getNumGels(), 1);
}

// Every way of pausing is named on the status line with the key that runs on.
TEST_F(ViewerCoreTest, StatusLineSaysWhyItIsPausedAndWhichKeyRuns) {
    struct PauseCase {
        const char* keys;
        viewer::PauseReason reason;
        const char* says;
    };
    const PauseCase cases[] = {
        {"", viewer::PauseReason::kNone, "  running"},
        {" ", viewer::PauseReason::kSpace, "  paused (space): space runs"},
        {"n", viewer::PauseReason::kStep, "  paused for single frames: n steps, space runs"},
        {".", viewer::PauseReason::kStep, "  paused for single frames: n steps, space runs"},
        {"[", viewer::PauseReason::kSeek, "  paused at a chosen frame: space runs, p replays"},
        {"b", viewer::PauseReason::kSeek, "  paused at a chosen frame: space runs, p replays"},
        {"bp", viewer::PauseReason::kReplayEnd, "  paused at the recording's end: space runs on"},
        {"  ", viewer::PauseReason::kNone, "  running"},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.keys);
        viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
        for (int f = 0; f < 3; ++f) core.tick();
        for (const char* k = c.keys; *k != '\0'; ++k) core.key(static_cast<unsigned char>(*k));
        for (int f = 0; f < 5; ++f) core.tick();  // a replay runs to the recording's end
        EXPECT_EQ(core.pauseReason(), c.reason);
        EXPECT_EQ(core.paused(), c.reason != viewer::PauseReason::kNone);
        const std::string line = core.statusLine();
        ASSERT_GE(line.size(), std::strlen(c.says));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.says)), c.says) << line;
    }
}

// A scene key and a drag on a node run a paused scene.
TEST_F(ViewerCoreTest, ASceneKeyAndADragRunAPausedScene) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    core.key(' ');
    ASSERT_TRUE(core.paused());
    core.key('2');
    EXPECT_FALSE(core.paused()) << "a new scene runs";
    core.key('1');
    core.key(' ');
    ASSERT_TRUE(core.paused());
    ZVECTOR p{0.0f, 0.0f, 0.0f};
    core.scene().group().getPosElt(1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &p);
    const ZVECTOR px = Pixel(core, p);
    core.mouseDown(viewer::MouseButton::kLeft, static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y)));
    ASSERT_NE(core.draggedNode(), 0);
    EXPECT_FALSE(core.paused()) << "the drag runs the scene";
    core.tick();
    EXPECT_EQ(core.frame(), 1);
    core.mouseUp(viewer::MouseButton::kLeft, 0, 0);
}

/// The corners of gel 1's surface faces in world space, as iterateF4 gives them.
struct WorldFace {
    ZVECTOR c[4];
};
std::vector<WorldFace>* g_worldFaces = nullptr;
void CollectWorldFace(CZLGelObject* gel, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d, unsigned long) {
    if (gel->getGeln() == 1) g_worldFaces->push_back(WorldFace{{*a, *b, *c, *d}});
}

/// The most frequent colour of the picture's pixels inside the faces'
/// projections, the links drawn over them left out.
viewer::Colour CommonColourInside(viewer::ViewerCore& core, const Picture& picture, const std::vector<WorldFace>& faces) {
    std::map<int, int> count;
    for (const WorldFace& f : faces) {
        ZVECTOR q[4];
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (int i = 0; i < 4; ++i) {
            q[i] = Pixel(core, f.c[i]);
            x0 = std::fmin(x0, q[i].x), x1 = std::fmax(x1, q[i].x);
            y0 = std::fmin(y0, q[i].y), y1 = std::fmax(y1, q[i].y);
        }
        for (int y = static_cast<int>(y0); y <= static_cast<int>(y1) + 1; ++y)
            for (int x = static_cast<int>(x0); x <= static_cast<int>(x1) + 1; ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                // Inside when on the same side of all four edges.
                int pos = 0, neg = 0;
                for (int i = 0; i < 4; ++i) {
                    const ZVECTOR& a = q[i];
                    const ZVECTOR& b = q[(i + 1) % 4];
                    const float side = (b.x - a.x) * (y + 0.5f - a.y) - (b.y - a.y) * (x + 0.5f - a.x);
                    pos += side > 0.0f;
                    neg += side < 0.0f;
                }
                if (pos != 4 && neg != 4) continue;
                const viewer::Colour c = picture.at(x, y);
                if (!Same(c, viewer::LinkColour(1))) ++count[(c.r << 16) | (c.g << 8) | c.b];
            }
    }
    int best = -1, most = 0;
    for (const auto& kv : count)
        if (kv.second > most) most = kv.second, best = kv.first;
    EXPECT_GE(most, 20) << "too few face pixels to tell";
    return viewer::Colour{static_cast<unsigned char>(best >> 16), static_cast<unsigned char>(best >> 8),
                          static_cast<unsigned char>(best)};
}

// The drop's first view shows the cube's front (+z) and its right side (+x),
// both vertical: the pixels inside them take each its own face colour, the
// shade of its normal, and the two differ plainly.
TEST_F(ViewerCoreTest, AdjacentVerticalFacesOfTheDefaultViewDifferInShade) {
    viewer::ViewerCore core(kWidth, kHeight, viewer::SceneKind::kGelDrop);
    ASSERT_TRUE(core.ready());
    const Picture picture = Draw(core);
    std::vector<WorldFace> faces;
    g_worldFaces = &faces;
    core.scene().group().iterateF4(1, &CollectWorldFace);
    g_worldFaces = nullptr;
    ASSERT_FALSE(faces.empty());
    float xmax = -1e9f, zmax = -1e9f;
    for (const WorldFace& f : faces)
        for (const ZVECTOR& c : f.c) xmax = std::fmax(xmax, c.x), zmax = std::fmax(zmax, c.z);
    std::vector<WorldFace> front, side;
    for (const WorldFace& f : faces) {
        bool onFront = true, onSide = true;
        for (const ZVECTOR& c : f.c) {
            onFront = onFront && std::fabs(c.z - zmax) < 1e-4f;
            onSide = onSide && std::fabs(c.x - xmax) < 1e-4f;
        }
        if (onFront) front.push_back(f);
        if (onSide) side.push_back(f);
    }
    ASSERT_EQ(front.size(), 36u);  // 6 x 6 cells each
    ASSERT_EQ(side.size(), 36u);
    const viewer::Colour frontColour = CommonColourInside(core, picture, front);
    const viewer::Colour sideColour = CommonColourInside(core, picture, side);
    const viewer::Colour frontExpected = viewer::FaceColour(1, viewer::FaceShade(ZVECTOR{0.0f, 0.0f, 1.0f}));
    const viewer::Colour sideExpected = viewer::FaceColour(1, viewer::FaceShade(ZVECTOR{1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Same(frontColour, frontExpected)) << int(frontColour.r) << " " << int(frontColour.g) << " " << int(frontColour.b);
    EXPECT_TRUE(Same(sideColour, sideExpected)) << int(sideColour.r) << " " << int(sideColour.g) << " " << int(sideColour.b);
    const int difference = std::abs(frontColour.r - sideColour.r) + std::abs(frontColour.g - sideColour.g) +
                           std::abs(frontColour.b - sideColour.b);
    EXPECT_GE(difference, 40) << "the front and the side look alike";
    // The top is lit most, the bottom least.
    EXPECT_GT(viewer::FaceShade(ZVECTOR{0.0f, 1.0f, 0.0f}), viewer::FaceShade(ZVECTOR{0.0f, 0.0f, 1.0f}));
    EXPECT_LT(viewer::FaceShade(ZVECTOR{0.0f, -1.0f, 0.0f}), viewer::FaceShade(ZVECTOR{0.0f, 0.0f, -1.0f}));
}

}  // namespace
