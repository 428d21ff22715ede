// viewer_core.h - the viewer of the example scenes without its window: the
// scene and its camera, the frame drive (run, pause, one frame, rewind to a
// snapshot, replay of the recording), the mouse and keys mapped to the
// engine's camera and cursor operations, and the drawing into the current
// GL context through the camera. The GLUT program (viewer_main.cpp) feeds it
// its window's events; a test feeds it the same calls.
#ifndef ZELLOID_VIEWER_VIEWER_CORE_H
#define ZELLOID_VIEWER_VIEWER_CORE_H

#include <memory>
#include <string>
#include <vector>

#include "viewer_scenes.h"
#include "zelloid.h"

namespace viewer {

/// A colour as the frame buffer stores it.
struct Colour {
    unsigned char r, g, b;
};

constexpr Colour kBackground{30, 32, 38};
constexpr Colour kFloorColour{58, 60, 66};
constexpr Colour kMeshColour{150, 150, 150};
constexpr Colour kTextColour{255, 226, 90};
constexpr int kGelColours = 8;
/// The link colour of the gel numbered geln (1, 2, ...).
Colour LinkColour(int geln);
/// The fill colour of the gel's faces: its link colour dimmed by `shade` (0 to 1), kept apart from it.
Colour FaceColour(int geln, float shade);
/// The direction the faces are lit from (a unit vector): above, in front
/// and to the left of the default view, so that faces turned along
/// different axes (the front, a side, the top) each take their own shade.
constexpr ZVECTOR kLightFrom{-0.34783f, 0.79505f, 0.49690f};
/// The shade (0 to 1) of a face whose outward normal is n (any length):
/// half-Lambert, 0.5 + 0.5 cos of its angle to kLightFrom; 0.5 for n = 0.
float FaceShade(const ZVECTOR& n);

constexpr int kSnapshotEvery = 60;  ///< frames between the snapshots the viewer takes (one second)
constexpr int kPickRadius = 12;     ///< pixels: a press this near a node's pixel drags the node
constexpr float kOrbitDegreesPerPixel = 0.4f;
constexpr float kZoomPerPixel = 0.005f;  ///< metres of view distance per pixel of a right-button drag
constexpr float kZoomPerWheelStep = 0.1f;
constexpr float kNearestView = 0.2f;     ///< the camera comes no nearer to the focus than this

enum class MouseButton { kLeft, kMiddle, kRight };

/// Why the viewer stands still; the status line says it with the key that runs it on.
enum class PauseReason {
    kNone,       ///< running
    kSpace,      ///< space was pressed
    kStep,       ///< single frames with n or .
    kSeek,       ///< [, ], b or a chosen frame
    kReplayEnd,  ///< p replayed to the recording's end
};

class ViewerCore {
public:
    /// The viewer of a width x height window, showing the scene of that kind.
    ViewerCore(int width, int height, SceneKind kind);
    /// The viewer showing a scene read from the file at path (see
    /// OpenSceneFile); key 0 reads the file again.
    ViewerCore(int width, int height, std::unique_ptr<ViewerScene> scene, std::string path);
    ~ViewerCore();
    ViewerCore(const ViewerCore&) = delete;
    ViewerCore& operator=(const ViewerCore&) = delete;

    /// False when the scene or the camera could not be made.
    bool ready() const { return scene_ != nullptr && camera_ != nullptr; }
    /// Replaces the scene (and resets the camera to its first view); it runs.
    void loadScene(SceneKind kind);
    /// Replaces the scene by the one read from the file at path, as loadScene
    /// does; false (the scene kept, `error` set) when the file cannot be read.
    bool openFile(const std::string& path, std::string* error);
    ViewerScene& scene() { return *scene_; }
    CZLCamera& camera() { return *camera_; }
    ZGWININFO* window() { return &win_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // --- The frame drive ---
    /// One tick of the window's clock: a frame when the viewer runs.
    void tick();
    /// One frame forward: computed past the recording's end (a snapshot
    /// every kSnapshotEvery frames), replayed from the recording before it.
    void stepFrame();
    bool paused() const { return paused_; }
    /// Pauses (for the reason given) or runs.
    void setPaused(bool p, PauseReason why = PauseReason::kSpace);
    PauseReason pauseReason() const { return paused_ ? pauseReason_ : PauseReason::kNone; }
    /// Back to the latest snapshot before the current frame (frame 0 at the
    /// start); pauses.
    void rewindToPreviousSnapshot();
    /// On to the next snapshot after the current frame; pauses.
    void forwardToNextSnapshot();
    /// Goes to frame f, a snapshot frame or one the recording holds; pauses.
    void goToFrame(int f);
    /// Runs, replaying the recording up to its end, where it pauses.
    void replay();
    int frame();
    /// The last frame the recording holds.
    int recordedFrame();
    /// Whether the recording reached the last frame it can hold
    /// (kLastRecordedFrame): the frames after it are computed, not recorded.
    bool recordingFull() const { return recordingFull_; }
    /// Whether the last frame was replayed from the recording (else computed).
    bool replaying() const { return replaying_; }
    /// Sub-frames of the last computed frame and its time.
    int subFrames() const { return subFrames_; }
    double msPerFrame() const { return msPerFrame_; }
    /// The snapshot frames the scene holds, frame 0 first.
    std::vector<int> snapshots();

    // --- Input (window pixels, rows from the top) ---
    void mouseDown(MouseButton b, int x, int y);
    void mouseUp(MouseButton b, int x, int y);
    void mouseMove(int x, int y);
    /// One step of the wheel: up (> 0) nearer, down farther.
    void wheel(int direction);
    /// A key: see the README's viewer section.
    void key(unsigned char k);
    bool quitRequested() const { return quit_; }
    /// The gel and node being dragged (0 when none).
    int draggedGel() const;
    int draggedNode() const;

    // --- Drawing ---
    void reshape(int width, int height);
    /// Draws the frame into the current GL context (no buffer swap).
    void draw();
    /// The status line: scene, frame, sub-frames, ms per frame, recording and
    /// state (why it is paused and the key that runs it on).
    std::string statusLine();

private:
    void resetCamera();
    void showScene(std::unique_ptr<ViewerScene> scene);
    /// At the recording's last frame: recording and the loop off, so that the run goes on.
    void stopRecording();
    /// The last frame a seek can reach: the recording's end, or past it the latest frame computed.
    int reach();
    void startDrag(int geln, int node, float depth);
    void moveDragTarget(int x, int y);
    /// Before a replayed frame is changed by a drag, the recording is cut
    /// there and the frame computed again from the last snapshot before it.
    void branchHere();
    float viewDistance();

    int width_, height_;
    ZGWININFO win_;
    std::unique_ptr<ViewerScene> scene_;
    std::unique_ptr<CZLCamera> camera_;
    std::string openedPath_;  // the file key 0 reads again
    bool paused_ = false;
    PauseReason pauseReason_ = PauseReason::kNone;
    bool stopAtRecordingEnd_ = false;
    bool recordingFull_ = false;
    int latestFrame_ = 0;  // the latest frame computed in the present history
    bool replaying_ = false;
    bool quit_ = false;
    int subFrames_ = 0;
    double msPerFrame_ = 0.0;
    // The mouse: the button held and where it was last.
    bool orbiting_ = false, zooming_ = false, dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
    float dragDepth_ = 0.0f;
    struct Face {
        float x[4], y[4];  ///< view coordinates of the corners
        float depth;       ///< mean depth, the far faces drawn first
        Colour colour;
    };
    std::vector<Face> faces_;  // reused from frame to frame
    static void CollectFace(CZLGelObject* gel, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d, unsigned long);
};

}  // namespace viewer

#endif  // ZELLOID_VIEWER_VIEWER_CORE_H
