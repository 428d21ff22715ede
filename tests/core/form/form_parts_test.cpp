// Gel form: the parts of the filled cells that share no node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/form.h"

namespace {

// Lattice coordinates of one cell, passed as they stand to fillElement.
struct Cell {
    int i, j, k;
};

// One filling of a box and the number of parts it should split into; its name becomes the test's
// suffix, so each name must be unique and a valid identifier.
struct PartsCase {
    const char* name;
    ZCUBE box;
    bool fillAll;             // every cell, else the cells listed
    std::vector<Cell> cells;
    int parts;
};

class FormParts : public testing::TestWithParam<PartsCase> {};

TEST_P(FormParts, CountsTheCellsThatShareNoNodeApart) {
    const PartsCase& c = GetParam();
    ZCUBE box = c.box;
    ZForm form(&box);
    // Stops the case before any fill if the form was built without its arrays.
    ASSERT_TRUE(form.hasArrays());
    if (c.fillAll) form.fill();
    // Listed cells are filled after fill(), so a case may set both.
    for (const Cell& cell : c.cells) form.fillElement(cell.i, cell.j, cell.k);
    EXPECT_EQ(form.countParts(), c.parts);
}

const ZCUBE kBox{5, 5, 5, 1.0f, 1.0f, 1.0f, 1.0f};  // 4 x 4 x 4 cells
const ZCUBE kFlat{5, 5, 1, 1.0f, 1.0f, 1.0f, 1.0f};  // 4 x 4 cells in one layer

// Two cells that share only a corner node still count as one part, while a single empty cell
// between them splits them apart.
INSTANTIATE_TEST_SUITE_P(
    Fillings, FormParts,
    testing::Values(PartsCase{"NoCell", kBox, false, {}, 0}, PartsCase{"EveryCell", kBox, true, {}, 1},
                    PartsCase{"OneCell", kBox, false, {{2, 2, 2}}, 1},
                    PartsCase{"FaceToFace", kBox, false, {{1, 1, 1}, {2, 1, 1}}, 1},
                    PartsCase{"CornerToCorner", kBox, false, {{1, 1, 1}, {2, 2, 2}}, 1},
                    PartsCase{"AnEmptyCellBetween", kBox, false, {{1, 1, 1}, {3, 1, 1}}, 2},
                    PartsCase{"DiagonallyApart", kBox, false, {{1, 1, 1}, {3, 3, 3}}, 2},
                    PartsCase{"TwoLayersAndAnEmptyOneBetween", kBox, false,
                              {{1, 1, 1}, {2, 1, 1}, {1, 1, 3}, {2, 1, 3}, {1, 2, 3}}, 2},
                    PartsCase{"ThreeCornersOfTheBox", kBox, false, {{1, 1, 1}, {4, 4, 4}, {4, 1, 1}}, 3},
                    PartsCase{"ARingOfCells", kBox, false,
                              {{1, 1, 2}, {2, 1, 2}, {3, 2, 2}, {3, 3, 2}, {2, 4, 2}, {1, 3, 2}}, 1},
                    PartsCase{"FlatApart", kFlat, false, {{1, 1, 1}, {4, 4, 1}}, 2},
                    PartsCase{"FlatEveryCell", kFlat, true, {}, 1}),
    [](const testing::TestParamInfo<PartsCase>& i) { return std::string(i.param.name); });

TEST(FormParts, AFormWithoutArraysHasNone) {
    // A form built from no box still answers countParts, and the answer is zero.
    ZForm form(nullptr);
    EXPECT_EQ(form.countParts(), 0);
}

}  // namespace
