// gel_object_collision_handle.cpp - CZLGelObject: self collision, the octree
// of the gel's surface faces and the collision edge count.
#include "zelloid.h"
#include "zobject.h"

int CZLGelObject::collision(int a, int b, int mode, float thickness, int symmetry) {
    return m_pObject ? m_pObject->collision(a, b, mode, thickness, symmetry) : 0;
}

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
