// viewer_file_scene.cpp - a group file or a gel record as a viewer scene.
#include "viewer_file_scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace viewer {

namespace {

constexpr int kSurface = 1;  // collision part 1: the surface nodes
// The first view takes in this many times the gels' reach from the focus,
// and the floor drawn reaches this far past them.
constexpr float kFileFraming = 1.6f;
constexpr float kFloorMargin = 1.5f;

/// What the engine writes on stderr while a reader tries the file, kept
/// apart: a reader that fails is one possibility out of two, and its lines
/// belong in the viewer's own line about the file, if the other reader fails too.
class StderrCapture {
public:
    StderrCapture() {
#if !defined(_WIN32)
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_ != nullptr && saved_ >= 0 && dup2(fileno(file_), 2) >= 0) return;
        if (saved_ >= 0) close(saved_);
        saved_ = -1;
#endif
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Puts stderr back and answers what was written, its lines joined by "; ".
    std::string restore() {
        std::string text;
#if !defined(_WIN32)
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        if (file_ != nullptr) {
            std::rewind(file_);
            char buf[256];
            size_t n = 0;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0 && text.size() < 4096) text.append(buf, n);
            std::fclose(file_);
            file_ = nullptr;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        for (char& c : text)
            if (c == '\n') c = ';';
#endif
        return text;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FileScene : public ViewerScene {
public:
    FileScene(std::string file, FileFormat format)
        : ViewerScene(SceneKind::kOpenedFile, SceneView{1.0f, ZAXIS_ALL, ZVECTOR{0.0f, 0.0f, 0.0f}, 1.0f}, 0.0f),
          file_(std::move(file)),
          format_(format) {}

    CZLGelGroup& gels() { return *group_; }

    std::string name() const override {
        char buf[64];
        if (format_ == FileFormat::kGroupFile)
            std::snprintf(buf, sizeof buf, " (group file, %d gel%s)", gelCount_, gelCount_ == 1 ? "" : "s");
        else
            std::snprintf(buf, sizeof buf, " (gel record)");
        return file_ + buf;
    }

    /// Once the reader has filled the group: the floor, the view, the sub-frames and the recording.
    void setUp() {
        CZLGelGroup& g = *group_;
        gelCount_ = g.getNumGels();
        // The gel numbers in list order, each once: a pair of numbers selects
        // the gels to collide (gels that share a number do not collide with
        // each other). The walk stops after as many steps as there are gels.
        for (int n = g.firstGeln(-1), k = 0; n != 0 && k < gelCount_; n = g.nextGeln(n, -1, 0), ++k)
            if (std::find(numbers_.begin(), numbers_.end(), n) == numbers_.end()) numbers_.push_back(n);

        ZWALLS box{0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        g.getBoundsPart(-1, ZPART_ALL, ZSTATE_CURRENT, &box);
        floor_ = ZWALLS{1, -1e6f, 1e6f, box.ymin, 1e6f, -1e6f, 1e6f};
        const ZVECTOR centre{0.5f * (box.xmin + box.xmax), 0.5f * (box.ymin + box.ymax), 0.5f * (box.zmin + box.zmax)};
        // The default eye stands on the z axis: the view takes in the gels
        // however far from the origin they lie.
        const float reach = std::max({std::fabs(box.xmin), std::fabs(box.xmax), std::fabs(box.zmin),
                                      std::fabs(box.zmax), 0.5f * (box.ymax - box.ymin), 0.05f});
        const float half = kFileFraming * reach;
        setView(SceneView{half, ZAXIS_ALL, centre, centre.y + half}, kFloorMargin * reach,
                ZVECTOR{centre.x, box.ymin, centre.z});

        // The sub-frames: the engine's advice for each gel's matter at its
        // fps and spacing, or the count the file asks for when that is more.
        asked_ = g.getCurMatFR(-1);
        g.optimizeFR(-1, ZPART_ALL, ZSTATE_CURRENT);
        g.optimizeFR(-1, ZPART_ALL, ZSTATE_FIRST);  // also after a rewind to the first frame
        // A recording kept in the file belongs to another run: this one records its own.
        g.destroyR3Rec(-1);
        g.setLastFrame(-1, 0);  // open-ended: the file's range does not end the run
        start();
    }

protected:
    void subFrame(CZLGelGroup& g) override {
        g.updateOTree(-1);
        for (size_t a = 0; a < numbers_.size(); ++a)
            for (size_t b = a + 1; b < numbers_.size(); ++b)
                g.collision(numbers_[a], numbers_[b], kSurface, kSurface, ZCOLLIDE_PART, 0.0f, 0.0f, 2);
        ZWALLS floor = floor_;
        g.sustainWalls(-1, ZPART_ALL, ZWALL_YMIN, &floor);
    }
    int subFrames() const override { return asked_; }

private:
    std::string file_;
    FileFormat format_;
    int gelCount_ = 0;
    int asked_ = 0;
    std::vector<int> numbers_;
    ZWALLS floor_{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
};

/// The group reader: the scene, or null with the reason.
std::unique_ptr<FileScene> ReadGroupFile(std::FILE* f, const std::string& name, std::string* why) {
    auto scene = std::make_unique<FileScene>(name, FileFormat::kGroupFile);
    StderrCapture engine;
    scene->gels().load(f);
    *why = engine.restore();
    if (scene->gels().getNumGels() < 1) {
        if (why->empty()) *why = "it holds no gel";
        return nullptr;
    }
    return scene;
}

/// The gel-record reader: the scene, or null with the reason.
std::unique_ptr<FileScene> ReadGelRecord(std::FILE* f, const std::string& name, std::string* why) {
    auto scene = std::make_unique<FileScene>(name, FileFormat::kGelRecord);
    StderrCapture engine;
    auto* gel = new CZLGelObject(f);
    *why = engine.restore();
    if (!gel->isValid() || gel->getNPts() < 1) {
        if (why->empty()) *why = "a gel of no nodes";
        delete gel;
        return nullptr;
    }
    // The record keeps the rest shape it was written with: the solver starts
    // from its stored state 0.
    gel->makePhysical(ZSTATE_FIRST);
    scene->gels().addToZList(gel);
    return scene;
}

}  // namespace

std::unique_ptr<ViewerScene> OpenSceneFile(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::string name = BaseName(path);
    std::string notGroup, notGel;
    std::unique_ptr<FileScene> scene = ReadGroupFile(f, name, &notGroup);
    if (scene == nullptr) {
        std::rewind(f);
        scene = ReadGelRecord(f, name, &notGel);
    }
    std::fclose(f);
    if (scene == nullptr) {
        *error = "cannot read " + path + ": neither a group file (" + notGroup + ") nor a gel record (" + notGel + ")";
        return nullptr;
    }
    scene->setUp();
    return scene;
}

}  // namespace viewer
