// gel_object_constraints_handle.cpp - CZLGelObject: the constraints the host
// applies inside its sub-frame callback (reference shapes, walls, plane and
// cursor).
#include "zelloid.h"
#include "zobject.h"

// The forwarding is plain: without a gel each call does nothing, and the calls that return a
// number answer 0.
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

// Without a gel the answer is 0, the same as a gel that reports 0.
int CZLGelObject::sustainWalls(int p, int mask, ZWALLS* walls) {
    return m_pObject ? m_pObject->sustainWalls(p, mask, walls) : 0;
}

// The test callback is passed through as given, including null.
int CZLGelObject::sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*)) {
    return m_pObject ? m_pObject->sustainPlane(p, P, N, test) : 0;
}

void CZLGelObject::sustainCursor(ZBUTTONINFO* b) {
    if (m_pObject) m_pObject->sustainCursor(b);
}
