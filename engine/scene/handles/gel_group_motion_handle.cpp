// gel_group_motion_handle.cpp - CZLGelGroup's motion, matter, constraint,
// collision and glue methods, forwarded to the group; a handle without group
// does nothing and returns 0. setPosO is the group's setPos.
#include "groups/zgroup.h"
#include "zelloid.h"

// With no group the output vector v is left exactly as the caller passed it, so a caller that
// reads v afterwards should fill it first; the same holds for every getter in this file.
void CZLGelGroup::getPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->getPosElt(geln, node, state, axes, v);
}

void CZLGelGroup::setPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    if (m_pGroup != nullptr) m_pGroup->setPosElt(geln, node, state, axes, v);
}

// origin and frame are handed to the group unchanged and the handle reads neither, so what a null
// origin or frame means is decided by the group alone.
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

// The mask goes to the group as given; with no group m keeps its prior contents, so a partly
// masked read leaves unmasked fields as they were either way.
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

// The 0 returned without a group cannot be told apart from a 0 the group itself returns, so a
// caller that must know whether the walls were applied has to know the handle has a group.
int CZLGelGroup::sustainWalls(int sel, int part, int walls, ZWALLS* box) {
    return m_pGroup != nullptr ? m_pGroup->sustainWalls(sel, part, walls, box) : 0;
}

// test is handed to the group as a plain function pointer; the handle never calls it, so when and
// how often it runs is up to the group.
int CZLGelGroup::sustainPlane(int sel, int part, ZVECTOR* point, ZVECTOR* normal, int (*test)(int, ZVECTOR*)) {
    return m_pGroup != nullptr ? m_pGroup->sustainPlane(sel, part, point, normal, test) : 0;
}

// drag is passed through untouched; with no group the cursor constraint is simply not applied on
// that call.
void CZLGelGroup::sustainCursor(ZBUTTONINFO* drag) {
    if (m_pGroup != nullptr) m_pGroup->sustainCursor(drag);
}

// createOTree, destroyOTree and updateOTree each forward the same selector; the handle keeps no
// record of which selectors have a tree, so pairing create with destroy is the caller's job.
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

// Arguments keep the group's order: both selectors, then both parts, then one thickness per side;
// swapping sel1 and sel2 without also swapping part1/part2 and thick1/thick2 pairs each selector
// with the other's part and thickness.
int CZLGelGroup::collision(int sel1, int sel2, int part1, int part2, int maskMode, float thick1, float thick2, int symmetry) {
    return m_pGroup != nullptr ? m_pGroup->collision(sel1, sel2, part1, part2, maskMode, thick1, thick2, symmetry) : 0;
}

// Like collision, glue takes the two selectors before the two parts; mode and dist reach the group
// unchecked.
void CZLGelGroup::setGlue(int sel1, int sel2, int part1, int part2, int mode, float dist) {
    if (m_pGroup != nullptr) m_pGroup->setGlue(sel1, sel2, part1, part2, mode, dist);
}

void CZLGelGroup::sustainGlue(int sel1, int sel2, int part1, int part2) {
    if (m_pGroup != nullptr) m_pGroup->sustainGlue(sel1, sel2, part1, part2);
}
