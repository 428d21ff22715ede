// CZLGelForm: forwarding to the form, sharing by copy and assignment, the
// handle it wraps a new gel in, and a handle without form.
#include <gtest/gtest.h>

#include <memory>

#include "form/form.h"
#include "gel/zobject.h"
#include "handles/gel_object_access.h"
#include "states/state_sets.h"
#include "zelloid.h"

namespace {

// Copies of a handle share one form rather than owning their own, as the copy test below shows.
static_assert(sizeof(CZLGelForm) == sizeof(void*), "a handle is one pointer");

TEST(GelFormHandle, WithoutFormEveryMethodDoesNothing) {
    CZLGelForm h;
    h.reCreate();
    h.fill();
    h.empty();
    h.fillElement(1, 1, 1);
    h.emptyElement(1, 1, 1);
    h.fillCube(1, 1, 1, 3, 3, 3);
    EXPECT_EQ(h.autoFill(), 0);
    // Nonzero fields make it visible that neither tie call writes anything without a form.
    ZMVECTOR mv{1, 2, 3.0f, 4.0f, 5.0f};
    h.createMAssoc(0.0f, 0.0f, 0.0f, &mv);
    h.castMAssoc(9, &mv);
    EXPECT_EQ(mv.geln, 1);
    EXPECT_EQ(mv.element, 2);
    EXPECT_EQ(mv.u, 3.0f);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    EXPECT_EQ(h.createGel(1, 30, 0, 10, &matter), nullptr);
    CZLGelObject none;
    h.reCreateObject(&none);
    h.reCreateObject(nullptr);
}

TEST(GelFormHandle, CreateGelWrapsTheGelInANewHandleItOwns) {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::unique_ptr<CZLGelObject> gel(form.createGel(5, 30, 0, 100, &matter));
    ASSERT_NE(gel, nullptr);
    ZObject* obj = ZGelObjectAccess::get(gel.get());
    ASSERT_NE(obj, nullptr);
    // The gel points back to the handle wrapping it. The unique_ptr deletes that handle, and the
    // gel is in no list and has no solver yet.
    EXPECT_EQ(obj->owner, gel.get());
    EXPECT_EQ(obj->npts, 125);
    EXPECT_EQ(obj->geln, 5);
    EXPECT_EQ(obj->solver, nullptr);
    EXPECT_EQ(obj->next, nullptr);
    EXPECT_EQ(gel->getNPts(), 125);
    EXPECT_EQ(gel->getNumFaces(), 96);
}

TEST(GelFormHandle, CopiesAndAssignmentsShareOneForm) {
    ZCUBE cube{3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm a(&cube);
    // Declared after a, the copies go first and let go of the form.
    CZLGelForm copy(a);
    CZLGelForm assigned;
    EXPECT_EQ(&(assigned = a), &assigned);
    // Cells (1, 1, 1) and (2, 2, 2), filled through the two copies, both reach a's form. Two cubes
    // of 8 points sharing one corner give 8 + 8 - 1 = 15.
    copy.fillElement(1, 1, 1);
    assigned.fillElement(2, 2, 2);
    std::unique_ptr<CZLGelObject> gel(a.createGel(1, 30, 0, 10, nullptr));
    ASSERT_NE(gel, nullptr);
    EXPECT_EQ(gel->getNPts(), 15);  // two cells sharing one corner
}

TEST(GelFormHandle, AssociationRoundTripAndReCreateObjectThroughHandles) {
    ZCUBE cube{5, 5, 5, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    form.createMAssoc(-1.0f, -1.0f, -1.0f, &mv);  // lattice point (2, 2, 2)
    std::unique_ptr<CZLGelObject> gel(form.createGel(8, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->getNPts(), 8);
    // Completed against gel 8, the tie lands in element 1 with u, v and w all 0.
    form.castMAssoc(8, &mv);
    EXPECT_EQ(mv.geln, 8);
    EXPECT_EQ(mv.element, 1);
    EXPECT_EQ(mv.u, 0.0f);
    EXPECT_EQ(mv.v, 0.0f);
    EXPECT_EQ(mv.w, 0.0f);

    CZLGelForm other(&cube);
    // A second form on the same cube, rebuilt from the gel, builds a gel of the same 8 points.
    other.reCreateObject(gel.get());
    std::unique_ptr<CZLGelObject> again(other.createGel(9, 30, 0, 10, nullptr));
    EXPECT_EQ(again->getNPts(), 8);
    EXPECT_EQ(other.autoFill(), 0);
}

}  // namespace
