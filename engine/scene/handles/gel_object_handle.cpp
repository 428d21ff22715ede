// gel_object_handle.cpp - CZLGelObject, the host's handle of a gel. Every
// method forwards to the gel object; a handle without gel does nothing and
// returns 0 or null.
#include <memory>

#include "gel/zobject.h"
#include "handles/camera_access.h"
#include "handles/gel_object_access.h"
#include "screen/gel_screen.h"
#include "zelloid.h"

// Every change of the gel pointer goes through ZGelObjectAccess::set, which
// moves the handle's watch from its former gel to the new one.

void ZGelObjectAccess::gelDestroyed(void* handle, ZObject* gel) {
    // The void pointer is the handle that set() registered as watcher, so casting it back holds
    // only for watches added through ZGelObjectAccess.
    CZLGelObject* h = static_cast<CZLGelObject*>(handle);
    // Clearing only when the handle still points at this gel leaves a handle that has moved
    // elsewhere untouched; afterwards every method of the handle takes its no-gel path.
    if (h->m_pObject == gel) h->m_pObject = nullptr;
}

namespace {

/// Makes h the owner of a gel it made; the watch is made room for first, so
/// that a std::bad_alloc frees the gel instead of leaving it without owner.
void adopt(CZLGelObject* h, ZObject* made) {
    // The unique_ptr owns the new gel until attach takes it; if reserveWatchers throws, the gel is
    // freed here and, since adopt runs inside a constructor, that handle's construction fails with
    // it.
    std::unique_ptr<ZObject> gel(made);
    gel->reserveWatchers(1);
    // release hands the gel over: attach points h at it, adds h's watch and sets the gel's owner
    // to h, so the destructor later frees it.
    ZGelObjectAccess::attach(h, gel.release());
}

}  // namespace

// The handle made this gel, so it becomes the owner and deletes it when destroyed; copies of this
// handle only watch it.
CZLGelObject::CZLGelObject(int states, int npts, int geln, int fps, int first, int last) : m_pObject(nullptr) {
    adopt(this, new ZObject(states, npts, geln, fps, first, last));
}

CZLGelObject::CZLGelObject(FILE* f) : m_pObject(nullptr) { adopt(this, new ZObject(f)); }

// A default handle has no gel: every query returns 0 or 0.0f or leaves its output untouched until
// set() points it at one.
CZLGelObject::CZLGelObject() : m_pObject(nullptr) {}

// The copy watches the same gel but never becomes its owner, since set() leaves the owner field
// alone; when the owner frees the gel, the watch clears this copy's pointer.
CZLGelObject::CZLGelObject(const CZLGelObject& other) : m_pObject(nullptr) {
    ZGelObjectAccess::set(this, other.m_pObject);
}

CZLGelObject::~CZLGelObject() {
    // Only the gel's owner frees it: a copy or an assigned handle lets go.
    ZObject* gel = m_pObject;
    // The pointer is saved before set() clears it, and the watch is dropped before delete, so the
    // gel's destruction does not call gelDestroyed back on this dying handle.
    ZGelObjectAccess::set(this, nullptr);
    if (gel != nullptr && gel->owner == this) delete gel;
}

// Assignment moves only the watch: no gel's owner field changes, and assigning a handle to itself
// or to one with the same gel returns early inside set().
CZLGelObject& CZLGelObject::operator=(const CZLGelObject& other) {
    ZGelObjectAccess::set(this, other.m_pObject);
    return *this;
}

// Both a gel and the gel's own validity are required; any nonzero answer from the gel is folded to
// 1.
int CZLGelObject::isValid() { return (m_pObject != nullptr && m_pObject->isValid()) ? 1 : 0; }

// Without a gel nothing is written to f and no error is reported, so the file simply lacks this
// gel's data.
void CZLGelObject::write(FILE* f) {
    if (m_pObject) m_pObject->write(f);
}

void CZLGelObject::setName(char* s) {
    if (m_pObject) m_pObject->setName(s);
}

// out is not touched without a gel, so a caller that reads the buffer regardless should clear it
// first.
void CZLGelObject::getName(char* out) {
    if (m_pObject) m_pObject->getName(out);
}

void CZLGelObject::setUserData(unsigned long d) {
    if (m_pObject) m_pObject->setUserData(d);
}

// 0 is also the answer without a gel, so it cannot be told apart from stored user data of 0.
unsigned long CZLGelObject::getUserData() { return m_pObject ? m_pObject->getUserData() : 0; }

void CZLGelObject::setGeln(int n) {
    if (m_pObject) m_pObject->setGeln(n);
}

int CZLGelObject::getGeln() { return m_pObject ? m_pObject->getGeln() : 0; }
int CZLGelObject::isInGel(int s) { return m_pObject ? m_pObject->isInGel(s) : 0; }
int CZLGelObject::getNPts() { return m_pObject ? m_pObject->getNPts() : 0; }
int CZLGelObject::isFlat() { return m_pObject ? m_pObject->isFlat() : 0; }
float CZLGelObject::getMetric() { return m_pObject ? m_pObject->getMetric() : 0.0f; }

void CZLGelObject::getCubeStruct(ZCUBE* cube) {
    if (m_pObject) m_pObject->getCubeStruct(cube);
}

int CZLGelObject::getNumFaces() { return m_pObject ? m_pObject->getNumFaces() : 0; }

// face and edge outputs stay as passed when there is no gel; the index f or e goes to the gel
// unchecked.
void CZLGelObject::getFace(int f, ZFACE4* out) {
    if (m_pObject) m_pObject->getFace(f, out);
}

void CZLGelObject::getEdge(int e, ZLINE2* out) {
    if (m_pObject) m_pObject->getEdge(e, out);
}

void CZLGelObject::editGroup(int g, int op) {
    if (m_pObject) m_pObject->editGroup(g, op);
}

void CZLGelObject::clearGroups() {
    if (m_pObject) m_pObject->clearGroups();
}

int CZLGelObject::isInGroup(int g) { return m_pObject ? m_pObject->isInGroup(g) : 0; }

void CZLGelObject::editPart(int p, int kinds, int e, int op) {
    if (m_pObject) m_pObject->editPart(p, kinds, e, op);
}

int CZLGelObject::isInPart(int p, int kinds, int e) { return m_pObject ? m_pObject->isInPart(p, kinds, e) : 0; }
// Without a gel both return 0 on every call, so a loop stepping through parts with these needs its
// own stop condition.
int CZLGelObject::nextPart(int p, int kinds) { return m_pObject ? m_pObject->nextPart(p, kinds) : 0; }
int CZLGelObject::prevPart(int p, int kinds) { return m_pObject ? m_pObject->prevPart(p, kinds) : 0; }

int CZLGelObject::isLive(int f) { return m_pObject ? m_pObject->isLive(f) : 0; }

void CZLGelObject::setFirstFrame(int f) {
    if (m_pObject) m_pObject->setFirstFrame(f);
}

void CZLGelObject::setLastFrame(int f) {
    if (m_pObject) m_pObject->setLastFrame(f);
}

void CZLGelObject::setInitialFrame(int f) {
    if (m_pObject) m_pObject->setInitialFrame(f);
}

void CZLGelObject::setInitialStatus(int s) {
    if (m_pObject) m_pObject->setInitialStatus(s);
}

int CZLGelObject::getFirstFrame() { return m_pObject ? m_pObject->getFirstFrame() : 0; }
int CZLGelObject::getLastFrame() { return m_pObject ? m_pObject->getLastFrame() : 0; }
int CZLGelObject::getInitialFrame() { return m_pObject ? m_pObject->getInitialFrame() : 0; }
int CZLGelObject::getInitialStatus() { return m_pObject ? m_pObject->getInitialStatus() : 0; }
// The frame and time getters report 0 or 0.0f without a gel, the same values as a gel at frame 0
// or time 0.
int CZLGelObject::getCurrentFrame() { return m_pObject ? m_pObject->getCurrentFrame() : 0; }
float CZLGelObject::getCurrentFrameF() { return m_pObject ? m_pObject->getCurrentFrameF() : 0.0f; }
float CZLGelObject::getCurrentTime() { return m_pObject ? m_pObject->getCurrentTime() : 0.0f; }
float CZLGelObject::getCurrentTimeInterval() { return m_pObject ? m_pObject->getCurrentTimeInterval() : 0.0f; }
int CZLGelObject::isCurrentFrame(float f) { return m_pObject ? m_pObject->isCurrentFrame(f) : 0; }
int CZLGelObject::isCurrentTime(float t) { return m_pObject ? m_pObject->isCurrentTime(t) : 0; }

// sub and count are left unchanged without a gel.
void CZLGelObject::getCurrentSubFrame(int* sub, int* count) {
    if (m_pObject) m_pObject->getCurrentSubFrame(sub, count);
}

int CZLGelObject::isInTimeRange(float t0, float t1) { return m_pObject ? m_pObject->isInTimeRange(t0, t1) : 0; }
int CZLGelObject::isInFrameRange(float f0, float f1) { return m_pObject ? m_pObject->isInFrameRange(f0, f1) : 0; }

// --- Body operations ---
// Each calls the gel object's virtual operation, so that its own answers and
// its solver's apply.

void CZLGelObject::getPosElt(int e, int state, int axes, ZVECTOR* out) {
    // out is filled only by the gel; without one it keeps the caller's contents, as for every
    // getter in this section.
    if (m_pObject) m_pObject->getPosElt(e, state, axes, out);
}

void CZLGelObject::setPosElt(int e, int state, int axes, ZVECTOR* pos) {
    if (m_pObject) m_pObject->setPosElt(e, state, axes, pos);
}

void CZLGelObject::getPos(int p, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->getPos(p, state, axes, out, origin, frame);
}

void CZLGelObject::setPos(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->setPos(p, state, axes, pos, origin, frame);
}

// Unlike CZLGelGroup::setPosO, which forwards to the group's setPos, this handle calls the gel's
// own setPosO.
void CZLGelObject::setPosO(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->setPosO(p, state, axes, pos, origin, frame);
}

void CZLGelObject::getVel(int p, int state, int axes, ZVECTOR* out) {
    if (m_pObject) m_pObject->getVel(p, state, axes, out);
}

void CZLGelObject::setVel(int p, int state, int axes, ZVECTOR* vel) {
    if (m_pObject) m_pObject->setVel(p, state, axes, vel);
}

void CZLGelObject::setVelU(int p, int state, int axes, ZVECTOR* vel) {
    if (m_pObject) m_pObject->setVelU(p, state, axes, vel);
}

void CZLGelObject::getAngVel(int p, int state, int axes, ZVECTOR* out) {
    if (m_pObject) m_pObject->getAngVel(p, state, axes, out);
}

void CZLGelObject::setAngVel(int p, int state, int axes, ZVECTOR* w) {
    if (m_pObject) m_pObject->setAngVel(p, state, axes, w);
}

void CZLGelObject::getMatterElt(int e, int state, int mask, ZMATTER* out) {
    if (m_pObject) m_pObject->getMatterElt(e, state, mask, out);
}

void CZLGelObject::setMatterElt(int e, int state, int mask, ZMATTER* matter) {
    if (m_pObject) m_pObject->setMatterElt(e, state, mask, matter);
}

void CZLGelObject::getMatter(int p, int state, int mask, ZMATTER* out) {
    if (m_pObject) m_pObject->getMatter(p, state, mask, out);
}

void CZLGelObject::setMatter(int p, int state, int mask, ZMATTER* matter) {
    if (m_pObject) m_pObject->setMatter(p, state, mask, matter);
}

void CZLGelObject::optimizeFR(int p, int state) {
    if (m_pObject) m_pObject->optimizeFR(p, state);
}

void CZLGelObject::absScMatter(int p, int state, int mode) {
    if (m_pObject) m_pObject->absScMatter(p, state, mode);
}

// box is written only by the gel for part p in the given state; without a gel it keeps its prior
// contents.
void CZLGelObject::getBoundsPart(int p, int state, ZWALLS* box) {
    if (m_pObject) m_pObject->getBoundsPart(p, state, box);
}

// --- Solver, frame stepping and rigid edits ---

void CZLGelObject::makePhysical(int s) {
    if (m_pObject) m_pObject->makePhysical(s);
}

void CZLGelObject::makeNonPhysical() {
    if (m_pObject) m_pObject->makeNonPhysical();
}

void CZLGelObject::initialise(int s) {
    if (m_pObject) m_pObject->initialise(s);
}

void CZLGelObject::setState(int s) {
    if (m_pObject) m_pObject->setState(s);
}

// editLoopMode returns 0 without a gel, so a 0 result does not show whether a gel took the new
// mode.
int CZLGelObject::editLoopMode(int len, int mode) { return m_pObject ? m_pObject->editLoopMode(len, mode) : 0; }
int CZLGelObject::getLoopMode() { return m_pObject ? m_pObject->getLoopMode() : 0; }

void CZLGelObject::touch(int f) {
    if (m_pObject) m_pObject->touch(f);
}

// The callback goes to the gel unchanged; the handle never calls it itself.
void CZLGelObject::animate(int (*cb)(CZLGelObject*, int, unsigned long)) {
    if (m_pObject) m_pObject->animate(cb);
}

// cb and cb2 are both passed through; without a gel frame f is not evaluated and neither callback
// runs from this call.
void CZLGelObject::evaluate(int f, int (*cb)(CZLGelObject*, int, unsigned long),
                            void (*cb2)(CZLGelObject*, int, unsigned long)) {
    if (m_pObject) m_pObject->evaluate(f, cb, cb2);
}

void CZLGelObject::setMetric(float m) {
    if (m_pObject) m_pObject->setMetric(m);
}

void CZLGelObject::putOnFloor(float y0) {
    if (m_pObject) m_pObject->putOnFloor(y0);
}

void CZLGelObject::translate(int s, ZVECTOR* v) {
    if (m_pObject) m_pObject->translate(s, v);
}

void CZLGelObject::rotate(int s, ZVECTOR* c, ZMATRIX* M) {
    if (m_pObject) m_pObject->rotate(s, c, M);
}

void CZLGelObject::rotateRDS(int s, ZVECTOR* c, ZMATRIX* M) {
    if (m_pObject) m_pObject->rotateRDS(s, c, M);
}

// --- Snapshots and position recording ---

int CZLGelObject::setDState(int f) { return m_pObject ? m_pObject->setDState(f) : 0; }
// These snapshot queries answer 0 without a gel, so 0 from prevDStateFrame or nextDStateFrame may
// mean either no gel or frame 0.
int CZLGelObject::isDState(int f) { return m_pObject ? m_pObject->isDState(f) : 0; }
int CZLGelObject::prevDStateFrame(int f) { return m_pObject ? m_pObject->prevDStateFrame(f) : 0; }
int CZLGelObject::nextDStateFrame(int f) { return m_pObject ? m_pObject->nextDStateFrame(f) : 0; }

void CZLGelObject::destroyDState(int f) {
    if (m_pObject) m_pObject->destroyDState(f);
}

void CZLGelObject::destroyDStates(int f) {
    if (m_pObject) m_pObject->destroyDStates(f);
}

int CZLGelObject::getNumDStates() { return m_pObject ? m_pObject->getNumDStates() : 0; }
int CZLGelObject::stepDSFrame(int f, int dir) { return m_pObject ? m_pObject->stepDSFrame(f, dir) : 0; }
int CZLGelObject::frameToDStateN(int f) { return m_pObject ? m_pObject->frameToDStateN(f) : 0; }
// Without a gel the result is 0, not def; def reaches only the gel.
int CZLGelObject::dStateNToFrame(int n, int def) { return m_pObject ? m_pObject->dStateNToFrame(n, def) : 0; }
int CZLGelObject::editRecMode(int mode) { return m_pObject ? m_pObject->editRecMode(mode) : 0; }
int CZLGelObject::getRecMode() { return m_pObject ? m_pObject->getRecMode() : 0; }
int CZLGelObject::getR3Length() { return m_pObject ? m_pObject->getR3Length() : 0; }
int CZLGelObject::getR3Frame() { return m_pObject ? m_pObject->getR3Frame() : 0; }

void CZLGelObject::setR3Frame(int f) {
    if (m_pObject) m_pObject->setR3Frame(f);
}

void CZLGelObject::checkR3Rec(int f, int len) {
    if (m_pObject) m_pObject->checkR3Rec(f, len);
}

void CZLGelObject::destroyR3Rec() {
    if (m_pObject) m_pObject->destroyR3Rec();
}

// --- Constraints ---
// Applied by the host inside its sub-frame callback (reference shapes, walls,
// plane and cursor).

void CZLGelObject::setOri(int p, ZMATRIX* M) {
    if (m_pObject) m_pObject->setOri(p, M);
}

void CZLGelObject::sustainOri(int p, ZMATRIX* M) {
    if (m_pObject) m_pObject->sustainOri(p, M);
}

void CZLGelObject::setRig(int p) {
    if (m_pObject) m_pObject->setRig(p);
}

void CZLGelObject::sustainRig(int p) {
    if (m_pObject) m_pObject->sustainRig(p);
}

void CZLGelObject::setLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    if (m_pObject) m_pObject->setLFix(p, v, M);
}

void CZLGelObject::sustainLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    if (m_pObject) m_pObject->sustainLFix(p, v, M);
}

// The 0 returned without a gel is indistinguishable from a 0 result of the gel's own sustainWalls.
int CZLGelObject::sustainWalls(int p, int mask, ZWALLS* walls) {
    return m_pObject ? m_pObject->sustainWalls(p, mask, walls) : 0;
}

// test is passed to the gel as is; the handle never calls it.
int CZLGelObject::sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*)) {
    return m_pObject ? m_pObject->sustainPlane(p, P, N, test) : 0;
}

void CZLGelObject::sustainCursor(ZBUTTONINFO* b) {
    if (m_pObject) m_pObject->sustainCursor(b);
}

// --- Self collision, surface-face octree, collision edges ---

int CZLGelObject::collision(int a, int b, int mode, float thickness, int symmetry) {
    // The handle takes one thickness and no part pair, unlike the group's collision, and passes a,
    // b, mode, thickness and symmetry in that order.
    return m_pObject ? m_pObject->collision(a, b, mode, thickness, symmetry) : 0;
}

// createOTree, updateOTree and destroyOTree forward with no tracking here, so whether a tree
// exists is known only to the gel.
void CZLGelObject::createOTree() {
    if (m_pObject) m_pObject->createOTree();
}

void CZLGelObject::updateOTree() {
    if (m_pObject) m_pObject->updateOTree();
}

void CZLGelObject::destroyOTree() {
    if (m_pObject) m_pObject->destroyOTree();
}

int CZLGelObject::getNumEdges() { return m_pObject ? m_pObject->getNumEdges() : 0; }

// --- Point interpolation ---

void CZLGelObject::preInterpolate() {
    if (m_pObject) m_pObject->preInterpolate();
}

// ---- Screen operations: a null camera handle does nothing ----

void CZLGelObject::editLoopedPart(int part, int kind, int op, ZGWININFO* win, CZLCamera* cam, int x0, int y0,
                                  int x1, int y1) {
    // The camera handle is resolved first; when get yields null the screen call is skipped,
    // leaving win and every output untouched.
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pObject && c) zlscreen::editLoopedPart(m_pObject, part, kind, op, win, c, x0, y0, x1, y1);
}

void CZLGelObject::editDrawPart(int part, int kind, int op) {
    // Drawing-part edits need no camera, so only the gel is checked.
    if (m_pObject) zlscreen::editDrawPart(m_pObject, part, kind, op);
}

void CZLGelObject::iterateV2(int part, int kind, int draw, CZLCamera* cam,
                             void (*cb)(CZLGelObject*, ZVECTOR2*, unsigned long)) {
    ZCamera* c = ZCameraAccess::get(cam);
    // The callback runs only through zlscreen; with no gel or no camera it is never called.
    if (m_pObject && c) zlscreen::iterateV2(m_pObject, part, kind, draw, c, cb);
}

void CZLGelObject::iterateV3(int part, int kind, int draw, void (*cb)(CZLGelObject*, ZVECTOR*, unsigned long)) {
    if (m_pObject) zlscreen::iterateV3(m_pObject, part, kind, draw, cb);
}

void CZLGelObject::iterateL2(CZLCamera* cam, void (*cb)(CZLGelObject*, ZVECTOR2*, ZVECTOR2*, unsigned long)) {
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pObject && c) zlscreen::iterateL2(m_pObject, c, cb);
}

void CZLGelObject::iterateF4(void (*cb)(CZLGelObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long)) {
    if (m_pObject) zlscreen::iterateF4(m_pObject, cb);
}

void CZLGelObject::nearestR2(int part, int x, int y, ZGWININFO* win, CZLCamera* cam, int* node, ZVECTOR* out) {
    ZCamera* c = ZCameraAccess::get(cam);
    // node and out are written only by zlscreen::nearestR2, so with no gel or camera they keep the
    // caller's values; preset them to tell a miss apart.
    if (m_pObject && c) zlscreen::nearestR2(m_pObject, part, x, y, win, c, node, out);
}

void CZLGelObject::nearestR3(int part, int x, int y, int z, int* node, ZVECTOR* out) {
    // nearestR3 takes three coordinates and no camera or window, so only the gel is checked.
    if (m_pObject) zlscreen::nearestR3(m_pObject, part, x, y, z, node, out);
}

void CZLGelObject::nearestF4(int part, int x, int y, int extra, ZGWININFO* win, CZLCamera* cam, int* face,
                             int* dir, ZVECTOR* out) {
    ZCamera* c = ZCameraAccess::get(cam);
    // face, dir and out are written only when both gel and camera exist.
    if (m_pObject && c) zlscreen::nearestF4(m_pObject, part, x, y, extra, win, c, face, dir, out);
}
