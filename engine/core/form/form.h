// form.h - the gel form: the lattice builder behind CZLGelForm.
//
// The form lays a grid over the box that the caller's ZCUBE describes, keeps
// a mark per lattice point (used corner) and per cell (filled, by the cell's
// lowest corner) and builds new gel objects from the filled cells. Points are
// indexed from 1 with i fastest, then j, then k; index 0 is a sink that reads
// as an empty cell and no node.
//
// The sizes ni, nj, nk are taken from the box when the form is built or
// re-created and kept: a box changed afterwards by its owner is not seen
// until reCreate, so the form never indexes past its own arrays. The metric
// and the scale factors are read from the box at each use.
#ifndef ZELLOID_FORM_H
#define ZELLOID_FORM_H

#include <cstddef>
#include <cstdint>

#include "base/le_stream.h"
#include "zelloid_types.h"

class CZLGelForm;
class ZObject;

/// Largest number of lattice points a form accepts: a gel built from all of
/// them stays within the node count a gel can hold.
constexpr int64_t kMaxFormPoints = zl::kMaxLoadElements - 1;

/// Sweeps after which autoFill stops spreading the outside mark.
constexpr int kAutoFillMaxSweeps = 50;

/// Lattice coordinates of one node.
struct ZFORMCOORD {
    int32_t i, j, k;
};

class ZForm {
public:
    /// A form over the box; the arrays are sized for its current ni, nj, nk
    /// (none for a null box or refused sizes).
    explicit ZForm(ZCUBE* cube);
    ~ZForm();

    ZForm(const ZForm&) = delete;
    ZForm& operator=(const ZForm&) = delete;

    /// Re-sizes the arrays for the box's current sizes and empties them.
    void reCreate();
    /// Clears the point, cell, work, surface and node marks (positions stay).
    void empty();
    /// Marks every point used and every cell filled.
    void fill();
    /// Fills every cell that the filled cells enclose; returns how many it filled.
    int autoFill();
    /// Fills cell (i, j, k) and marks its corners used; out-of-range cells are ignored.
    void fillElement(int i, int j, int k);
    /// Empties cell (i, j, k); its corners stay used where another cell holds them.
    void emptyElement(int i, int j, int k);
    /// Fills the cells i0..max(i0 + di - 2, 2) (likewise along j and k) that lie in the box.
    void fillCube(int i0, int j0, int k0, int di, int dj, int dk);
    /// Marks the cells (and their corners) that the gel's stored state 0 fills.
    void reCreateObject(ZObject* gel);
    /// Ties a point of the centred frame to its cell before the gel exists.
    void createMAssoc(float x, float y, float z, ZMVECTOR* mv);
    /// Completes an association after createGel; returns the point index of its cell.
    int castMAssoc(int geln, ZMVECTOR* mv);
    /// Builds a new gel object from the used points; null without arrays.
    /// A null matter gives every node the default matter. The new gel has room
    /// for `watchers` watchers, so that the caller can register that many
    /// without allocating. The form's numbering, surface classes and positions
    /// change only once the gel is whole: a std::bad_alloc leaves the form as
    /// it was.
    ZObject* createGel(int geln, int fps, int first, int last, ZMATTER* matter, size_t watchers = 0);

    // --- Lattice edits behind the group operations ---
    /// Shifts the gel's lattice coordinates to start at 1 and writes the box from the gel.
    void objectExtent(ZObject* gel);
    /// Adds d to lattice coordinate axis (0 i, 1 j, 2 k) of every node and writes the box.
    void cubeFromObject(ZObject* gel, int axis, int d);
    /// Copies the border layer of marks n times outwards (axis +-1, +-2, +-3).
    void extrudeCells(int axis, int n);
    /// Moves the gel's rest shape rigidly so that its lattice origin lies at origin.
    void alignObjects(ZObject* gel, ZVECTOR* origin);
    /// The point that lattice point (1, 1, 1) of the gel occupies in its rest
    /// shape; false (out untouched) for a gel without nodes or records.
    static bool latticeOrigin(ZObject* gel, ZVECTOR* out);
    /// Copies the seven fields of a box record.
    static void copyCube(const ZCUBE* src, ZCUBE* dst);

    // --- Queries ---
    /// Index of point (i, j, k), 0 outside the form's sizes.
    int cellIndex(int i, int j, int k) const;
    /// True when the arrays exist.
    bool hasArrays() const { return used != nullptr; }
    /// The caller's box record.
    ZCUBE* getCube() const { return cube; }
    /// Sizes the arrays were made for (0 without arrays).
    int sizeI() const { return ni; }
    int sizeJ() const { return nj; }
    int sizeK() const { return nk; }
    /// Number of lattice points.
    int pointCount() const { return npoints; }
    /// Used mark of point index p (0 for p outside 1..N).
    int usedAt(int p) const;
    /// Mark of the cell whose lowest corner has index p.
    int cellAt(int p) const;
    /// Surface class of point index p after the last createGel.
    int surfaceAt(int p) const;
    /// Node number of point index p in the last gel built, 0 for none.
    int nodeAt(int p) const;
    /// Lattice position of point index p after the last createGel.
    ZVECTOR positionAt(int p) const;
    /// Number of nodes of the last gel built.
    int lastNodeCount() const { return lastNodes; }
    /// Number of parts of the filled cells that share no node (cells that
    /// touch at a face, edge or corner are one part); 0 without cells.
    int countParts() const;

    CZLGelForm* owner = nullptr;  ///< the handle that owns the form

private:
    void freeArrays();
    void allocArrays();
    bool isFlat() const { return nk == 1; }
    /// The box's metric, or 0 when it is NaN or infinite: such a spacing would
    /// make every lattice position NaN, so it counts as the bad metric 0.
    float boxMetric() const;
    /// Mark of cell (i, j, k); 0 for any cell outside the box's cell range.
    int cellMark(int i, int j, int k) const;
    /// Accepts cells of the box (layer 1 only in a flat box).
    bool acceptsCell(int i, int j, int k) const;
    void markCell(int i, int j, int k);
    void markCorners(int i, int j, int k);
    void markUsed(int i, int j, int k);
    void recomputeUsed(int i, int j, int k);
    /// Cell lattice index from continuous lattice coordinates (shared by the
    /// two association steps); false when the point lies outside the box.
    bool assocCell(float U, float V, float W, int* ci, int* cj, int* ck) const;
    /// Filled cells below and above point (i, j, k) along each axis into
    /// counts[6]; returns the number of axes where they differ.
    int unbalancedAxes(int i, int j, int k, int* counts) const;
    void classifySurface();
    /// Position of lattice point (i, j, k) in the box's centred frame.
    ZVECTOR latticePosition(int i, int j, int k) const;
    void computePositions();
    /// Numbers the used points from 1, i fastest, into numbers[0..N] (0 for
    /// points that are no node); returns how many there are.
    int numberPoints(int* numbers) const;
    /// The node that numbers gives the neighbour of (i, j, k) along axis in
    /// direction dir, 0 when no filled cell holds their edge.
    int linkedNode(const int* numbers, int i, int j, int k, int axis, int dir) const;
    /// Copies layer from of a per-point mark array to layer to along axis.
    void copyLayer(int* marks, int axis, int from, int to);
    void copyPointLayer(int axis, int from, int to);
    void copyCellLayer(int axis, int from, int to);
    void clearCellLayer(int axis, int layer);

    ZCUBE* cube = nullptr;
    int* used = nullptr;
    int* cell = nullptr;
    int* work[6] = {};         ///< per axis: filled cells below and above the point
    int* surface = nullptr;
    int* node = nullptr;
    float* px = nullptr;
    float* py = nullptr;
    float* pz = nullptr;
    ZFORMCOORD* coords = nullptr;

    int ni = 0, nj = 0, nk = 0;
    int npoints = 0;
    int lastNodes = 0;
};

#endif  // ZELLOID_FORM_H
