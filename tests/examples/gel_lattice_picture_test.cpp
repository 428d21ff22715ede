// The example hosts' SVG pictures: the bounds of what a panel draws, the
// frame that fits them into the panel, the shaded fill of a face, and the
// file as written, read back.
#include "gel_lattice_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "svg_panels.h"

namespace {

TEST(PictureBounds, EmptyUntilAPointIsAddedAndSkipsNonFinitePoints) {
    PictureBounds b;
    EXPECT_TRUE(b.empty());
    b.add(NAN, 1.0);
    b.add(1.0, INFINITY);
    EXPECT_TRUE(b.empty());
    b.add(3.0, -2.0);
    EXPECT_FALSE(b.empty());
    EXPECT_EQ(b.x0, 3.0);
    EXPECT_EQ(b.x1, 3.0);
    b.add(-1.0, 5.0);
    EXPECT_EQ(b.x0, -1.0);
    EXPECT_EQ(b.y0, -2.0);
    EXPECT_EQ(b.x1, 3.0);
    EXPECT_EQ(b.y1, 5.0);
    PictureBounds none;
    b.add(none);  // an empty box adds nothing
    EXPECT_EQ(b.x0, -1.0);
    EXPECT_EQ(b.y1, 5.0);
}

TEST(PictureBounds, PanelBoundsTakeFloorFacesAndBothEndsOfEveryLine) {
    PicturePanel p;
    p.floor = {PictureLine{10.0f, 20.0f, 999.0f, 999.0f}};  // a floor corner is its first point only
    p.faces.push_back(PictureFace{{0.0f, 1.0f, 2.0f, -30.0f}, {0.0f, 0.0f, 50.0f, 0.0f}, "#ffffff", "#000000"});
    p.strokes.push_back(PictureStroke{"#000000", {PictureLine{5.0f, 5.0f, 400.0f, -7.0f}}});
    const PictureBounds b = PanelBounds(p);
    EXPECT_EQ(b.x0, -30.0);
    EXPECT_EQ(b.y0, -7.0);
    EXPECT_EQ(b.x1, 400.0);
    EXPECT_EQ(b.y1, 50.0);
}

TEST(FitFrame, FitsTheLongerSideForThePanelCentred) {
    struct Case {
        const char* what;
        double x0, y0, x1, y1;
        int width, height;
        double margin;
        double scale, dx, dy;
    };
    const Case cases[] = {
        // 200 x 100 into 320 x 240 less 10 each side: 300 / 200 across, 220 / 100 down.
        {"wide box", 0, 0, 200, 100, 320, 240, 10, 1.5, 10.0, 45.0},
        // 100 x 400 into 320 x 240: 220 / 400 down.
        {"tall box", -50, -200, 50, 200, 320, 240, 10, 0.55, 160.0, 120.0},
        // A box beyond the window and larger than it shrinks into it.
        {"box off the window", 1000, 1000, 1640, 1480, 320, 240, 0, 0.5, -500.0, -500.0},
        // One point: the scale stays 1 and the point goes to the middle.
        {"one point", 7, 9, 7, 9, 320, 240, 12, 1.0, 153.0, 111.0},
        // A horizontal line: only its width counts.
        {"flat line", 0, 50, 100, 50, 320, 240, 10, 3.0, 10.0, -30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureBounds b;
        b.add(c.x0, c.y0);
        b.add(c.x1, c.y1);
        const PictureFrame f = FitFrame(b, c.width, c.height, c.margin);
        EXPECT_DOUBLE_EQ(f.scale, c.scale);
        EXPECT_DOUBLE_EQ(f.dx, c.dx);
        EXPECT_DOUBLE_EQ(f.dy, c.dy);
        // The box lands inside the panel less its margins, touching them on one axis.
        EXPECT_GE(f.x(c.x0), c.margin - 1e-9);
        EXPECT_LE(f.x(c.x1), c.width - c.margin + 1e-9);
        EXPECT_GE(f.y(c.y0), c.margin - 1e-9);
        EXPECT_LE(f.y(c.y1), c.height - c.margin + 1e-9);
    }
}

TEST(FitFrame, EmptyBoxOrNoRoomLeavesThePixelsAsTheyAre) {
    const PictureBounds none;
    PictureBounds some;
    some.add(0.0, 0.0);
    some.add(10.0, 10.0);
    for (const PictureFrame& f : {FitFrame(none, 320, 240, 12), FitFrame(some, 20, 20, 10)}) {
        EXPECT_EQ(f.scale, 1.0);
        EXPECT_EQ(f.dx, 0.0);
        EXPECT_EQ(f.dy, 0.0);
    }
}

TEST(ShadedFill, MixesWithWhiteThenDarkens) {
    struct Case {
        const char* colour;
        double tint, light;
        const char* fill;
    };
    const Case cases[] = {
        {"#1f5fbf", 1.0, 1.0, "#1f5fbf"},  // the colour itself
        {"#1f5fbf", 0.0, 1.0, "#ffffff"},  // white
        {"#000000", 0.5, 1.0, "#808080"},  // 255 - 255 * 0.5 = 127.5, rounded up
        {"#ffffff", 1.0, 0.5, "#808080"},
        {"#204080", 0.5, 0.8, "#738099"},  // (143.5, 159.5, 191.5) x 0.8
        {"not a colour", 0.5, 1.0, "#cccccc"},
        {"#12", 0.5, 1.0, "#cccccc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(ShadedFill(c.colour, c.tint, c.light), c.fill);
    }
    EXPECT_EQ(ShadedFill(nullptr, 0.5, 1.0), "#cccccc");
}

// A temporary file's path, removed when the test ends.
class PictureFile : public testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_ = testing::TempDir() + "gel_lattice_picture_test.svg";
};

TEST_F(PictureFile, EveryPointLandsInsideItsPanelWhereverTheCameraDrewIt) {
    // Lines well outside a 320 x 240 window, as a camera wider than the
    // picture draws them, and a face and a floor beside them.
    PicturePanel a;
    a.caption = "a";
    a.floor = {PictureLine{-500.0f, 300.0f, 0, 0}, PictureLine{900.0f, 300.0f, 0, 0},
               PictureLine{700.0f, 100.0f, 0, 0}, PictureLine{-300.0f, 100.0f, 0, 0}};
    a.strokes.push_back(PictureStroke{"#1f5fbf", {PictureLine{-400.0f, -900.0f, 800.0f, 250.0f}}});
    PicturePanel b;
    b.caption = "b";
    b.faces.push_back(PictureFace{{0.0f, 10.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 10.0f, 10.0f}, "#eeeeee", "#d0601a"});
    PicturePanel c;  // nothing drawn
    c.caption = "c";
    ASSERT_TRUE(WritePanelsSvg(path_.c_str(), {{a, b}, {c}}, 320, 240));

    const std::vector<SvgPanel> panels = ReadPanels(ReadText(path_));
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0].left, 0.0);
    EXPECT_EQ(panels[1].left, 320.0);
    EXPECT_EQ(panels[2].top, 264.0);  // a panel and its caption
    EXPECT_EQ(panels[0].points.size(), 6u);
    EXPECT_EQ(panels[1].points.size(), 4u);
    EXPECT_EQ(panels[2].points.size(), 0u);
    EXPECT_EQ(panels[1].faces, 1u);
    EXPECT_EQ(panels[1].faceEdges, std::set<std::string>{"#d0601a"});
    for (const SvgPanel& p : panels) {
        EXPECT_EQ(p.width, 320.0);
        EXPECT_EQ(p.height, 240.0);
        for (const SvgPoint& q : p.points) {
            EXPECT_GE(q.x, kPanelMargin - 0.05) << "x " << q.x;
            EXPECT_LE(q.x, 320.0 - kPanelMargin + 0.05) << "x " << q.x;
            EXPECT_GE(q.y, kPanelMargin - 0.05) << "y " << q.y;
            EXPECT_LE(q.y, 240.0 - kPanelMargin + 0.05) << "y " << q.y;
        }
    }
}

TEST_F(PictureFile, ThePanelsOfARowShareOneFrame) {
    // The same 100-pixel line in two panels of a row, the second shifted:
    // both keep one scale, fitted to the row's whole extent.
    PicturePanel a, b;
    a.strokes.push_back(PictureStroke{"#000000", {PictureLine{0.0f, 0.0f, 100.0f, 0.0f}}});
    b.strokes.push_back(PictureStroke{"#000000", {PictureLine{100.0f, 0.0f, 200.0f, 0.0f}}});
    ASSERT_TRUE(WritePanelsSvg(path_.c_str(), {{a, b}}, 320, 240));
    const std::vector<SvgPanel> panels = ReadPanels(ReadText(path_));
    ASSERT_EQ(panels.size(), 2u);
    ASSERT_EQ(panels[0].points.size(), 2u);
    ASSERT_EQ(panels[1].points.size(), 2u);
    // The row spans 200 pixels, fitted into 320 less both margins.
    const double scale = (320.0 - 2.0 * kPanelMargin) / 200.0;
    EXPECT_NEAR(panels[0].points[0].x, kPanelMargin, 0.05);
    EXPECT_NEAR(panels[0].points[1].x - panels[0].points[0].x, 100.0 * scale, 0.1);
    EXPECT_NEAR(panels[1].points[1].x - panels[1].points[0].x, 100.0 * scale, 0.1);
    EXPECT_NEAR(panels[1].points[1].x, 320.0 - kPanelMargin, 0.05);
    EXPECT_NEAR(panels[0].points[0].y, 120.0, 0.05);
}

TEST_F(PictureFile, NoPanelsOrNoFileIsAFailure) {
    EXPECT_FALSE(WritePanelsSvg(path_.c_str(), {}, 320, 240));
    EXPECT_FALSE(WritePanelsSvg(path_.c_str(), {{}}, 320, 240));
    const std::string noFolder = testing::TempDir() + "no such folder/picture.svg";
    EXPECT_FALSE(WritePanelsSvg(noFolder.c_str(), {{PicturePanel{}}}, 320, 240));
}

}  // namespace
