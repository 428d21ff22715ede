// viewer_scenes.h - the example scenes as the viewer shows them: each scene's
// gels in one gel group, which the viewer drives frame by frame with one
// sub-frame callback, records and rewinds; the meshes of the ramp and the
// ball beside them. The setup of each scene is the example host's own.
#ifndef ZELLOID_VIEWER_VIEWER_SCENES_H
#define ZELLOID_VIEWER_VIEWER_SCENES_H

#include <memory>
#include <string>
#include <vector>

#include "zelloid.h"

namespace viewer {

/// The scenes, in the order the number keys choose them (1 to 5), and a
/// scene read from a file (zelloid_viewer --open, key 0).
enum class SceneKind { kGelDrop, kRampMesh, kBoundBall, kPile, kGroupEdits, kOpenedFile };
constexpr int kSceneCount = 5;  ///< the built-in scenes

/// How a scene is first looked at: the default view of a box of half-size
/// boxHalf, its focus on `focus` (the axes of focusMask) and the eye at eyeHeight.
struct SceneView {
    float boxHalf;
    int focusMask;
    ZVECTOR focus;
    float eyeHeight;
};

/// One scene: a gel group that owns its gels, a mesh drawn with them when the
/// scene has one, and the drag record that its sub-frame callback hands to
/// the group's cursor constraint.
class ViewerScene {
public:
    /// The scene of that kind, built and ready to step; null (and a line
    /// printed) when its gels could not be built.
    static std::unique_ptr<ViewerScene> Make(SceneKind kind);
    virtual ~ViewerScene();
    ViewerScene(const ViewerScene&) = delete;
    ViewerScene& operator=(const ViewerScene&) = delete;

    SceneKind kind() const { return kind_; }
    /// The scene's name on the status line.
    virtual std::string name() const;
    const SceneView& view() const { return view_; }
    CZLGelGroup& group() { return *group_; }
    /// The scene's mesh (the ramp, the ball), drawn as edges; null when none.
    virtual CZLGeoObject* mesh() { return nullptr; }
    /// The floor's half-size along x and z (0: no floor drawn), about floorCentre().
    float floorHalf() const { return floorHalf_; }
    /// The floor's middle: its height and where it lies along x and z.
    const ZVECTOR& floorCentre() const { return floorCentre_; }

    /// Advances one frame: computed (and recorded) past the end of the
    /// recording, replayed from it before.
    void animate();
    /// Brings the scene to frame f (a snapshot frame or a recorded one).
    void evaluate(int f);

    /// The host's drag record; word 0 set while a node is dragged.
    ZBUTTONINFO drag{};

protected:
    ViewerScene(SceneKind kind, SceneView view, float floorHalf);
    /// The scene's work in one sub-frame (walls, collisions); the drag is applied before it.
    virtual void subFrame(CZLGelGroup& g) = 0;
    /// Sub-frames the scene asks for per frame (0: the gels' own need).
    virtual int subFrames() const { return 0; }
    /// After each frame reached: a bound mesh follows its gel.
    virtual void afterFrame() {}
    /// Lists the built gels in the group and starts the recording.
    void start();
    /// Sets the first view and the floor once the scene knows its size.
    void setView(SceneView view, float floorHalf, ZVECTOR floorCentre = ZVECTOR{0.0f, 0.0f, 0.0f});

    std::unique_ptr<CZLGelGroup> group_;

private:
    static int SubFrame(CZLGelGroup* g, int sel, unsigned long data);

    SceneKind kind_;
    SceneView view_;
    float floorHalf_;
    ZVECTOR floorCentre_{0.0f, 0.0f, 0.0f};
};

/// The last frame the recording can hold (frames 0 to 1000): past it the
/// viewer computes on without recording.
constexpr int kLastRecordedFrame = 1000;

}  // namespace viewer

#endif  // ZELLOID_VIEWER_VIEWER_SCENES_H
