// scene_tolerances.h - the tolerances of the scenes' checks, free of engine
// types so that a peer engine's program (the Bullet gel drop) judges its runs
// by the same numbers as the engine's scenes.
#ifndef ZELLOID_SCENES_SCENE_TOLERANCES_H
#define ZELLOID_SCENES_SCENE_TOLERANCES_H

namespace checks {

/// Deepest a node may lie under the floor or a supporting surface, in metres.
constexpr double kFloorDepth = 0.01;
/// Deepest two gels may lie in each other, in lattice cells.
constexpr double kOverlapCells = 0.05;
/// Largest mean node speed of a gel at rest, in metres per second.
constexpr double kRestSpeed = 0.01;
/// Largest relative change of a gel's size from its rest size.
constexpr double kSizeChange = 0.2;

}  // namespace checks

#endif  // ZELLOID_SCENES_SCENE_TOLERANCES_H
