// handle_copies_test.cpp - copies of every handle class: a handle passed by
// value, a copy and an assigned handle share the owner's implementation, and
// destroying them lets go of it without freeing it; the owner then still
// reaches its implementation and frees it once (the ASan build checks that
// nothing is freed twice, read after freeing or leaked).
#include <gtest/gtest.h>

#include <memory>

#include "camera/zcamera.h"
#include "gel/zobject.h"
#include "groups/zgroup.h"
#include "handles/camera_access.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

namespace {

// Each kind of handle: how to make an owner, and a value to write through one
// handle and read back through another, so that a freed implementation shows.

struct GelObjectKind {
    using Handle = CZLGelObject;
    static std::unique_ptr<Handle> make() { return std::make_unique<Handle>(0, 4, 1, 30, 0, 100); }
    static void mark(Handle& h, int v) { h.setUserData(static_cast<unsigned long>(v)); }
    static int read(Handle& h) { return static_cast<int>(h.getUserData()); }
};

/// A gel wrapped by the library (the form's createGel) owns like a constructed one.
struct FormMadeGelKind {
    using Handle = CZLGelObject;
    static std::unique_ptr<Handle> make() {
        ZCUBE cube{2, 2, 2, 1.0f, 1.0f, 1.0f, 1.0f};
        CZLGelForm form(&cube);
        form.fill();
        return std::unique_ptr<Handle>(form.createGel(1, 30, 0, 0, nullptr));
    }
    static void mark(Handle& h, int v) { h.setUserData(static_cast<unsigned long>(v)); }
    static int read(Handle& h) { return static_cast<int>(h.getUserData()); }
};

/// The form is read back by building a gel of the cells filled through the
/// handle: v cells in a row along i give 4 (v + 1) nodes.
struct GelFormKind {
    using Handle = CZLGelForm;
    static ZCUBE cube;
    static std::unique_ptr<Handle> make() {
        cube = ZCUBE{5, 2, 2, 1.0f, 1.0f, 1.0f, 1.0f};
        return std::make_unique<Handle>(&cube);
    }
    static void mark(Handle& h, int v) {
        h.empty();
        for (int i = 1; i <= v; ++i) h.fillElement(i, 1, 1);
    }
    static int read(Handle& h) {
        std::unique_ptr<CZLGelObject> gel(h.createGel(1, 30, 0, 0, nullptr));
        return gel != nullptr ? gel->getNPts() / 4 - 1 : -1;
    }
};
ZCUBE GelFormKind::cube{};

/// A group with one gel (number 1); the value is that gel's word. A copy
/// that destroyed the group would destroy the gel and its handle as well.
struct GelGroupKind {
    using Handle = CZLGelGroup;
    static std::unique_ptr<Handle> make() {
        auto group = std::make_unique<Handle>();
        group->addToZList(FormMadeGelKind::make().release());
        return group;
    }
    static void mark(Handle& h, int v) { h.setUserData(1, static_cast<unsigned long>(v)); }
    static int read(Handle& h) { return static_cast<int>(h.getUserData(1)); }
};

/// A new camera does not orbit: setViewHeight sets the position's height.
struct CameraKind {
    using Handle = CZLCamera;
    static std::unique_ptr<Handle> make() { return std::make_unique<Handle>(); }
    static void mark(Handle& h, int v) { h.setViewHeight(static_cast<float>(v)); }
    static int read(Handle& h) { return static_cast<int>(ZCameraAccess::get(&h)->position.y); }
};

struct GeoObjectKind {
    using Handle = CZLGeoObject;
    static std::unique_ptr<Handle> make() { return std::make_unique<Handle>(); }
    static void mark(Handle& h, int v) { h.setUserData(static_cast<unsigned long>(v)); }
    static int read(Handle& h) { return static_cast<int>(h.getUserData()); }
};

template <class Kind>
class HandleCopies : public testing::Test {};

using Kinds = testing::Types<GelObjectKind, FormMadeGelKind, GelFormKind, GelGroupKind, CameraKind, GeoObjectKind>;
TYPED_TEST_SUITE(HandleCopies, Kinds);

/// Takes the handle by value: the copy is destroyed on return.
template <class Kind>
int ReadThroughCopy(typename Kind::Handle copy, int v) {
    Kind::mark(copy, v);
    return Kind::read(copy);
}

TYPED_TEST(HandleCopies, AreOnePointerWide) {
    EXPECT_EQ(sizeof(typename TypeParam::Handle), sizeof(void*));
}

TYPED_TEST(HandleCopies, PassingByValueLeavesTheOwnersImplementation) {
    auto owner = TypeParam::make();
    ASSERT_NE(owner, nullptr);
    for (int v : {2, 3}) {
        EXPECT_EQ(ReadThroughCopy<TypeParam>(*owner, v), v);
        EXPECT_EQ(TypeParam::read(*owner), v);
    }
    TypeParam::mark(*owner, 1);
    EXPECT_EQ(TypeParam::read(*owner), 1);
}

TYPED_TEST(HandleCopies, CopiesAndAssignedHandlesDestroyedBeforeTheOwnerFreeNothing) {
    using Handle = typename TypeParam::Handle;
    auto owner = TypeParam::make();
    auto other = TypeParam::make();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);
    TypeParam::mark(*owner, 1);
    TypeParam::mark(*other, 2);

    auto copy = std::make_unique<Handle>(*owner);
    // A copy of the other owner, then assigned this owner's implementation.
    auto assigned = std::make_unique<Handle>(*other);
    EXPECT_EQ(&(*assigned = *owner), assigned.get());
    EXPECT_EQ(TypeParam::read(*assigned), 1);
    TypeParam::mark(*copy, 3);
    EXPECT_EQ(TypeParam::read(*owner), 3);
    EXPECT_EQ(TypeParam::read(*assigned), 3);
    EXPECT_EQ(TypeParam::read(*other), 2);

    copy.reset();
    assigned.reset();
    EXPECT_EQ(TypeParam::read(*owner), 3);
    EXPECT_EQ(TypeParam::read(*other), 2);
    TypeParam::mark(*owner, 4);
    EXPECT_EQ(TypeParam::read(*owner), 4);
    // The owners free their implementations as they go out of scope.
}

TEST(HandleOwnership, TheImplementationKeepsNamingItsOwner) {
    CZLGelObject owner(0, 4, 1, 30, 0, 100);
    ZObject* gel = ZGelObjectAccess::get(&owner);
    {
        CZLGelObject copy(owner);
        CZLGelObject assigned;
        assigned = copy;
        EXPECT_EQ(ZGelObjectAccess::get(&assigned), gel);
    }
    EXPECT_EQ(gel->owner, &owner);
    EXPECT_EQ(owner.getNPts(), 4);
}

/// Every handle watches the gel it points at and no other: the groups ask a
/// gel whether its owner still points at it by that watch.
TEST(HandleOwnership, AHandleWatchesTheGelItPointsAtOnly) {
    CZLGelObject owner(0, 4, 1, 30, 0, 100);
    CZLGelObject second(0, 4, 2, 30, 0, 100);
    ZObject* gel = ZGelObjectAccess::get(&owner);
    ZObject* other = ZGelObjectAccess::get(&second);
    EXPECT_TRUE(gel->isWatchedBy(&owner));
    EXPECT_FALSE(gel->isWatchedBy(&second));
    {
        CZLGelObject copy(owner);
        EXPECT_TRUE(gel->isWatchedBy(&copy));
        const CZLGelObject& same = copy;
        copy = same;
        EXPECT_TRUE(gel->isWatchedBy(&copy));
        copy = second;
        EXPECT_FALSE(gel->isWatchedBy(&copy));
        EXPECT_TRUE(other->isWatchedBy(&copy));
        copy = CZLGelObject();
        EXPECT_FALSE(other->isWatchedBy(&copy));
        copy = owner;
        EXPECT_TRUE(gel->isWatchedBy(&copy));
    }
    // The copy's destructor dropped its watch: the owners' watches stay.
    EXPECT_TRUE(gel->isWatchedBy(&owner));
    EXPECT_TRUE(other->isWatchedBy(&second));
    ZGelObjectAccess::set(&owner, other);
    EXPECT_FALSE(gel->isWatchedBy(&owner));
    EXPECT_TRUE(other->isWatchedBy(&owner));
    ZGelObjectAccess::set(&owner, gel);
    EXPECT_TRUE(gel->isWatchedBy(&owner));
    EXPECT_FALSE(other->isWatchedBy(&owner));
}

/// A gel destroyed without its handles leaves them pointing at no gel: they
/// answer as handles without gel and are destroyed without touching it.
TEST(HandleOwnership, HandlesLetGoOfAGelDestroyedElsewhere) {
    struct Case {
        const char* what;
        bool listed;  // destroyed by the group that lists it, gels only
    };
    const Case cases[] = {{"deleted directly", false}, {"destroyed by its group", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* owner = new CZLGelObject(0, 4, 3, 30, 0, 100);
        auto* copy = new CZLGelObject(*owner);
        ZObject* gel = ZGelObjectAccess::get(owner);
        ZGroup group;
        if (c.listed) {
            group.addToZList(gel);
            group.destroyGels(-1);
        } else {
            delete gel;
        }
        EXPECT_EQ(ZGelObjectAccess::get(owner), nullptr);
        EXPECT_EQ(ZGelObjectAccess::get(copy), nullptr);
        EXPECT_EQ(owner->getNPts(), 0);
        EXPECT_EQ(copy->getGeln(), 0);
        delete copy;
        delete owner;
    }
}

/// The handles the library makes or re-points own their gels: copies of them
/// go first, then the group destroys the gels with those handles.
TEST(HandleOwnership, LibraryMadeAndRepointedHandlesOwnTheirGels) {
    ZCUBE cube{3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    CZLGelGroup group;
    CZLGelObject* made = form.createGel(1, 30, 0, 0, nullptr);
    ASSERT_NE(made, nullptr);
    made->makePhysical(0);
    group.addToZList(made);
    ASSERT_EQ(group.getZObject(1), made);

    EXPECT_EQ(ReadThroughCopy<GelObjectKind>(*made, 8), 8);
    // Fills the cell beside a surface face: the new gel of 31 nodes replaces
    // the old one in the group, and the handle is re-pointed to it.
    ASSERT_EQ(form.editTopology(&group, made, nullptr, 1, 1), made);
    EXPECT_EQ(made->getNPts(), 31);
    EXPECT_EQ(ZGelObjectAccess::get(made)->owner, made);
    EXPECT_EQ(group.getZObject(1), made);
    EXPECT_EQ(ReadThroughCopy<GelObjectKind>(*group.getZObject(1), 9), 9);
    EXPECT_EQ(made->getUserData(), 9ul);
    EXPECT_EQ(group.getNumGels(), 1);
}

}  // namespace
