// gel_object_handle_body.cpp - CZLGelObject: the body operations. Each calls
// the gel object's virtual operation, so that its own answers and its
// solver's apply; a handle without gel does nothing.
#include "zelloid.h"
#include "zobject.h"

// Without a gel the output vector is not written, so it keeps what the caller put there.
void CZLGelObject::getPosElt(int e, int state, int axes, ZVECTOR* out) {
    if (m_pObject) m_pObject->getPosElt(e, state, axes, out);
}

void CZLGelObject::setPosElt(int e, int state, int axes, ZVECTOR* pos) {
    if (m_pObject) m_pObject->setPosElt(e, state, axes, pos);
}

// The origin and frame pointers are passed through unchanged for the gel object to use.
void CZLGelObject::getPos(int p, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->getPos(p, state, axes, out, origin, frame);
}

void CZLGelObject::setPos(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->setPos(p, state, axes, pos, origin, frame);
}

// setPosO goes to its own virtual operation with the same arguments as setPos.
void CZLGelObject::setPosO(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) {
    if (m_pObject) m_pObject->setPosO(p, state, axes, pos, origin, frame);
}

void CZLGelObject::getVel(int p, int state, int axes, ZVECTOR* out) {
    if (m_pObject) m_pObject->getVel(p, state, axes, out);
}

void CZLGelObject::setVel(int p, int state, int axes, ZVECTOR* vel) {
    if (m_pObject) m_pObject->setVel(p, state, axes, vel);
}

// setVelU takes the same arguments as setVel and goes to its own operation.
void CZLGelObject::setVelU(int p, int state, int axes, ZVECTOR* vel) {
    if (m_pObject) m_pObject->setVelU(p, state, axes, vel);
}

void CZLGelObject::getAngVel(int p, int state, int axes, ZVECTOR* out) {
    if (m_pObject) m_pObject->getAngVel(p, state, axes, out);
}

void CZLGelObject::setAngVel(int p, int state, int axes, ZVECTOR* w) {
    if (m_pObject) m_pObject->setAngVel(p, state, axes, w);
}

// The element and part matter calls pass the mask through unchanged; without a gel, out is left
// untouched.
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

// Without a gel nothing is optimised.
void CZLGelObject::optimizeFR(int p, int state) {
    if (m_pObject) m_pObject->optimizeFR(p, state);
}

void CZLGelObject::absScMatter(int p, int state, int mode) {
    if (m_pObject) m_pObject->absScMatter(p, state, mode);
}

// Without a gel the box is left as it was.
void CZLGelObject::getBoundsPart(int p, int state, ZWALLS* box) {
    if (m_pObject) m_pObject->getBoundsPart(p, state, box);
}
