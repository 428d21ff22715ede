// zgroup_list.cpp - the gel group's list and selection: adding, removing,
// finding and deleting gels, numbering and iteration of gels and gel groups,
// the per-gel queries of a selection, parts across a selection, placement of
// whole gels and the broadcast of clock fields.
#include <cstring>

#include "base/diagnostics.h"
#include "base/part_mask.h"
#include "groups/zgroup.h"

namespace {

/// Bit of gel group g (-31..-1) in a gel's group mask; 0 outside.
uint32_t groupBit(int g) { return (g >= -31 && g <= -1) ? (uint32_t{1} << -g) : 0u; }

/// The selection rule: the gel numbered sel (sel >= 1), every gel (-1), the
/// members of gel group sel (-31..-2); anything else selects nothing.
bool selects(const ZObject* g, int sel) {
    if (sel >= 1) return g->geln == sel;
    if (sel == -1) return true;
    // Group numbers -2..-31 test bits 2..31 of the gel's group mask; -1 is taken above for every
    // gel, so here group 1's bit is reached only through groupBit itself, as in editGroup and
    // isInGroup.
    if (sel >= -31 && sel <= -2) return (g->groups & groupBit(sel)) != 0;
    return false;
}

/// Longest name a gel keeps, without its terminator.
constexpr size_t kNameChars = 19;

}  // namespace

bool ZGroup::matches(const ZObject* gel, int sel) { return gel != nullptr && selects(gel, sel); }

ZGroup::ZGroup() { clock.init(30, 0, 100); }

// destroyMatching unlinks each gel before deleting it, so its watcher is gone and
// listedGelDestroyed does not call back into a list that is being taken apart.
ZGroup::~ZGroup() { destroyGels(-1); }

// The group is found through the watcher that addToZList registers: its context pointer is the
// group, so a gel with no such watcher is in no group.
ZGroup* ZGroup::groupOf(const ZObject* gel) {
    return gel != nullptr ? static_cast<ZGroup*>(gel->findWatcher(&ZGroup::listedGelDestroyed)) : nullptr;
}

// Runs when a listed gel is destroyed elsewhere; it unlinks the gel so the list keeps no pointer
// to freed memory.
void ZGroup::listedGelDestroyed(void* group, ZObject* gel) { static_cast<ZGroup*>(group)->unlink(gel); }

// Walks the list with a trailing predecessor. Unlinking C from A->B->C sets B->next to null and
// tail to B. It returns false, changing nothing, for a gel not in the list.
bool ZGroup::unlink(ZObject* gel) {
    ZObject* prev = nullptr;
    for (ZObject* g = head; g != nullptr; prev = g, g = g->next) {
        if (g != gel) continue;
        if (prev == nullptr)
            head = g->next;
        else
            prev->next = g->next;
        // For a sole gel prev is null, so tail becomes null together with head.
        if (tail == g) tail = prev;
        g->next = nullptr;
        // Without this, deleting the gel later would call back into this group. The glue tags are
        // keyed by pointer, so a new gel at the same address must not inherit them.
        g->removeWatcher(this, &ZGroup::listedGelDestroyed);
        glueTags.erase(g);
        return true;
    }
    return false;
}

// ---- User data and list ----

void ZGroup::setUserData(int sel, unsigned long d) {
    // The group's own value is set for every sel, but only a gel number passes it on to a gel; -1
    // or a group number leaves the gels' values as they are.
    userData = d;
    if (sel < 1) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->setUserData(d);
}

unsigned long ZGroup::getUserData(int sel) {
    if (sel < 1) return 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) return g->getUserData();
    return 0;
}

void ZGroup::addToZList(ZObject* gel) {
    if (gel == nullptr) return;
    ZGroup* holder = groupOf(gel);
    // Adding a gel twice is a no-op, so the gel is never linked into the list twice.
    if (holder == this) return;
    if (holder != nullptr) {
        // One link per gel: listing it here would cut the other group's list.
        ZDiag("ZGroup::addToZList: gel %d is in another group\n", gel->geln);
        return;
    }
    // The gel's old next pointer would otherwise carry the list on into gels it does not hold.
    gel->next = nullptr;
    if (head == nullptr)
        head = gel;
    else
        tail->next = gel;
    tail = gel;
    gel->addWatcher(this, &ZGroup::listedGelDestroyed);
    // The group's value follows the gel added last.
    userData = gel->getUserData();
}

void ZGroup::removeFromZList(ZObject* gel) {
    if (gel == nullptr || head == nullptr) return;
    unlink(gel);
}

ZObject* ZGroup::getZObject(int geln) {
    if (geln < 1) return nullptr;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (g->geln == geln) return g;
    return nullptr;
}

// The first gel in list order with an equal name; 0 means none, since gel numbers start at 1.
int ZGroup::getGeln(const char* name) {
    if (name == nullptr) return 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (std::strcmp(g->name, name) == 0) return g->geln;
    return 0;
}

int ZGroup::getNumGels() {
    int n = 0;
    for (ZObject* g = head; g != nullptr; g = g->next) ++n;
    return n;
}

// One past the highest number, not the lowest gap: gels 1 and 5 give 6.
int ZGroup::nextFreeGeln() {
    int top = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (g->geln > top) top = g->geln;
    return top + 1;
}

void ZGroup::setName(int geln, const char* name) {
    if (ZObject* g = getZObject(geln)) g->setName(name);
}

void ZGroup::getName(int geln, char* out) {
    if (out == nullptr) return;
    out[0] = '\0';
    ZObject* g = getZObject(geln);
    if (g == nullptr) return;
    // At most kNameChars characters plus the terminator are written, so out needs room for 20
    // chars; it stays empty when there is no such gel.
    size_t n = 0;
    while (n < kNameChars && g->name[n] != '\0') ++n;
    std::memcpy(out, g->name, n);
    out[n] = '\0';
}

// s equal to geln counts as a match. Otherwise s must be a group -1..-31, and unlike selects, -1
// tests bit 1 here: isInGel(4, -3) tests bit 3 of gel 4's mask.
int ZGroup::isInGel(int geln, int s) {
    if (geln == s) return 1;
    if (geln < 1 || s >= 0 || s < -31) return 0;
    ZObject* g = getZObject(geln);
    if (g == nullptr) return 0;
    return (g->groups & (uint32_t{1} << -s)) != 0 ? 1 : 0;
}

// ---- Deleting gels ----

void ZGroup::deleteGel(ZObject* gel, bool withHandles) {
    CZLGelObject* h = gel->owner;
    // A handle watches the gel it points at and no other. An owner that was
    // assigned another gel no longer watches this one: deleting it would
    // delete that other gel.
    if (withHandles && h != nullptr && gel->isWatchedBy(h)) {
        delete h;
        return;
    }
    delete gel;
}

// sel 0 deletes nothing. A gel number matched at the head returns after one deletion; found
// further on, the scan goes on to the end of the list.
void ZGroup::destroyMatching(int sel, bool withHandles) {
    if (sel == 0 || head == nullptr) return;
    while (head != nullptr && selects(head, sel)) {
        ZObject* g = head;
        unlink(g);
        deleteGel(g, withHandles);
        if (sel >= 0) return;
    }
    if (head == nullptr) return;
    // The head does not match: test every later gel, also the one right
    // after a deleted gel (the predecessor stays where it is).
    ZObject* prev = head;
    // prev does not advance after a deletion. For gels 1,2,3 where 2 and 3 match: 2 goes, leaving
    // 1->3, then 3 goes, leaving 1->null, and the loop ends.
    while (prev != nullptr && prev->next != nullptr) {
        ZObject* g = prev->next;
        if (!selects(g, sel)) {
            prev = g;
            continue;
        }
        unlink(g);
        deleteGel(g, withHandles);
    }
}

// destroyGels never deletes owner handles; destroy does, for gels whose handle still watches them.
void ZGroup::destroyGels(int sel) { destroyMatching(sel, false); }

void ZGroup::destroy(int sel) { destroyMatching(sel, true); }

// ---- Per-gel queries ----

int ZGroup::getNPts(int sel) {
    // These queries answer from the first selected gel in list order, or 0 when none is selected.
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) return g->getNPts();
    return 0;
}

int ZGroup::isFlat(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel) && g->isFlat() != 0) return 1;
    return 0;
}

float ZGroup::getMetric(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) return g->getMetric();
    return 0.0f;
}

void ZGroup::setMetric(int sel, float m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->setMetric(m);
}

// The cube is left untouched for a missing gel or a gel without nodes.
void ZGroup::getCubeStruct(int geln, ZCUBE* cube) {
    if (cube == nullptr) return;
    ZObject* g = getZObject(geln);
    if (g == nullptr || g->npts < 1) return;
    g->getCubeStruct(cube);
}

int ZGroup::getNumFaces(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) return g->getNumFaces();
    return 0;
}

int ZGroup::getNumEdges(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) return g->getNumEdges();
    return 0;
}

// Every selected gel writes into the same out, so the last selected gel in list order decides the
// result.
void ZGroup::getFace(int sel, int f, ZFACE4* out) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->getFace(f, out);
}

void ZGroup::getEdge(int sel, int e, ZLINE2* out) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->getEdge(e, out);
}

// ---- Gel groups ----

void ZGroup::editGroup(int sel, int grpn, int op) {
    // Group numbers outside -31..-1 are ignored.
    if (groupBit(grpn) == 0) return;
    // Any op but 1 removes the gel from the group.
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->editGroup(grpn, op == 1 ? 1 : -1);
}

void ZGroup::clearGroups(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->clearGroups();
}

int ZGroup::isInGroup(int sel, int grpn) {
    const uint32_t bit = groupBit(grpn);
    if (bit == 0) return 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel) && (g->groups & bit) != 0) return 1;
    return 0;
}

namespace {

/// The group-number walk over the set bits of u: bits 1..31 upwards
/// (forward) or downwards, answering the set bit after bit -grpn.
int walkGroups(uint32_t u, int grpn, int wrap, bool forward) {
    // Example, forward over bits 2, 5 and 9: grpn -5 meets bit 5 and returns -9. grpn -9 finds no
    // later bit and gives -2 with wrap 1, else 0. grpn 0 is never met and gives -2. A grpn whose
    // bit is unset behaves like the last one.
    int first = 0;
    bool met = false;
    for (int i = 0; i < 31; ++i) {
        const int b = forward ? 1 + i : 31 - i;
        if ((u & (uint32_t{1} << b)) == 0) continue;
        if (met) return -b;
        if (first == 0) first = b;
        if (b == -grpn) met = true;
    }
    if (first == 0) return 0;
    if (grpn == 0 || wrap == 1) return -first;
    return 0;
}

}  // namespace

int ZGroup::nextGrpn(int grpn, int wrap) {
    uint32_t u = 0;
    // The groups in use are the union of all listed gels' masks, whatever the selection.
    for (ZObject* g = head; g != nullptr; g = g->next) u |= g->groups;
    return walkGroups(u, grpn, wrap, true);
}

int ZGroup::prevGrpn(int grpn, int wrap) {
    uint32_t u = 0;
    for (ZObject* g = head; g != nullptr; g = g->next) u |= g->groups;
    return walkGroups(u, grpn, wrap, false);
}

// ---- Gels in list order ----

int ZGroup::nextGeln(int geln, int sel, int wrap) {
    if (head == nullptr || sel == 0) return 0;
    ZObject* first = nullptr;
    bool met = false;
    // met is set after the test, so the gel itself is never returned. For list 3,7,4: nextGeln(7)
    // gives 4, and nextGeln(4) with wrap 1 gives 3. A geln not in the list behaves like the last
    // gel.
    for (ZObject* g = head; g != nullptr; g = g->next) {
        const bool m = selects(g, sel);
        if (met && m) return g->geln;
        if (m && first == nullptr) first = g;
        if (g->geln == geln) met = true;
    }
    if (first == nullptr) return 0;
    if (geln == 0 || wrap == 1) return first->geln;
    return 0;
}

int ZGroup::prevGeln(int geln, int sel, int wrap) {
    if (head == nullptr || sel == 0) return 0;
    ZObject* last = nullptr;
    // For list 3,7,4, prevGeln(7) gives 3. prevGeln(3) finds nothing before 3, so the scan runs
    // on, and with wrap 1 (or geln 0) the last selected gel, 4, is returned.
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (g->geln == geln && last != nullptr) return last->geln;
        if (selects(g, sel)) last = g;
    }
    if (last == nullptr) return 0;
    if (geln == 0 || wrap == 1) return last->geln;
    return 0;
}

int ZGroup::nextGelns(int s, int wrap) {
    // Gels in list order, then gel groups in bit order. s = 0 starts at the first gel. After the
    // last gel, s becomes 0 so nextGrpn gives the lowest group. After the last group, wrap returns
    // to the first gel.
    if (s >= 0) {
        const int r = nextGeln(s, -1, 0);
        if (r != 0) return r;
        s = 0;
    }
    const int r = nextGrpn(s, 0);
    if (r != 0) return r;
    return wrap == 1 ? nextGeln(0, -1, 1) : 0;
}

int ZGroup::prevGelns(int s, int wrap) {
    // The reverse order: from a group to the previous group. Before the first group comes the last
    // gel, since prevGeln(0) gives it. Before the first gel, wrap gives the highest group, the
    // first bit met by the downward walk.
    if (s < 1) {
        const int r = prevGrpn(s, 0);
        if (r != 0) return r;
        s = 0;
    }
    const int r = prevGeln(s, -1, 0);
    if (r != 0) return r;
    return wrap == 1 ? prevGrpn(0, 1) : 0;
}

// ---- Parts ----

void ZGroup::editPart(int geln, int part, int kind, int node, int op) {
    if (geln < 1) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (g->geln == geln) g->editPart(part, kind, node, op);
}

int ZGroup::isInPart(int sel, int part, int kind, int node) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel) && g->isInPart(part, kind, node) != 0) return 1;
    return 0;
}

// kind bit 2 adds motion parts and bit 8 adds collision parts, OR-ed over nodes 1..npts of every
// selected gel; sel 0 gives 0.
uint32_t ZGroup::partMaskUnion(int sel, int kind) {
    uint32_t u = 0;
    if (sel == 0) return 0;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!selects(g, sel)) continue;
        for (int n = 1; n <= g->npts; ++n) {
            if ((kind & 2) != 0 && g->motionMask != nullptr) u |= g->motionMask[n];
            if ((kind & 8) != 0 && g->collisionMask != nullptr) u |= g->collisionMask[n];
        }
    }
    return u;
}

int ZGroup::nextPart(int sel, int part, int kind) {
    const uint32_t u = partMaskUnion(sel, kind);
    // Part 1 is the answer both for a part outside 1..30 and when no higher part is present. With
    // parts 3 and 7: 3 gives 7, and 7 gives 1.
    if (part < 1 || part > 30) return 1;
    for (int p = part + 1; p <= 31; ++p)
        if ((u & ZPartBitInRange(p)) != 0) return p;
    return 1;
}

int ZGroup::prevPart(int sel, int part, int kind) {
    const uint32_t u = partMaskUnion(sel, kind);
    // h is the highest part present, 0 when none. It is the answer for a part outside 2..31 and
    // when no lower part exists. With parts 3 and 7: 7 gives 3, and 3 gives 7.
    int h = 0;
    for (int p = 31; p >= 1 && h == 0; --p)
        if ((u & ZPartBitInRange(p)) != 0) h = p;
    if (part < 2 || part > 31) return h;
    for (int p = part - 1; p >= 1; --p)
        if ((u & ZPartBitInRange(p)) != 0) return p;
    return h;
}

void ZGroup::getBoundsPart(int sel, int part, int state, ZWALLS* box) {
    // Only the current and predicted states are served; for any other state the box is left
    // untouched.
    if (box == nullptr || (state != ZSTATE_CURRENT && state != ZSTATE_PREDICTED)) return;
    // When no selected gel adds bounds, or the part is outside 1..31, the box comes back inverted
    // (min 9e30 and max -9e30). Each gel's box starts inverted too, so a gel that writes nothing
    // cannot widen the result.
    float lo[3] = {9e30f, 9e30f, 9e30f};
    float hi[3] = {-9e30f, -9e30f, -9e30f};
    // The group refuses parts outside 1..31; inside, each gel's own bounds.
    if (ZPartBitInRange(part) != 0)
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (!selects(g, sel)) continue;
            ZWALLS b{};
            b.xmin = b.ymin = b.zmin = 9e30f;
            b.xmax = b.ymax = b.zmax = -9e30f;
            g->getBoundsPart(part, state, &b);
            const float gl[3] = {b.xmin, b.ymin, b.zmin}, gh[3] = {b.xmax, b.ymax, b.zmax};
            for (int a = 0; a < 3; ++a) {
                if (gl[a] < lo[a]) lo[a] = gl[a];
                if (gh[a] > hi[a]) hi[a] = gh[a];
            }
        }
    box->xmin = lo[0];
    box->xmax = hi[0];
    box->ymin = lo[1];
    box->ymax = hi[1];
    box->zmin = lo[2];
    box->zmax = hi[2];
}

// ---- Placement ----

void ZGroup::putOnFloor(int sel, float y) {
    // One lowest y over all selected nodes of all selected gels, and one shift for all of them, so
    // the gels keep their heights relative to each other. When no node is found, the second loop
    // moves nothing.
    float low = 9e30f;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!selects(g, sel) || g->pos == nullptr) continue;
        for (int n = 1; n <= g->npts; ++n)
            if (g->pos[n].y < low) low = g->pos[n].y;
    }
    const float dy = y - low;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!selects(g, sel) || g->pos == nullptr) continue;
        for (int n = 1; n <= g->npts; ++n) g->pos[n].y += dy;
    }
}

void ZGroup::translate(int sel, int state, ZVECTOR* v) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->translate(state, v);
}

void ZGroup::rotate(int sel, int state, ZVECTOR* centre, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->rotate(state, centre, m);
}

void ZGroup::rotateRDS(int sel, int istat, ZVECTOR* centre, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->rotateRDS(istat, centre, m);
}

// ---- Clock fields ----

void ZGroup::copyClockFields(int sel, const ZFrameClock* source, int mask) {
    if (source == nullptr) return;
    // The group's own clock may be the source: copy from a fixed image.
    const ZFrameClock src = *source;
    // The group's own clock takes the masked fields whatever sel is; the gels take them only when
    // selected.
    clock.copyFields(&src, mask);
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (selects(g, sel)) g->copyClockFields(&src, mask);
}
