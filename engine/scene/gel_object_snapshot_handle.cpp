// gel_object_snapshot_handle.cpp - CZLGelObject: snapshots and the position
// recording. Every method forwards to the gel object; a handle without gel
// does nothing and returns 0.
#include "zelloid.h"
#include "zobject.h"

// The gel's own answer comes back unchanged, so a 0 here can come from a handle without gel or
// from the gel itself; the value alone does not tell the two apart.
int CZLGelObject::setDState(int f) { return m_pObject ? m_pObject->setDState(f) : 0; }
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
// Without a gel the result is 0, not def; def is only passed to the gel's own lookup.
int CZLGelObject::dStateNToFrame(int n, int def) { return m_pObject ? m_pObject->dStateNToFrame(n, def) : 0; }
// The mode goes to the gel as given; a handle without gel records nothing and also answers 0.
int CZLGelObject::editRecMode(int mode) { return m_pObject ? m_pObject->editRecMode(mode) : 0; }
int CZLGelObject::getRecMode() { return m_pObject ? m_pObject->getRecMode() : 0; }
int CZLGelObject::getR3Length() { return m_pObject ? m_pObject->getR3Length() : 0; }
int CZLGelObject::getR3Frame() { return m_pObject ? m_pObject->getR3Frame() : 0; }

void CZLGelObject::setR3Frame(int f) {
    if (m_pObject) m_pObject->setR3Frame(f);
}

// Both the frame and the length go to the gel unchanged; without a gel the check is skipped.
void CZLGelObject::checkR3Rec(int f, int len) {
    if (m_pObject) m_pObject->checkR3Rec(f, len);
}

void CZLGelObject::destroyR3Rec() {
    if (m_pObject) m_pObject->destroyR3Rec();
}
