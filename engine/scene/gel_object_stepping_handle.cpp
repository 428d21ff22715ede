// gel_object_stepping_handle.cpp - CZLGelObject: the solver, frame stepping
// and the rigid edits. Every method forwards to the gel object; a handle
// without gel does nothing and returns 0.
#include "zelloid.h"
#include "zobject.h"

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

// The length and the mode go to the gel in one call; a 0 result also stands for a handle without
// gel.
int CZLGelObject::editLoopMode(int len, int mode) { return m_pObject ? m_pObject->editLoopMode(len, mode) : 0; }
int CZLGelObject::getLoopMode() { return m_pObject ? m_pObject->getLoopMode() : 0; }

void CZLGelObject::touch(int f) {
    if (m_pObject) m_pObject->touch(f);
}

// Without a gel the callback is never passed on, so nothing here calls it.
void CZLGelObject::animate(int (*cb)(CZLGelObject*, int, unsigned long)) {
    if (m_pObject) m_pObject->animate(cb);
}

void CZLGelObject::evaluate(int f, int (*cb)(CZLGelObject*, int, unsigned long),
                            void (*cb2)(CZLGelObject*, int, unsigned long)) {
    // The frame and both callbacks go to the gel in one call; a handle without gel drops them all.
    if (m_pObject) m_pObject->evaluate(f, cb, cb2);
}

void CZLGelObject::setMetric(float m) {
    if (m_pObject) m_pObject->setMetric(m);
}

void CZLGelObject::putOnFloor(float y0) {
    if (m_pObject) m_pObject->putOnFloor(y0);
}

void CZLGelObject::translate(int s, ZVECTOR* v) {
    // The vector pointer is forwarded as it is, with no null check here; how a null vector is
    // handled is up to the gel.
    if (m_pObject) m_pObject->translate(s, v);
}

void CZLGelObject::rotate(int s, ZVECTOR* c, ZMATRIX* M) {
    if (m_pObject) m_pObject->rotate(s, c, M);
}

void CZLGelObject::rotateRDS(int s, ZVECTOR* c, ZMATRIX* M) {
    // Takes the same arguments as rotate but sends them to the gel's rotateRDS instead.
    if (m_pObject) m_pObject->rotateRDS(s, c, M);
}
