// viewer_core.cpp - the viewer's scene drive, input and drawing.
#include "viewer_core.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene_camera.h"
#include "viewer_file_scene.h"

namespace viewer {

namespace {

// One colour per gel, picked by LinkColour. With more gels than kGelColours, the colours repeat.
constexpr Colour kLinkColours[kGelColours] = {{70, 140, 255}, {255, 130, 40}, {60, 210, 90},  {210, 90, 230},
                                              {240, 70, 70},  {40, 210, 210}, {200, 200, 60}, {230, 230, 230}};

// The viewer being drawn: the engine's drawing callbacks carry no pointer.
ViewerCore* g_drawing = nullptr;

void Vertex(const ZVECTOR2* p) { glVertex2f(p->x, p->y); }

// Called by the group's iterateL2 while draw() has GL_LINES open. Each call adds the two ends of
// one link in the colour of its gel.
void DrawLink(CZLGelObject* gel, ZVECTOR2* a, ZVECTOR2* b, unsigned long) {
    const Colour c = LinkColour(gel->getGeln());
    glColor3ub(c.r, c.g, c.b);
    Vertex(a);
    Vertex(b);
}

// Called by the mesh's iterateL2 inside the same kind of GL_LINES block. It sets no colour, so
// every edge takes kMeshColour, which draw() sets before glBegin.
void DrawMeshEdge(CZLGeoObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long) {
    Vertex(a);
    Vertex(b);
}

constexpr int kCullTurnedAway = 1;  // mesh faces turned away from the camera are not drawn

}  // namespace

// The double modulo keeps the index in range for any geln: 1 and 9 both give entry 0. For 0, C++'s
// negative remainder gives (-1 + 8) % 8 = 7, the last entry.
Colour LinkColour(int geln) { return kLinkColours[((geln - 1) % kGelColours + kGelColours) % kGelColours]; }

Colour FaceColour(int geln, float shade) {
    // Dimmed to at most 60% of the link colour, so a face never takes a link's colour.
    const Colour c = LinkColour(geln);
    // Shade is clamped to 0..1, so k runs from 0.25 to 0.6. For example, a link red of 255 with
    // shade 1 becomes 153.
    const float k = 0.25f + 0.35f * std::fmin(std::fmax(shade, 0.0f), 1.0f);
    return Colour{static_cast<unsigned char>(c.r * k), static_cast<unsigned char>(c.g * k),
                  static_cast<unsigned char>(c.b * k)};
}

float FaceShade(const ZVECTOR& n) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The negated test also catches a NaN length, so a degenerate normal gets the middle shade
    // instead of NaN.
    if (!(len > 0.0f)) return 0.5f;
    const float c = (n.x * kLightFrom.x + n.y * kLightFrom.y + n.z * kLightFrom.z) / len;
    // Since kLightFrom is a unit vector, c is the cosine, from -1 to 1, so the shade is 0 to 1.
    return 0.5f + 0.5f * c;
}

ViewerCore::ViewerCore(int width, int height, SceneKind kind)
    : width_(width), height_(height), win_(DrawingWindow(width, height)) {
    // The camera is made by showScene through resetCamera. When the scene cannot be made, ready()
    // stays false.
    loadScene(kind);
}

ViewerCore::ViewerCore(int width, int height, std::unique_ptr<ViewerScene> scene, std::string path)
    : width_(width), height_(height), win_(DrawingWindow(width, height)), openedPath_(std::move(path)) {
    showScene(std::move(scene));
}

ViewerCore::~ViewerCore() = default;

void ViewerCore::loadScene(SceneKind kind) {
    scene_.reset();  // one scene's gels at a time
    showScene(ViewerScene::Make(kind));
}

// On failure nothing changes: the current scene and openedPath_ are both kept.
bool ViewerCore::openFile(const std::string& path, std::string* error) {
    std::unique_ptr<ViewerScene> scene = OpenSceneFile(path, error);
    if (scene == nullptr) return false;
    openedPath_ = path;
    showScene(std::move(scene));
    return true;
}

void ViewerCore::showScene(std::unique_ptr<ViewerScene> scene) {
    // Mouse modes are dropped, so a drag or orbit held across the switch does not act on the new
    // scene.
    dragging_ = orbiting_ = zooming_ = false;
    scene_ = std::move(scene);
    // A new scene runs from its first frame, whatever the last one was doing.
    paused_ = false;
    pauseReason_ = PauseReason::kNone;
    stopAtRecordingEnd_ = false;
    recordingFull_ = false;
    latestFrame_ = 0;
    replaying_ = false;
    subFrames_ = 0;
    msPerFrame_ = 0.0;
    // This comes after scene_ is set, because the camera is built from the new scene's view.
    resetCamera();
}

void ViewerCore::resetCamera() {
    // With no scene the old camera is left as it is; ready() is false either way. When
    // NewDrawingCamera returns null, camera_ becomes null and the viewer is not ready.
    if (scene_ == nullptr) return;
    const SceneView& v = scene_->view();
    // The window shows the view as set up, not the pictures' wider one.
    camera_.reset(NewDrawingCamera(v.boxHalf, width_, height_, v.focusMask, v.focus, v.eyeHeight, 1.0f));
}

// ---- The frame drive ----

int ViewerCore::frame() { return scene_->group().getCurrentFrame(-1); }

int ViewerCore::recordedFrame() { return scene_->group().getR3Frame(-1); }

// Any pause or run, by key or by seek, ends a replay started by p, because stopAtRecordingEnd_ is
// cleared.
void ViewerCore::setPaused(bool p, PauseReason why) {
    paused_ = p;
    pauseReason_ = p ? why : PauseReason::kNone;
    stopAtRecordingEnd_ = false;
}

// Once the recording is full, frames computed after it count as well. For example, recorded to
// 3600 with frame 5000 computed gives 5000.
int ViewerCore::reach() { return recordingFull_ ? std::max(latestFrame_, recordedFrame()) : recordedFrame(); }

// A replay started by p pauses when the frame reaches reach(), before any step past it.
void ViewerCore::tick() {
    if (paused_ || !ready()) return;
    if (stopAtRecordingEnd_ && frame() >= reach()) {
        setPaused(true, PauseReason::kReplayEnd);
        return;
    }
    stepFrame();
}

// This is called only while recordingFull_ is false, so it runs once per recording.
void ViewerCore::stopRecording() {
    CZLGelGroup& g = scene_->group();
    const int f = frame();
    // Switching the loop off switches recording off too; the group comes
    // back to the frame shown when that left it elsewhere.
    g.editLoopMode(-1, 0, ZLOOPMODE_OFF);
    if (frame() != f) scene_->evaluate(f);
    recordingFull_ = true;
    latestFrame_ = std::max(latestFrame_, f);
}

// Only animate() is timed. For a replayed frame the early return keeps the last computed frame's
// sub-frames, time and latestFrame_. Snapshots fall on frames divisible by kSnapshotEvery, such as
// 60 and 120.
void ViewerCore::stepFrame() {
    if (!ready()) return;
    CZLGelGroup& g = scene_->group();
    // The recording holds no frame past kLastRecordedFrame, and with the
    // loop of its length the group would start again from frame 0.
    if (!recordingFull_ && frame() >= kLastRecordedFrame) stopRecording();
    const auto t0 = std::chrono::steady_clock::now();
    scene_->animate();
    const auto t1 = std::chrono::steady_clock::now();
    replaying_ = g.getRecMode(-1) == ZRECMODE_PLAY;
    if (replaying_) return;
    int sub = 0;
    g.getCurrentSubFrame(-1, &sub, &subFrames_);
    msPerFrame_ = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const int f = frame();
    latestFrame_ = std::max(latestFrame_, f);
    if (f % kSnapshotEvery == 0) g.setDState(-1, f);
}

// The first entry comes from snapshot index 0 at the group's first frame; the rest come from
// indices 1 through getNumDStates.
std::vector<int> ViewerCore::snapshots() {
    std::vector<int> out;
    if (!ready()) return out;
    CZLGelGroup& g = scene_->group();
    const int n = g.getNumDStates(-1);
    out.push_back(g.dStateNToFrame(-1, 0, g.getFirstFrame(-1)));
    for (int k = 1; k <= n; ++k) out.push_back(g.dStateNToFrame(-1, k, 0));
    return out;
}

// f is clamped to 0..reach(). For example, with reach 300, a request for 450 shows frame 300. The
// seek always pauses.
void ViewerCore::goToFrame(int f) {
    if (!ready()) return;
    setPaused(true, PauseReason::kSeek);
    if (f < 0) f = 0;
    if (f > reach()) f = reach();
    scene_->evaluate(f);
    // Past the recording's end a frame is computed again from its snapshot.
    replaying_ = f <= recordedFrame() && scene_->group().getRecMode(-1) != ZRECMODE_OFF;
}

// The search starts at f - 1, so standing on snapshot 120 goes back to 60, not to 120 again.
void ViewerCore::rewindToPreviousSnapshot() {
    if (!ready()) return;
    const int f = frame();
    goToFrame(f > 0 ? scene_->group().prevDStateFrame(-1, f - 1) : 0);
}

// The search starts after the current frame. When it finds nothing later, the viewer only pauses
// where it is.
void ViewerCore::forwardToNextSnapshot() {
    if (!ready()) return;
    const int next = scene_->group().nextDStateFrame(-1, frame() + 1);
    if (next > frame()) goToFrame(next);
    else setPaused(true, PauseReason::kSeek);
}

// This does not move the frame; tick() steps from where the viewer stands until frame() reaches
// reach().
void ViewerCore::replay() {
    paused_ = false;
    pauseReason_ = PauseReason::kNone;
    stopAtRecordingEnd_ = true;
}

// At or past reach() there is no later history to cut. Between recordedFrame() and reach(), only
// the later snapshots are dropped.
void ViewerCore::branchHere() {
    if (frame() >= reach()) return;
    CZLGelGroup& g = scene_->group();
    const int f = frame();
    if (f < recordedFrame()) {
        g.editRecMode(-1, ZRECMODE_CUT);  // the recording ends here; the group goes back to the snapshot before
        scene_->evaluate(f);
    }
    g.destroyDStates(-1, f);  // later snapshots belong to the history that is cut off
    // The latest frame is set back to the branch point, so a full recording's reach() ends here
    // until new frames are computed.
    latestFrame_ = f;
    replaying_ = false;
}

// ---- Input ----

int ViewerCore::draggedGel() const { return scene_ != nullptr && scene_->drag.word[0] != 0 ? scene_->drag.word[3] : 0; }
// The drag record keeps its state in words: word[0] nonzero while dragging, word[1] the node,
// word[3] the gel, and from word[17] the target position that startDrag and moveDragTarget write.
int ViewerCore::draggedNode() const { return scene_ != nullptr && scene_->drag.word[0] != 0 ? scene_->drag.word[1] : 0; }

// This is the focus's depth after the camera's 3D-to-2D transform, the measure the zoom limit is
// checked against.
float ViewerCore::viewDistance() {
    ZVECTOR focus = scene_->view().focus;
    camera_->tf3DTo2D(&focus, &focus);
    return focus.z;
}

// The right button starts a zoom and the middle button does nothing. The left button grabs the
// nearest node, or orbits when no node is close enough.
void ViewerCore::mouseDown(MouseButton b, int x, int y) {
    if (!ready()) return;
    lastX_ = x;
    lastY_ = y;
    if (b == MouseButton::kRight) {
        zooming_ = true;
        return;
    }
    if (b != MouseButton::kLeft) return;
    int geln = 0, node = 0;
    ZVECTOR at{0.0f, 0.0f, 0.0f};
    scene_->group().nearestR2(-1, 1, x, y, &win_, camera_.get(), &geln, &node, &at);
    const float dx = at.x - static_cast<float>(x), dy = at.y - static_cast<float>(y);
    // kPickRadius 12 gives a squared limit of 144. A node 8 px across and 9 px down (145) is
    // missed and the press orbits instead. at.z > 0 rules out nodes behind the camera.
    if (node != 0 && at.z > 0.0f && dx * dx + dy * dy <= static_cast<float>(kPickRadius * kPickRadius)) {
        startDrag(geln, node, at.z);
        return;
    }
    orbiting_ = true;
}

// branchHere comes first, so the recording is cut before the drag changes a replayed frame. The
// target starts at the node's current position, so the node does not jump.
void ViewerCore::startDrag(int geln, int node, float depth) {
    branchHere();
    // A drag moves the gel: a paused scene runs on from the frame shown.
    setPaused(false);
    ZVECTOR start{0.0f, 0.0f, 0.0f};
    scene_->group().getPosElt(geln, node, ZSTATE_CURRENT, ZAXIS_ALL, &start);
    ZBUTTONINFO& d = scene_->drag;
    d = ZBUTTONINFO{};
    d.word[0] = 1;
    d.word[1] = node;
    d.word[3] = geln;
    std::memcpy(&d.word[17], &start, sizeof start);
    dragDepth_ = depth;
    dragging_ = true;
}

// The pixel goes to view coordinates and then back to 3D at the depth picked at the press. z is
// set again after the window transform, so the node moves in the plane it was grabbed in.
void ViewerCore::moveDragTarget(int x, int y) {
    ZVECTOR p{static_cast<float>(x), static_cast<float>(y), dragDepth_};
    CZLCamera::tfWin2DTo2D(&win_, &p, &p);
    p.z = dragDepth_;
    camera_->tf2DTo3D(&p, &p);
    std::memcpy(&scene_->drag.word[17], &p, sizeof p);
}

void ViewerCore::mouseMove(int x, int y) {
    if (!ready()) return;
    const int dx = x - lastX_, dy = y - lastY_;
    lastX_ = x;
    lastY_ = y;
    if (dragging_) {
        moveDragTarget(x, y);
    } else if (orbiting_) {
        // A horizontal move turns the view about y and a vertical move turns it about x. At 0.4
        // degrees per pixel, 100 px turns 40 degrees.
        camera_->incViewAngY(-kOrbitDegreesPerPixel * static_cast<float>(dx));
        camera_->incViewAngX(-kOrbitDegreesPerPixel * static_cast<float>(dy));
    } else if (zooming_) {
        const float d = kZoomPerPixel * static_cast<float>(dy);
        // The step is taken only when the focus depth less d stays at least kNearestView. For
        // example, at 0.25, a 20 px drag (d = 0.1) would reach 0.15, so it is refused.
        if (viewDistance() - d >= kNearestView) camera_->incViewDistance(d);
    }
}

void ViewerCore::mouseUp(MouseButton b, int, int) {
    if (!ready()) return;
    if (b == MouseButton::kLeft) {
        // Clearing the drag record releases the node to the engine.
        if (dragging_) scene_->drag = ZBUTTONINFO{};
        dragging_ = orbiting_ = false;
    } else if (b == MouseButton::kRight) {
        zooming_ = false;
    }
}

void ViewerCore::wheel(int direction) {
    if (!ready() || direction == 0) return;
    const float d = direction > 0 ? kZoomPerWheelStep : -kZoomPerWheelStep;
    if (viewDistance() - d >= kNearestView) camera_->incViewDistance(d);
}

// Quit, the scene keys and 0 are handled before the ready() check, so they still work when no
// scene could be made.
void ViewerCore::key(unsigned char k) {
    if (k == 'q' || k == 27) {
        quit_ = true;
        return;
    }
    // '1' loads kind 0, and so on, for the first kSceneCount kinds.
    if (k >= '1' && k < '1' + kSceneCount) {
        loadScene(static_cast<SceneKind>(k - '1'));
        return;
    }
    if (k == '0' && !openedPath_.empty()) {
        std::string error;
        if (!openFile(openedPath_, &error)) std::fprintf(stderr, "zelloid_viewer: %s\n", error.c_str());
        return;
    }
    if (!ready()) return;
    switch (k) {
        case ' ': setPaused(!paused_, PauseReason::kSpace); break;
        case 'n': case '.':
            setPaused(true, PauseReason::kStep);
            stepFrame();
            break;
        case '[': rewindToPreviousSnapshot(); break;
        case ']': forwardToNextSnapshot(); break;
        case 'b': goToFrame(0); break;
        case 'p': replay(); break;
        case 'c': resetCamera(); break;
        default: break;
    }
}

// ---- Drawing ----

void ViewerCore::reshape(int width, int height) {
    // The size is kept at least 1 pixel, so the window record never has a zero width or height.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    win_ = DrawingWindow(width_, height_);
    // The existing camera takes the new window's view transform without being rebuilt.
    if (camera_ != nullptr) camera_->setViewTransform(&win_);
}

// The engine's face callback carries no viewer pointer, so this reaches the viewer through
// g_drawing, which draw() sets only around iterateF4. A face with any corner behind the camera is
// dropped whole.
void ViewerCore::CollectFace(CZLGelObject* gel, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d, unsigned long) {
    ViewerCore* v = g_drawing;
    ZVECTOR* corner[4] = {a, b, c, d};
    Face f{};
    f.depth = 0.0f;
    for (int i = 0; i < 4; ++i) {
        ZVECTOR p = *corner[i];
        v->camera_->tf3DTo2D(&p, &p);
        if (p.z <= 0.0f) return;  // behind the camera
        f.x[i] = p.x;
        f.y[i] = p.y;
        f.depth += 0.25f * p.z;
    }
    // The outward normal, (d - a) x (b - a), lit from kLightFrom.
    const float ux = d->x - a->x, uy = d->y - a->y, uz = d->z - a->z;
    const float vx = b->x - a->x, vy = b->y - a->y, vz = b->z - a->z;
    // The cross product (d - a) x (b - a), whose length FaceShade ignores.
    const ZVECTOR n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    f.colour = FaceColour(gel->getGeln(), FaceShade(n));
    v->faces_.push_back(f);
}

void ViewerCore::draw() {
    glViewport(0, 0, width_, height_);
    glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready()) return;
    // The engine's view coordinates run from -1 to 1 across the window.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glShadeModel(GL_FLAT);
    glLineWidth(1.0f);

    // g_drawing must point here before iterateF4 calls CollectFace. It is cleared once the
    // callbacks are done.
    g_drawing = this;
    // The floor, when its corners lie in front of the camera.
    const float h = scene_->floorHalf();
    // A scene whose floorHalf is zero or less draws no floor.
    if (h > 0.0f) {
        const ZVECTOR& c = scene_->floorCentre();
        const ZVECTOR corner[4] = {
            {c.x - h, c.y, c.z + h}, {c.x + h, c.y, c.z + h}, {c.x + h, c.y, c.z - h}, {c.x - h, c.y, c.z - h}};
        ZVECTOR p[4];
        bool front = true;
        for (int i = 0; i < 4; ++i) {
            p[i] = corner[i];
            camera_->tf3DTo2D(&p[i], &p[i]);
            front = front && p[i].z > 0.0f;
        }
        if (front) {
            glColor3ub(kFloorColour.r, kFloorColour.g, kFloorColour.b);
            glBegin(GL_QUADS);
            for (const ZVECTOR& q : p) glVertex2f(q.x, q.y);
            glEnd();
        }
    }
    // The gels' surface faces, far ones first.
    faces_.clear();
    scene_->group().iterateF4(-1, &CollectFace);
    // With the depth test off, order is everything: the largest mean depth is drawn first, so
    // nearer faces paint over farther ones.
    std::sort(faces_.begin(), faces_.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
    glBegin(GL_QUADS);
    for (const Face& f : faces_) {
        glColor3ub(f.colour.r, f.colour.g, f.colour.b);
        for (int i = 0; i < 4; ++i) glVertex2f(f.x[i], f.y[i]);
    }
    glEnd();
    // The mesh's edges, then the gels' links in view, each gel in its colour.
    if (CZLGeoObject* mesh = scene_->mesh()) {
        glColor3ub(kMeshColour.r, kMeshColour.g, kMeshColour.b);
        glBegin(GL_LINES);
        mesh->iterateL2(camera_.get(), kCullTurnedAway, &DrawMeshEdge);
        glEnd();
    }
    glBegin(GL_LINES);
    scene_->group().iterateL2(-1, camera_.get(), &DrawLink);
    glEnd();
    g_drawing = nullptr;

    // The status line along the top.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A second projection in pixels, with y up, places the text 16 px below the window's top edge.
    glOrtho(0.0, width_, 0.0, height_, -1.0, 1.0);
    glColor3ub(kTextColour.r, kTextColour.g, kTextColour.b);
    glRasterPos2i(6, height_ - 16);
    const std::string line = statusLine();
    for (char c : line) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
}

// snprintf cuts a line longer than the 320-byte buffer instead of overrunning it.
std::string ViewerCore::statusLine() {
    if (!ready()) return "no scene";
    const char* state = "running";
    switch (pauseReason()) {
        case PauseReason::kNone:
            if (stopAtRecordingEnd_ || replaying_) state = "replaying";
            break;
        case PauseReason::kSpace: state = "paused (space): space runs"; break;
        case PauseReason::kStep: state = "paused for single frames: n steps, space runs"; break;
        case PauseReason::kSeek: state = "paused at a chosen frame: space runs, p replays"; break;
        case PauseReason::kReplayEnd: state = "paused at the recording's end: space runs on"; break;
    }
    char buf[320];
    std::snprintf(buf, sizeof buf, "%s  frame %d  sub-frames %d  %.1f ms/frame  recorded to %d%s  %s",
                  scene_->name().c_str(), frame(), subFrames_, msPerFrame_, recordedFrame(),
                  recordingFull_ ? " (full: computed on, not recorded)" : "", state);
    return buf;
}

}  // namespace viewer
