// The pictures that the example host wrote into its folder (the test
// example_host_runs writes them): the files it names, every point drawn
// inside its panel, every row framed to what it shows, the pile's gels each
// in a colour of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gel_lattice_picture.h"
#include "svg_panels.h"

namespace {

const std::filesystem::path kFolder = EXAMPLE_HOST_OUT;

struct Picture {
    const char* file;
    size_t panels;  ///< in all
    size_t rows;
};
const Picture kPictures[] = {
    {"gel_group.svg", 2, 1}, {"gel_drop.svg", 12, 2}, {"gel_on_mesh.svg", 6, 1},
    {"bound_mesh.svg", 5, 1}, {"gel_pile.svg", 3, 1},
};
constexpr double kRounding = 0.05;  // the file's coordinates have one decimal

TEST(ExampleHostPictures, TheFolderHoldsTheFivePicturesAndNoOtherPicture) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder))
        if (entry.path().extension() == ".svg") found.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const Picture& p : kPictures) expected.insert(p.file);
    EXPECT_EQ(found, expected);
}

TEST(ExampleHostPictures, EveryPointLiesInsideItsPanelAndEveryRowIsFramedToIt) {
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE(pic.file);
        const std::vector<SvgPanel> panels = ReadPanels(ReadText((kFolder / pic.file).string()));
        ASSERT_EQ(panels.size(), pic.panels);
        std::set<double> tops;
        for (const SvgPanel& p : panels) tops.insert(p.top);
        EXPECT_EQ(tops.size(), pic.rows);
        for (double top : tops) {
            SCOPED_TRACE("row at " + std::to_string(top));
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, width = 0.0, height = 0.0;
            for (const SvgPanel& p : panels) {
                if (p.top != top) continue;
                EXPECT_FALSE(p.points.empty()) << "panel at " << p.left << " draws nothing";
                width = p.width;
                height = p.height;
                for (const SvgPoint& q : p.points) {
                    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
                    EXPECT_GE(q.x, kPanelMargin - kRounding);
                    EXPECT_LE(q.x, p.width - kPanelMargin + kRounding);
                    EXPECT_GE(q.y, kPanelMargin - kRounding);
                    EXPECT_LE(q.y, p.height - kPanelMargin + kRounding);
                    x0 = std::min(x0, q.x);
                    y0 = std::min(y0, q.y);
                    x1 = std::max(x1, q.x);
                    y1 = std::max(y1, q.y);
                }
            }
            // Framed: what the row draws spans its panels less their margins
            // on one axis and is centred on the other.
            const bool acrossFilled = std::fabs(x0 - kPanelMargin) <= kRounding &&
                                      std::fabs(x1 - (width - kPanelMargin)) <= kRounding;
            const bool downFilled = std::fabs(y0 - kPanelMargin) <= kRounding &&
                                    std::fabs(y1 - (height - kPanelMargin)) <= kRounding;
            EXPECT_TRUE(acrossFilled || downFilled) << "spans " << x0 << ".." << x1 << " x " << y0 << ".." << y1;
            EXPECT_NEAR(x0 + x1, width, 2 * kRounding);
            EXPECT_NEAR(y0 + y1, height, 2 * kRounding);
        }
    }
}

TEST(ExampleHostPictures, ThePileDrawsEveryGelInAColourOfItsOwn) {
    const std::vector<SvgPanel> panels = ReadPanels(ReadText((kFolder / "gel_pile.svg").string()));
    ASSERT_FALSE(panels.empty());
    for (const SvgPanel& p : panels) {
        EXPECT_GT(p.faces, 0u);
        EXPECT_EQ(p.faceEdges.size(), 8u);  // eight gels
    }
}

}  // namespace
