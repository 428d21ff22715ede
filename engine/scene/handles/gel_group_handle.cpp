// gel_group_handle.cpp - CZLGelGroup, the host's handle of a gel group. Every
// method forwards to the group; a handle without group does nothing and
// returns 0 or null. Gel-object handles are passed as the gels they refer to.
#include <new>

#include "handles/camera_access.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

// The new group records this handle as its owner, and only that handle's destructor destroys the
// group and its gels.
CZLGelGroup::CZLGelGroup() : m_pGroup(new ZGroup()) { m_pGroup->owner = this; }

// The copy shares the group but does not become its owner.
CZLGelGroup::CZLGelGroup(const CZLGelGroup& other) : m_pGroup(other.m_pGroup) {}

CZLGelGroup::~CZLGelGroup() {
    // Only the group's owner destroys it and its gels: a copy or an assigned
    // handle lets go.
    if (m_pGroup != nullptr && m_pGroup->owner == this) {
        // destroy(-1) runs before the delete, so the group's gels are taken down through the group
        // while it still exists; -1 is the selector used for that.
        m_pGroup->destroy(-1);
        delete m_pGroup;
    }
    m_pGroup = nullptr;
}

// Only the pointer is taken over and the group's owner is untouched. This handle frees the group
// only if it was already recorded as its owner.
CZLGelGroup& CZLGelGroup::operator=(const CZLGelGroup& other) {
    m_pGroup = other.m_pGroup;
    return *this;
}

void CZLGelGroup::addToZList(CZLGelObject* gel) {
    // A null gel handle is refused here; otherwise the group receives the gel that the handle
    // refers to.
    if (m_pGroup != nullptr && gel != nullptr) m_pGroup->addToZList(ZGelObjectAccess::get(gel));
}

void CZLGelGroup::removeFromZList(CZLGelObject* gel) {
    if (m_pGroup != nullptr && gel != nullptr) m_pGroup->removeFromZList(ZGelObjectAccess::get(gel));
}

CZLGelObject* CZLGelGroup::getZObject(int geln) {
    // The number is mapped to the gel and then back to the handle recorded as that gel's owner.
    // The result is null when there is no group or no gel with that number.
    ZObject* g = m_pGroup != nullptr ? m_pGroup->getZObject(geln) : nullptr;
    return g != nullptr ? g->owner : nullptr;
}

int CZLGelGroup::checkDStateUnion(CZLGelObject* gel) {
    // In the group, this gel is the one skipped in the comparison: every other gel must have the
    // same slot count as the first gel and the same frame in each slot. With no gels, or no gel
    // beyond slot 0, the answer is 1.
    return m_pGroup != nullptr ? m_pGroup->checkDStateUnion(ZGelObjectAccess::get(gel)) : 0;
}

void CZLGelGroup::animate(int sel, int (*cb)(CZLGelGroup*, int, unsigned long)) {
    // The callback takes this handle type and is given to the group unchanged; the group decides
    // when it runs.
    if (m_pGroup != nullptr) m_pGroup->animate(sel, cb);
}

void CZLGelGroup::evaluate(int sel, int f, int (*cb)(CZLGelGroup*, int, unsigned long),
                           void (*cb2)(CZLGelGroup*, int, unsigned long)) {
    // The frame and both callbacks, the second of which returns nothing, are passed on unchanged.
    if (m_pGroup != nullptr) m_pGroup->evaluate(sel, f, cb, cb2);
}

void CZLGelGroup::setUserData(int sel, unsigned long data) {
    if (m_pGroup != nullptr) m_pGroup->setUserData(sel, data);
}

// With no group this returns 0, which cannot be told apart from stored user data of 0.
unsigned long CZLGelGroup::getUserData(int sel) { return m_pGroup != nullptr ? m_pGroup->getUserData(sel) : 0; }

// A name that matches no gel and a missing group may both give 0.
int CZLGelGroup::getGeln(char* name) { return m_pGroup != nullptr ? m_pGroup->getGeln(name) : 0; }

int CZLGelGroup::gelsExist() { return m_pGroup != nullptr ? m_pGroup->gelsExist() : 0; }

int CZLGelGroup::getNumGels() { return m_pGroup != nullptr ? m_pGroup->getNumGels() : 0; }

int CZLGelGroup::nextFreeGeln() { return m_pGroup != nullptr ? m_pGroup->nextFreeGeln() : 0; }

// This destroys the selected gels through the group; the group and this handle stay.
void CZLGelGroup::destroy(int sel) {
    if (m_pGroup != nullptr) m_pGroup->destroy(sel);
}

void CZLGelGroup::write(FILE* f) {
    if (m_pGroup != nullptr) m_pGroup->write(f);
}

void CZLGelGroup::load(FILE* f) {
    // Nothing else happens unless the group's load, called with true, returns exactly 1.
    if (m_pGroup == nullptr || m_pGroup->load(f, true) != 1) return;
    // Every listed gel is one the file gave: each gets a handle of its own.
    for (ZObject* g = m_pGroup->head; g != nullptr; g = g->next) {
        // With the nothrow allocation, a handle that cannot be made leaves that gel without a
        // handle and the loop goes on. The pointer is not kept here; it is only passed to attach.
        auto* h = new (std::nothrow) CZLGelObject();
        if (h != nullptr) ZGelObjectAccess::attach(h, g);
    }
}

void CZLGelGroup::setName(int geln, char* name) {
    if (m_pGroup != nullptr) m_pGroup->setName(geln, name);
}

void CZLGelGroup::getName(int geln, char* out) {
    // out is written by the group, and with no group it is left as the caller had it.
    if (m_pGroup != nullptr) m_pGroup->getName(geln, out);
}

int CZLGelGroup::isGel(int geln) { return m_pGroup != nullptr ? m_pGroup->isGel(geln) : 0; }

int CZLGelGroup::isInGel(int geln, int sel) { return m_pGroup != nullptr ? m_pGroup->isInGel(geln, sel) : 0; }

int CZLGelGroup::getNPts(int sel) { return m_pGroup != nullptr ? m_pGroup->getNPts(sel) : 0; }

int CZLGelGroup::isFlat(int sel) { return m_pGroup != nullptr ? m_pGroup->isFlat(sel) : 0; }

// With no group this returns 0.0f.
float CZLGelGroup::getMetric(int sel) { return m_pGroup != nullptr ? m_pGroup->getMetric(sel) : 0.0f; }

void CZLGelGroup::setMetric(int sel, float metric) {
    if (m_pGroup != nullptr) m_pGroup->setMetric(sel, metric);
}

void CZLGelGroup::getCubeStruct(int geln, ZCUBE* cube) {
    if (m_pGroup != nullptr) m_pGroup->getCubeStruct(geln, cube);
}

int CZLGelGroup::getNumFaces(int sel) { return m_pGroup != nullptr ? m_pGroup->getNumFaces(sel) : 0; }

int CZLGelGroup::getNumEdges(int sel) { return m_pGroup != nullptr ? m_pGroup->getNumEdges(sel) : 0; }

void CZLGelGroup::getFace(int sel, int f, ZFACE4* face) {
    // face is filled by the group, and with no group it is left untouched.
    if (m_pGroup != nullptr) m_pGroup->getFace(sel, f, face);
}

void CZLGelGroup::getEdge(int sel, int e, ZLINE2* edge) {
    if (m_pGroup != nullptr) m_pGroup->getEdge(sel, e, edge);
}

void CZLGelGroup::editGroup(int sel, int grpn, int op) {
    if (m_pGroup != nullptr) m_pGroup->editGroup(sel, grpn, op);
}

void CZLGelGroup::clearGroups(int sel) {
    if (m_pGroup != nullptr) m_pGroup->clearGroups(sel);
}

int CZLGelGroup::isInGroup(int sel, int grpn) { return m_pGroup != nullptr ? m_pGroup->isInGroup(sel, grpn) : 0; }

// wrap is passed on unchanged; with no group the answer is 0.
int CZLGelGroup::nextGrpn(int grpn, int wrap) { return m_pGroup != nullptr ? m_pGroup->nextGrpn(grpn, wrap) : 0; }

int CZLGelGroup::prevGrpn(int grpn, int wrap) { return m_pGroup != nullptr ? m_pGroup->prevGrpn(grpn, wrap) : 0; }

int CZLGelGroup::firstGeln(int sel) { return m_pGroup != nullptr ? m_pGroup->firstGeln(sel) : 0; }

int CZLGelGroup::lastGeln(int sel) { return m_pGroup != nullptr ? m_pGroup->lastGeln(sel) : 0; }

int CZLGelGroup::nextGeln(int geln, int sel, int wrap) { return m_pGroup != nullptr ? m_pGroup->nextGeln(geln, sel, wrap) : 0; }

int CZLGelGroup::prevGeln(int geln, int sel, int wrap) { return m_pGroup != nullptr ? m_pGroup->prevGeln(geln, sel, wrap) : 0; }

int CZLGelGroup::nextGelns(int s, int wrap) { return m_pGroup != nullptr ? m_pGroup->nextGelns(s, wrap) : 0; }

int CZLGelGroup::prevGelns(int s, int wrap) { return m_pGroup != nullptr ? m_pGroup->prevGelns(s, wrap) : 0; }

void CZLGelGroup::editPart(int geln, int part, int kind, int node, int op) {
    // editPart takes a single gel number rather than a selector, plus the node to edit.
    if (m_pGroup != nullptr) m_pGroup->editPart(geln, part, kind, node, op);
}

int CZLGelGroup::isInPart(int sel, int part, int kind, int node) { return m_pGroup != nullptr ? m_pGroup->isInPart(sel, part, kind, node) : 0; }

int CZLGelGroup::nextPart(int sel, int part, int kind) { return m_pGroup != nullptr ? m_pGroup->nextPart(sel, part, kind) : 0; }

int CZLGelGroup::prevPart(int sel, int part, int kind) { return m_pGroup != nullptr ? m_pGroup->prevPart(sel, part, kind) : 0; }

void CZLGelGroup::getBoundsPart(int sel, int part, int state, ZWALLS* box) {
    if (m_pGroup != nullptr) m_pGroup->getBoundsPart(sel, part, state, box);
}

void CZLGelGroup::putOnFloor(int sel, float y) {
    if (m_pGroup != nullptr) m_pGroup->putOnFloor(sel, y);
}

void CZLGelGroup::translate(int sel, int state, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->translate(sel, state, v);
}

void CZLGelGroup::rotate(int sel, int state, ZVECTOR* centre, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->rotate(sel, state, centre, m);
}

void CZLGelGroup::rotateRDS(int sel, int istat, ZVECTOR* centre, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->rotateRDS(sel, istat, centre, m);
}

void CZLGelGroup::setFirstFrame(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->setFirstFrame(sel, f);
}

int CZLGelGroup::getFirstFrame(int sel) { return m_pGroup != nullptr ? m_pGroup->getFirstFrame(sel) : 0; }

void CZLGelGroup::setLastFrame(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->setLastFrame(sel, f);
}

int CZLGelGroup::getLastFrame(int sel) { return m_pGroup != nullptr ? m_pGroup->getLastFrame(sel) : 0; }

int CZLGelGroup::getCurrentFrame(int sel) { return m_pGroup != nullptr ? m_pGroup->getCurrentFrame(sel) : 0; }

float CZLGelGroup::getCurrentFrameF(int sel) { return m_pGroup != nullptr ? m_pGroup->getCurrentFrameF(sel) : 0.0f; }

float CZLGelGroup::getCurrentTime(int sel) { return m_pGroup != nullptr ? m_pGroup->getCurrentTime(sel) : 0.0f; }

float CZLGelGroup::getCurrentTimeInterval(int sel) { return m_pGroup != nullptr ? m_pGroup->getCurrentTimeInterval(sel) : 0.0f; }

int CZLGelGroup::isCurrentTime(int sel, float t) { return m_pGroup != nullptr ? m_pGroup->isCurrentTime(sel, t) : 0; }

int CZLGelGroup::isCurrentFrame(int sel, float f) { return m_pGroup != nullptr ? m_pGroup->isCurrentFrame(sel, f) : 0; }

void CZLGelGroup::getCurrentSubFrame(int sel, int* sub, int* count) {
    // sub and count are left untouched when there is no group.
    if (m_pGroup != nullptr) m_pGroup->getCurrentSubFrame(sel, sub, count);
}

int CZLGelGroup::isInTimeRange(int sel, float t0, float t1) { return m_pGroup != nullptr ? m_pGroup->isInTimeRange(sel, t0, t1) : 0; }

int CZLGelGroup::isInFrameRange(int sel, float f0, float f1) { return m_pGroup != nullptr ? m_pGroup->isInFrameRange(sel, f0, f1) : 0; }

int CZLGelGroup::isLive(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->isLive(sel, f) : 0; }

void CZLGelGroup::setInitialFrame(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->setInitialFrame(sel, f);
}

int CZLGelGroup::getInitialFrame(int sel) { return m_pGroup != nullptr ? m_pGroup->getInitialFrame(sel) : 0; }

void CZLGelGroup::setInitialStatus(int sel, int s) {
    if (m_pGroup != nullptr) m_pGroup->setInitialStatus(sel, s);
}

int CZLGelGroup::getInitialStatus(int sel) { return m_pGroup != nullptr ? m_pGroup->getInitialStatus(sel) : 0; }

void CZLGelGroup::makePhysical(int sel, int state) {
    if (m_pGroup != nullptr) m_pGroup->makePhysical(sel, state);
}

void CZLGelGroup::makeNonPhysical(int sel) {
    if (m_pGroup != nullptr) m_pGroup->makeNonPhysical(sel);
}

void CZLGelGroup::initialise(int sel, int state) {
    if (m_pGroup != nullptr) m_pGroup->initialise(sel, state);
}

void CZLGelGroup::setState(int sel, int state) {
    if (m_pGroup != nullptr) m_pGroup->setState(sel, state);
}

int CZLGelGroup::editLoopMode(int sel, int length, int mode) { return m_pGroup != nullptr ? m_pGroup->editLoopMode(sel, length, mode) : 0; }

int CZLGelGroup::getLoopMode(int sel) { return m_pGroup != nullptr ? m_pGroup->getLoopMode(sel) : 0; }

void CZLGelGroup::checkSync(int sel) {
    if (m_pGroup != nullptr) m_pGroup->checkSync(sel);
}

int CZLGelGroup::getCurMatFR(int sel) { return m_pGroup != nullptr ? m_pGroup->getCurMatFR(sel) : 0; }

void CZLGelGroup::touch(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->touch(sel, f);
}

// The group answers -1 when no gel matched, and otherwise the result of the last matched gel; a
// missing group gives 0 here.
int CZLGelGroup::setDState(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->setDState(sel, f) : 0; }

// In the group, a negative slot, or one beyond the first gel's slot count, gives 0. A group with
// one gel gives 1 without comparing frames.
int CZLGelGroup::isDStateUnion(int sel, int s) { return m_pGroup != nullptr ? m_pGroup->isDStateUnion(sel, s) : 0; }

// In the group, the answer is 1 when no gel is selected and 0 as soon as one selected gel lacks
// frame f.
int CZLGelGroup::isDState(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->isDState(sel, f) : 0; }

// The group answers 1 only when f is not a full group snapshot but some selected gel has a slot
// carrying f.
int CZLGelGroup::isDStateIncomplete(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->isDStateIncomplete(sel, f) : 0; }

// The group takes the live gel with the earliest slot-0 frame below 10000. It walks that gel's
// slots downward to the first frame at or below f that every selected gel can be restored to, and
// gives 0 when there is none.
int CZLGelGroup::prevDStateFrame(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->prevDStateFrame(sel, f) : 0; }

// The group takes the live gel whose last slot carries the latest frame and walks its slots upward
// to the first group snapshot at or after f. The result is 0 when none is found, which cannot be
// told apart from frame 0.
int CZLGelGroup::nextDStateFrame(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->nextDStateFrame(sel, f) : 0; }

int CZLGelGroup::stepDSFrame(int sel, int f, int dir) { return m_pGroup != nullptr ? m_pGroup->stepDSFrame(sel, f, dir) : 0; }

void CZLGelGroup::destroyDState(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->destroyDState(sel, f);
}

void CZLGelGroup::destroyDStates(int sel, int f) {
    if (m_pGroup != nullptr) m_pGroup->destroyDStates(sel, f);
}

// The largest snapshot count among the selected gels that have a main set; 0 when there are none.
int CZLGelGroup::getNumDStates(int sel) { return m_pGroup != nullptr ? m_pGroup->getNumDStates(sel) : 0; }

// The last selected gel's answer is the one returned, and it is 0 when no gel is selected.
int CZLGelGroup::frameToDStateN(int sel, int f) { return m_pGroup != nullptr ? m_pGroup->frameToDStateN(sel, f) : 0; }

// dflt is passed to each gel, but when no gel is selected the group returns 0, not dflt.
int CZLGelGroup::dStateNToFrame(int sel, int n, int dflt) { return m_pGroup != nullptr ? m_pGroup->dStateNToFrame(sel, n, dflt) : 0; }

void CZLGelGroup::unifyDStates(int geln) {
    // In the group, a number below 1, an unknown gel or the first gel itself does nothing.
    // Otherwise the gel's slots are checked against the others and cleared on a mismatch. They are
    // then restamped from the first gel's frames up to the smaller of the two counts, and each
    // slot is saved by the gel's solver.
    if (m_pGroup != nullptr) m_pGroup->unifyDStates(geln);
}

// The group returns the mode it ends in. A toggle switches between off and recording. A cut moves
// the recording frame to the current frame and turns playing back into recording.
int CZLGelGroup::editRecMode(int sel, int mode) { return m_pGroup != nullptr ? m_pGroup->editRecMode(sel, mode) : 0; }

int CZLGelGroup::getRecMode(int sel) { return m_pGroup != nullptr ? m_pGroup->getRecMode(sel) : 0; }

// Only the first selected gel's length is read.
int CZLGelGroup::getR3Length(int sel) { return m_pGroup != nullptr ? m_pGroup->getR3Length(sel) : 0; }

// The group syncs its recording frame from the gels before reading it from its clock.
int CZLGelGroup::getR3Frame(int sel) { return m_pGroup != nullptr ? m_pGroup->getR3Frame(sel) : 0; }

void CZLGelGroup::setR3Frame(int sel, int f) {
    // Every selected gel, and then the group clock, takes f.
    if (m_pGroup != nullptr) m_pGroup->setR3Frame(sel, f);
}

void CZLGelGroup::checkR3Rec(int sel, int f, int length) {
    if (m_pGroup != nullptr) m_pGroup->checkR3Rec(sel, f, length);
}

void CZLGelGroup::destroyR3Rec(int sel) {
    if (m_pGroup != nullptr) m_pGroup->destroyR3Rec(sel);
}

// ---- Motion, matter, constraints, collision and glue (setPosO is the group's setPos) ----

void CZLGelGroup::getPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->getPosElt(geln, node, state, axes, v);
}

void CZLGelGroup::setPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->setPosElt(geln, node, state, axes, v);
}

void CZLGelGroup::getPos(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pGroup != nullptr) m_pGroup->getPos(sel, part, state, axes, v, origin, frame);
}

void CZLGelGroup::setPos(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pGroup != nullptr) m_pGroup->setPos(sel, part, state, axes, v, origin, frame);
}

void CZLGelGroup::setPosO(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pGroup != nullptr) m_pGroup->setPos(sel, part, state, axes, v, origin, frame);
}

void CZLGelGroup::getVel(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->getVel(sel, part, state, axes, v);
}

void CZLGelGroup::setVel(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->setVel(sel, part, state, axes, v);
}

void CZLGelGroup::setVelU(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->setVelU(sel, part, state, axes, v);
}

void CZLGelGroup::getAngVel(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->getAngVel(sel, part, state, axes, v);
}

void CZLGelGroup::setAngVel(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->setAngVel(sel, part, state, axes, v);
}

void CZLGelGroup::getMatterElt(int sel, int node, int state, int mask, ZMATTER* m) {
    if (m_pGroup != nullptr) m_pGroup->getMatterElt(sel, node, state, mask, m);
}

void CZLGelGroup::setMatterElt(int sel, int node, int state, int mask, ZMATTER* m) {
    if (m_pGroup != nullptr) m_pGroup->setMatterElt(sel, node, state, mask, m);
}

void CZLGelGroup::getMatter(int sel, int part, int state, int mask, ZMATTER* m) {
    if (m_pGroup != nullptr) m_pGroup->getMatter(sel, part, state, mask, m);
}

void CZLGelGroup::setMatter(int sel, int part, int state, int mask, ZMATTER* m) {
    if (m_pGroup != nullptr) m_pGroup->setMatter(sel, part, state, mask, m);
}

void CZLGelGroup::optimizeFR(int sel, int part, int state) {
    if (m_pGroup != nullptr) m_pGroup->optimizeFR(sel, part, state);
}

void CZLGelGroup::absScMatter(int sel, int part, int state, int mode) {
    if (m_pGroup != nullptr) m_pGroup->absScMatter(sel, part, state, mode);
}

void CZLGelGroup::setOri(int sel, int part, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->setOri(sel, part, m);
}

void CZLGelGroup::sustainOri(int sel, int part, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->sustainOri(sel, part, m);
}

void CZLGelGroup::setRig(int sel, int part) {
    if (m_pGroup != nullptr) m_pGroup->setRig(sel, part);
}

void CZLGelGroup::sustainRig(int sel, int part) {
    if (m_pGroup != nullptr) m_pGroup->sustainRig(sel, part);
}

void CZLGelGroup::setLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->setLFix(sel, part, v, m);
}

void CZLGelGroup::sustainLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m) {
    if (m_pGroup != nullptr) m_pGroup->sustainLFix(sel, part, v, m);
}

int CZLGelGroup::sustainWalls(int sel, int part, int walls, ZWALLS* box) {
    // The group's result is returned as it is; with no group it is 0.
    return m_pGroup != nullptr ? m_pGroup->sustainWalls(sel, part, walls, box) : 0;
}

int CZLGelGroup::sustainPlane(int sel, int part, ZVECTOR* point, ZVECTOR* normal, int (*test)(int, ZVECTOR*)) {
    // point, normal and test are all passed to the group unchanged.
    return m_pGroup != nullptr ? m_pGroup->sustainPlane(sel, part, point, normal, test) : 0;
}

void CZLGelGroup::sustainCursor(ZBUTTONINFO* drag) {
    // There is no selector here; only the drag info goes on.
    if (m_pGroup != nullptr) m_pGroup->sustainCursor(drag);
}

void CZLGelGroup::createOTree(int sel) {
    if (m_pGroup != nullptr) m_pGroup->createOTree(sel);
}

void CZLGelGroup::destroyOTree(int sel) {
    if (m_pGroup != nullptr) m_pGroup->destroyOTree(sel);
}

void CZLGelGroup::updateOTree(int sel) {
    if (m_pGroup != nullptr) m_pGroup->updateOTree(sel);
}

void CZLGelGroup::preInterpolate(int sel) {
    if (m_pGroup != nullptr) m_pGroup->preInterpolate(sel);
}

// ---- Drawing parts, iteration and picking: a null camera handle does nothing ----

void CZLGelGroup::setDrawPart(int sel, int part, int kind) {
    // In the group, every gel's draw masks are cleared before the selected ones get the part's
    // bit.
    if (m_pGroup != nullptr) m_pGroup->setDrawPart(sel, part, kind);
}

void CZLGelGroup::editDrawPart(int sel, int part, int kind, int op) {
    if (m_pGroup != nullptr) m_pGroup->editDrawPart(sel, part, kind, op);
}

void CZLGelGroup::editLoopedPart(int sel, int part, int kind, int op, ZGWININFO* win, CZLCamera* cam, int x0,
                                 int y0, int x1, int y1) {
    // win is not checked here; the group itself returns on a null window.
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pGroup != nullptr && c != nullptr) m_pGroup->editLoopedPart(sel, part, kind, op, win, c, x0, y0, x1, y1);
}

void CZLGelGroup::iterateV2(int sel, int part, int kind, int draw, CZLCamera* cam,
                            void (*cb)(CZLGelObject*, ZVECTOR2*, unsigned long)) {
    // A null callback stops the call in the group, after the camera check made here.
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pGroup != nullptr && c != nullptr) m_pGroup->iterateV2(sel, part, kind, draw, c, cb);
}

void CZLGelGroup::iterateV3(int sel, int part, int kind, int draw,
                            void (*cb)(CZLGelObject*, ZVECTOR*, unsigned long)) {
    // No camera is needed, so only a missing group stops the call.
    if (m_pGroup != nullptr) m_pGroup->iterateV3(sel, part, kind, draw, cb);
}

void CZLGelGroup::iterateL2(int sel, CZLCamera* cam, void (*cb)(CZLGelObject*, ZVECTOR2*, ZVECTOR2*, unsigned long)) {
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pGroup != nullptr && c != nullptr) m_pGroup->iterateL2(sel, c, cb);
}

void CZLGelGroup::iterateF4(int sel, void (*cb)(CZLGelObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long)) {
    if (m_pGroup != nullptr) m_pGroup->iterateF4(sel, cb);
}

void CZLGelGroup::nearestR2(int sel, int part, int x, int y, ZGWININFO* win, CZLCamera* cam, int* geln, int* node,
                            ZVECTOR* point) {
    // Because a null camera handle stops the call here, every output keeps the caller's value. The
    // group on its own would write 0 to geln and node.
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pGroup != nullptr && c != nullptr) m_pGroup->nearestR2(sel, part, x, y, win, c, geln, node, point);
}

void CZLGelGroup::nearestR3(int sel, int part, int x, int y, int z, int* geln, int* node, ZVECTOR* point) {
    // There is no window or camera; the pick is compared in three dimensions.
    if (m_pGroup != nullptr) m_pGroup->nearestR3(sel, part, x, y, z, geln, node, point);
}

void CZLGelGroup::nearestF4(int sel, int part, int x, int y, int extra, ZGWININFO* win, CZLCamera* cam, int* geln,
                            int* face, int* dir, ZVECTOR* point) {
    // For a solid gel, the point returned is the world centre of the face, not its window
    // position.
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pGroup != nullptr && c != nullptr)
        m_pGroup->nearestF4(sel, part, x, y, extra, win, c, geln, face, dir, point);
}

int CZLGelGroup::collision(int sel1, int sel2, int part1, int part2, int maskMode, float thick1, float thick2, int symmetry) {
    // The group's result is returned unchanged, and 0 when there is no group.
    return m_pGroup != nullptr ? m_pGroup->collision(sel1, sel2, part1, part2, maskMode, thick1, thick2, symmetry) : 0;
}

void CZLGelGroup::setGlue(int sel1, int sel2, int part1, int part2, int mode, float dist) {
    // Both selectors, both parts, the mode and the distance reach the group unchanged.
    if (m_pGroup != nullptr) m_pGroup->setGlue(sel1, sel2, part1, part2, mode, dist);
}

void CZLGelGroup::sustainGlue(int sel1, int sel2, int part1, int part2) {
    if (m_pGroup != nullptr) m_pGroup->sustainGlue(sel1, sel2, part1, part2);
}
