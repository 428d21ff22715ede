// A temporary directory for test files, removed with its contents.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// The constructor makes a unique directory under /tmp and throws if that fails. The destructor
// removes the directory through the shell and only reports failure. Copying is deleted so that
// exactly one object removes each directory.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable array.
        char pattern[] = "/tmp/torlume-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        const std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes a file in the directory and returns its path.
    std::string write(const std::string& name, const std::string& contents) const {
        // Binary mode writes the contents byte for byte, including zero bytes; a file that cannot
        // be created throws.
        const std::string file = path_ + "/" + name;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write " + file);
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        return file;
    }

private:
    std::string path_;
};
