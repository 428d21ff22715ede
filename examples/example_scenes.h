// example_scenes.h - the example host's scenes, one file each; every scene
// prints what it did and returns non-zero when it went wrong.
#ifndef ZELLOID_EXAMPLES_EXAMPLE_SCENES_H
#define ZELLOID_EXAMPLES_EXAMPLE_SCENES_H

class CZLGelObject;
class CZLGeoObject;
struct ZCUBE;

/// gel_round_trip.cpp: the default gel written to a file and read back.
int GelRoundTrip();
/// hanging_gel.cpp: a gel hanging from its top layer, rewound and replayed.
int HangingGel();

class CZLGelGroup;

namespace group {
/// The group scene's gels built into group (which owns them): a stack of
/// three cubes on the floor and a gel hanging from its top layer, each at
/// rest in its shape; false (and a line printed) when one could not be built.
bool BuildStack(CZLGelGroup& group);
/// The group scene's sub-frame callback: each cube on the one below, the
/// hanging gel's top layer held.
int StackAndHang(CZLGelGroup* g, int sel, unsigned long data);
/// What ReshapeLoaded did: a cell filled on the top face of cube 3 (top),
/// cube 1 (bottom) grown by one layer along x and listed again.
struct GroupEdits {
    bool filled = false;
    CZLGelObject* top = nullptr;
    CZLGelObject* bottom = nullptr;
};
/// Re-shapes a group of BuildStack's gels with the form as the group scene
/// does, each rebuilt gel placed where the old one stood; false when cube 1
/// could not be extruded.
bool ReshapeLoaded(CZLGelGroup& loaded, GroupEdits* out);
/// gel_group.cpp: a stack of cubes and a hanging gel driven as a group,
/// rewound and replayed, saved, loaded and edited (picture to editsSvgPath).
int GroupScene(const char* editsSvgPath);
}  // namespace group

namespace drop {
/// gel_drop.cpp: a cube and an L dropped onto a floor, drawn from the front
/// and the side into svgPath, and a node picked and dragged.
int GelDrop(const char* svgPath);
}  // namespace drop

namespace drop {
struct DropGel;
}  // namespace drop

namespace ramp {
/// The ramp scene's start: the ramp and floor mesh (edges receives the
/// number of its edges) and the gel g, a 5-point cube lying on the ramp
/// a small gap above it, at rest, with the scene's friction; false (and a
/// line printed) when either could not be made.
bool SetUpRamp(CZLGeoObject& mesh, drop::DropGel& g, int* edges);
/// gel_on_mesh.cpp: a gel sliding down a ramp mesh to rest on its floor.
int GelOnMesh(const char* svgPath);
}  // namespace ramp

namespace bound {
/// The bound-mesh scene's start: the ball mesh built into geo and the gel it
/// builds around itself (box into cube, the sub-frames the matter advises
/// into subFrames); null (and a line printed) when either could not be made.
CZLGelObject* SetUpBall(CZLGeoObject& geo, ZCUBE* cube, int* subFrames);
/// bound_mesh.cpp: a ball mesh that builds its gel and follows it.
int BoundMesh(const char* svgPath);
}  // namespace bound

#endif  // ZELLOID_EXAMPLES_EXAMPLE_SCENES_H
