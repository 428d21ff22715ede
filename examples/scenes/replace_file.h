// replace_file.h - replacing a file safely: the engine's writers (write of a
// gel, a group, a camera, a geometry object) take an open stream and report
// nothing, so a host that wrote over its old file in place would lose it to
// a full disk or a crash half-way. Write a temporary beside the file, check
// the stream (ferror) and its close (fclose), and only then rename the
// temporary over the old file; on any failure the old file stays as it was.
#ifndef ZELLOID_EXAMPLES_REPLACE_FILE_H
#define ZELLOID_EXAMPLES_REPLACE_FILE_H

#include <cstdio>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#endif

/// Moves from over to (replacing to); true on success.
inline bool RenameOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

/// Replaces the file at path by what write(FILE*) puts into a stream (binary
/// mode when binary): true when every byte reached the new file. On false the
/// file at path is as it was and the temporary is gone.
template <class Write>
bool ReplaceFile(const std::string& path, bool binary, Write write) {
    const std::string temporary = path + ".partial";
    std::FILE* f = std::fopen(temporary.c_str(), binary ? "wb" : "w");
    if (f == nullptr) return false;
    write(f);
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    if (written && closed && RenameOver(temporary, path)) return true;
    std::remove(temporary.c_str());
    return false;
}

#endif  // ZELLOID_EXAMPLES_REPLACE_FILE_H
