// viewer_file_scene.h - a scene read from a file the user saved: a group
// file (CZLGelGroup::write) or one gel's record (CZLGelObject::write).
// Neither format starts with a magic number, so the group reader tries
// first and the gel-record reader after it. The scene stands the gels on a
// floor under their lowest point, steps them with the sub-frames the engine
// advises and collides every pair of them.
#ifndef ZELLOID_VIEWER_VIEWER_FILE_SCENE_H
#define ZELLOID_VIEWER_VIEWER_FILE_SCENE_H

#include <memory>
#include <string>

#include "viewer_scenes.h"

namespace viewer {

/// Which reader read a file.
enum class FileFormat { kGroupFile, kGelRecord };

/// The scene of the file at path; null when neither reader can read it,
/// with `error` set to one line (no newline) that says why. The engine's
/// own lines about the file go into that line, not onto stderr.
std::unique_ptr<ViewerScene> OpenSceneFile(const std::string& path, std::string* error);

}  // namespace viewer

#endif  // ZELLOID_VIEWER_VIEWER_FILE_SCENE_H
