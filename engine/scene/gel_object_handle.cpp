// gel_object_handle.cpp - CZLGelObject: construction, record, identity,
// groups, parts and clock. Every method forwards to the gel object; a handle
// without gel does nothing and returns 0 or null.
#include "gel_object_access.h"
#include "zelloid.h"
#include "zobject.h"

// The gel gets a pointer back to its handle so that it can reach the handle that owns it.
CZLGelObject::CZLGelObject(int states, int npts, int geln, int fps, int first, int last)
    : m_pObject(new ZObject(states, npts, geln, fps, first, last)) {
    m_pObject->owner = this;
}

// A gel object is always made, even from a bad record; isValid then reports whether the record was
// accepted.
CZLGelObject::CZLGelObject(FILE* f) : m_pObject(new ZObject(f)) { m_pObject->owner = this; }

// A handle with no gel: every call does nothing and answers 0, 0.0f or nothing.
CZLGelObject::CZLGelObject() : m_pObject(nullptr) {}

// Only the pointer is copied, so both handles refer to one gel object.
CZLGelObject::CZLGelObject(const CZLGelObject& other) : m_pObject(other.m_pObject) {}

// The handle deletes the gel object it points to.
CZLGelObject::~CZLGelObject() {
    delete m_pObject;
    m_pObject = nullptr;
}

// Only the pointer is taken from other, so both handles then refer to one gel object.
CZLGelObject& CZLGelObject::operator=(const CZLGelObject& other) {
    m_pObject = other.m_pObject;
    return *this;
}

// The answer is 1 only when there is a gel and its constructor kept valid true; a gel built from
// counts always has valid true.
int CZLGelObject::isValid() { return (m_pObject != nullptr && m_pObject->isValid()) ? 1 : 0; }

void CZLGelObject::write(FILE* f) {
    if (m_pObject) m_pObject->write(f);
}

void CZLGelObject::setName(char* s) {
    if (m_pObject) m_pObject->setName(s);
}

// Without a gel, out is left as it was, so callers should not read it afterwards unless isValid is
// 1.
void CZLGelObject::getName(char* out) {
    if (m_pObject) m_pObject->getName(out);
}

void CZLGelObject::setUserData(unsigned long d) {
    if (m_pObject) m_pObject->setUserData(d);
}

// Without a gel the answer is 0, which cannot be told apart from stored user data of 0.
unsigned long CZLGelObject::getUserData() { return m_pObject ? m_pObject->getUserData() : 0; }

void CZLGelObject::setGeln(int n) {
    if (m_pObject) m_pObject->setGeln(n);
}

// Like the other getters, these answer 0 or 0.0f without a gel.
int CZLGelObject::getGeln() { return m_pObject ? m_pObject->getGeln() : 0; }
int CZLGelObject::isInGel(int s) { return m_pObject ? m_pObject->isInGel(s) : 0; }
int CZLGelObject::getNPts() { return m_pObject ? m_pObject->getNPts() : 0; }
int CZLGelObject::isFlat() { return m_pObject ? m_pObject->isFlat() : 0; }
float CZLGelObject::getMetric() { return m_pObject ? m_pObject->getMetric() : 0.0f; }

void CZLGelObject::getCubeStruct(ZCUBE* cube) {
    if (m_pObject) m_pObject->getCubeStruct(cube);
}

int CZLGelObject::getNumFaces() { return m_pObject ? m_pObject->getNumFaces() : 0; }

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

// The frame and time getters answer 0 or 0.0f without a gel, the same value as a real frame 0 or
// time 0.
int CZLGelObject::getFirstFrame() { return m_pObject ? m_pObject->getFirstFrame() : 0; }
int CZLGelObject::getLastFrame() { return m_pObject ? m_pObject->getLastFrame() : 0; }
int CZLGelObject::getInitialFrame() { return m_pObject ? m_pObject->getInitialFrame() : 0; }
int CZLGelObject::getInitialStatus() { return m_pObject ? m_pObject->getInitialStatus() : 0; }
int CZLGelObject::getCurrentFrame() { return m_pObject ? m_pObject->getCurrentFrame() : 0; }
float CZLGelObject::getCurrentFrameF() { return m_pObject ? m_pObject->getCurrentFrameF() : 0.0f; }
float CZLGelObject::getCurrentTime() { return m_pObject ? m_pObject->getCurrentTime() : 0.0f; }
float CZLGelObject::getCurrentTimeInterval() { return m_pObject ? m_pObject->getCurrentTimeInterval() : 0.0f; }
int CZLGelObject::isCurrentFrame(float f) { return m_pObject ? m_pObject->isCurrentFrame(f) : 0; }
int CZLGelObject::isCurrentTime(float t) { return m_pObject ? m_pObject->isCurrentTime(t) : 0; }

// Without a gel, sub and count are not written.
void CZLGelObject::getCurrentSubFrame(int* sub, int* count) {
    if (m_pObject) m_pObject->getCurrentSubFrame(sub, count);
}

// Without a gel both range tests answer 0.
int CZLGelObject::isInTimeRange(float t0, float t1) { return m_pObject ? m_pObject->isInTimeRange(t0, t1) : 0; }
int CZLGelObject::isInFrameRange(float f0, float f1) { return m_pObject ? m_pObject->isInFrameRange(f0, f1) : 0; }
