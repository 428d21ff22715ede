// geo_object_handle.cpp - CZLGeoObject: the exported handle of a geometry
// object. Every method forwards to the object; a handle without object does
// nothing and returns 0 or null.
#include <memory>

#include "geometry/gobject.h"
#include "handles/camera_access.h"
#include "handles/gel_object_access.h"
#include "handles/geo_object_access.h"
#include "zelloid.h"

// Wraps one geometry object behind the exported handle. The constructor creates the object and
// passes it this handle, and the destructor deletes it only when the object's owner field names
// this handle. Assignment copies the object pointer, so several handles can reach one object while
// ownership stays put. Every method checks for an object and forwards to it, returning 0 or null
// when there is none. Gel and camera handles are first turned into their implementations through
// ZGelObjectAccess and ZCameraAccess.
CZLGeoObject::CZLGeoObject() : m_pObject(new GObject(this)) {}

// A handle that only shares another's object leaves it alone here, so the owning handle has to
// outlive every handle it was assigned to.
CZLGeoObject::~CZLGeoObject() {
    // Only the object's owner frees it: a copy or an assigned handle lets go.
    if (m_pObject != nullptr && m_pObject->owner == this) delete m_pObject;
    m_pObject = nullptr;
}

// The owner field is not changed, so deletion stays with the handle it names, whichever handle is
// destroyed first.
CZLGeoObject& CZLGeoObject::operator=(const CZLGeoObject& other) {
    m_pObject = other.m_pObject;
    return *this;
}

// The second argument to createFromFile is always 0 from this overload; the result is the object's
// own return value.
int CZLGeoObject::create(FILE* f) { return m_pObject != nullptr ? m_pObject->createFromFile(f, 0) : 0; }

int CZLGeoObject::create(zlgeoinfo_tag* info, int geon, unsigned long userData) {
    return m_pObject != nullptr ? m_pObject->createFromInfo(info, geon, userData) : 0;
}

// Only the integer identifier reaches the object here; the lookup of the resource's bytes happens
// inside createFromResource.
int CZLGeoObject::create(unsigned int id, int geon, unsigned long userData) {
    return m_pObject != nullptr ? m_pObject->createFromResource(id, geon, userData) : 0;
}

void CZLGeoObject::write(FILE* f) {
    if (m_pObject != nullptr) m_pObject->write(f);
}

void CZLGeoObject::setUserData(unsigned long d) {
    if (m_pObject != nullptr) m_pObject->userData = d;
}

// With no object this returns 0, which a caller cannot tell apart from stored user data of 0.
unsigned long CZLGeoObject::getUserData() { return m_pObject != nullptr ? m_pObject->userData : 0; }

void CZLGeoObject::setName(char* name) {
    if (m_pObject != nullptr) m_pObject->setName(name);
}

// With no object the buffer is not written at all, so a caller should not read it back without
// first setting it.
void CZLGeoObject::getName(char* buffer) {
    if (m_pObject != nullptr) m_pObject->getName(buffer);
}

void CZLGeoObject::setGeon(int geon) {
    if (m_pObject != nullptr) m_pObject->geon = geon;
}

int CZLGeoObject::getGeon() { return m_pObject != nullptr ? m_pObject->geon : 0; }

// Returns whatever pointer the object hands back, or null when the handle has no object.
ZVECTOR* CZLGeoObject::setEltP3(int i, float x, float y, float z) {
    return m_pObject != nullptr ? m_pObject->setEltP3(i, x, y, z) : nullptr;
}

ZVECTOR* CZLGeoObject::getEltP3(int i, float* x, float* y, float* z) {
    return m_pObject != nullptr ? m_pObject->getEltP3(i, x, y, z) : nullptr;
}

int CZLGeoObject::setEltL2(int i, int a, int b) {
    return m_pObject != nullptr ? m_pObject->setEltL2(i, a, b) : 0;
}

int CZLGeoObject::setEltF3(int i, int a, int b, int c) {
    return m_pObject != nullptr ? m_pObject->setEltF3(i, a, b, c) : 0;
}

int CZLGeoObject::setEltF4(int i, int a, int b, int c, int d) {
    return m_pObject != nullptr ? m_pObject->setEltF4(i, a, b, c, d) : 0;
}

void CZLGeoObject::closeSetElts() {
    if (m_pObject != nullptr) m_pObject->closeSetElts();
}

void CZLGeoObject::purify(int mode) {
    if (m_pObject != nullptr) m_pObject->purify(mode);
}

int CZLGeoObject::isInGeo(int sel) { return m_pObject != nullptr ? m_pObject->isInGeo(sel) : 0; }

void CZLGeoObject::getBounds(ZWALLS* box) {
    if (m_pObject != nullptr) m_pObject->getBounds(box);
}

// Reads the point count and the point array straight from the object's fields, with no call into
// the object.
int CZLGeoObject::getNPts() { return m_pObject != nullptr ? m_pObject->nPts : 0; }

ZVECTOR* CZLGeoObject::getVList() { return m_pObject != nullptr ? m_pObject->points : nullptr; }

void CZLGeoObject::getInfo(zlgeoinfo_tag* info) {
    if (m_pObject != nullptr) m_pObject->getInfo(info);
}

void CZLGeoObject::editGroup(int grpn, int op) {
    if (m_pObject != nullptr) m_pObject->editGroup(grpn, op);
}

void CZLGeoObject::clearGroups() {
    if (m_pObject != nullptr) m_pObject->clearGroups();
}

int CZLGeoObject::isInGroup(int grpn) { return m_pObject != nullptr ? m_pObject->isInGroup(grpn) : 0; }

void CZLGeoObject::editPart(int part, int point, int op) {
    if (m_pObject != nullptr) m_pObject->editPart(part, point, op);
}

int CZLGeoObject::isInPart(int part, int point) {
    return m_pObject != nullptr ? m_pObject->isInPart(part, point) : 0;
}

// A null gel handle returns 0 before it is unwrapped, so the object never receives a null gel
// handle.
int CZLGeoObject::collision(int partA, CZLGelObject* gel, int partB, float f, int mode) {
    if (m_pObject == nullptr || gel == nullptr) return 0;
    return m_pObject->collision(partA, ZGelObjectAccess::get(gel), partB, f, mode);
}

void CZLGeoObject::createOTree() {
    if (m_pObject != nullptr) m_pObject->createOTree();
}

void CZLGeoObject::updateOTree() {
    if (m_pObject != nullptr) m_pObject->updateOTree();
}

void CZLGeoObject::destroyOTree() {
    if (m_pObject != nullptr) m_pObject->destroyOTree();
}

// The camera handle is unwrapped first; if it yields no camera, the result is 0 just as with no
// object.
int CZLGeoObject::nearestPt2(ZGWININFO* win, CZLCamera* cam, int x, int y) {
    ZCamera* c = ZCameraAccess::get(cam);
    return m_pObject != nullptr && c != nullptr ? m_pObject->nearestPt2(win, c, x, y) : 0;
}

// The callback is passed through unchanged; with no object or no camera it is never called.
void CZLGeoObject::iterateL2(CZLCamera* cam, int cull,
                             void (*cb)(CZLGeoObject*, ZVECTOR2*, ZVECTOR2*, unsigned long)) {
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pObject != nullptr && c != nullptr) m_pObject->iterateL2(c, cull, cb);
}

void CZLGeoObject::iterateF4(CZLCamera* cam, int cull,
                             void (*cb)(CZLGeoObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long)) {
    ZCamera* c = ZCameraAccess::get(cam);
    if (m_pObject != nullptr && c != nullptr) m_pObject->iterateF4(c, cull, cb);
}

CZLGelObject* CZLGeoObject::createGGel(int geln, int fps, int first, int last, int mode, char* name, int fill,
                                       int dim, int axis, int ncells, ZCUBE* cube, ZMATTER* matter,
                                       unsigned long userData) {
    // Nothing is allocated when the handle has no object.
    if (m_pObject == nullptr) return nullptr;
    // The handle first: the gel comes with room for its watch, so nothing
    // allocates once the mesh is bound.
    std::unique_ptr<CZLGelObject> handle(new CZLGelObject());
    ZObject* gel = m_pObject->createGGel(geln, fps, first, last, mode, name, fill, dim, axis, ncells, cube,
                                         matter, userData);
    // On failure the unique_ptr deletes the unused handle, so a failed creation leaks nothing.
    if (gel == nullptr) return nullptr;
    ZGelObjectAccess::attach(handle.get(), gel);
    // After attach the handle is bound to the new gel, and ownership of the handle passes to the
    // caller.
    return handle.release();
}

void CZLGeoObject::resetGGel(int mode) {
    if (m_pObject != nullptr) m_pObject->resetGGel(mode);
}

void CZLGeoObject::resetGelNIINs(int geln, int mode) {
    if (m_pObject != nullptr) m_pObject->resetGelNIINs(geln, mode);
}

void CZLGeoObject::massocGeo(CZLGelObject* gel) {
    if (m_pObject != nullptr && gel != nullptr) m_pObject->massocGeo(ZGelObjectAccess::get(gel));
}

void CZLGeoObject::clearMassocs() {
    if (m_pObject != nullptr) m_pObject->clearMassocs();
}

void CZLGeoObject::clearGelMassocs(int geln) {
    if (m_pObject != nullptr) m_pObject->clearGelMassocs(geln);
}

void CZLGeoObject::suspendGelMassocs(int sel) {
    if (m_pObject != nullptr) m_pObject->suspendGelMassocs(sel);
}

void CZLGeoObject::suspendMassocs() {
    if (m_pObject != nullptr) m_pObject->suspendMassocs();
}

void CZLGeoObject::setMGeln(int n) {
    if (m_pObject != nullptr) m_pObject->setMGeln(n);
}

int CZLGeoObject::getMGeln() { return m_pObject != nullptr ? m_pObject->getMGeln() : 0; }

// A null gel handle is ignored, so this call cannot be used to clear the object's mesh gel.
void CZLGeoObject::setMGel(CZLGelObject* gel) {
    if (m_pObject != nullptr && gel != nullptr) m_pObject->setMGel(ZGelObjectAccess::get(gel));
}

// Returns the owner field of the implementation, that is, the handle already attached to it; no
// new handle is made.
CZLGelObject* CZLGeoObject::getMGel() {
    if (m_pObject == nullptr || m_pObject->getMGel() == nullptr) return nullptr;
    return m_pObject->getMGel()->owner;
}

int CZLGeoObject::getMGelElt(int i) { return m_pObject != nullptr ? m_pObject->getMGelElt(i) : 0; }

void CZLGeoObject::clearTransform(int k) {
    if (m_pObject != nullptr) m_pObject->clearTransform(k);
}

// Both the vector and the matrix pointers go to the object unchecked, together with the slot k.
void CZLGeoObject::setTransform(int k, ZVECTOR* t, ZMATRIX* m) {
    if (m_pObject != nullptr) m_pObject->setTransform(k, t, m);
}

void CZLGeoObject::getTransform(int k, ZVECTOR* t, ZMATRIX* m) {
    if (m_pObject != nullptr) m_pObject->getTransform(k, t, m);
}

void CZLGeoObject::initialise(int mode) {
    if (m_pObject != nullptr) m_pObject->initialise(mode);
}

void CZLGeoObject::interpolate() {
    if (m_pObject != nullptr) m_pObject->interpolate();
}

// Carries a position and a velocity for element i in one call.
void CZLGeoObject::updateEltP3Dyn(int i, float x, float y, float z, float vx, float vy, float vz) {
    if (m_pObject != nullptr) m_pObject->updateEltP3Dyn(i, x, y, z, vx, vy, vz);
}

void CZLGeoObject::update() {
    if (m_pObject != nullptr) m_pObject->update();
}
