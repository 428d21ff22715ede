// gel_form_handle.cpp - CZLGelForm: the exported handle of a gel form. Every
// method forwards to the form; a handle without form does nothing.
#include <memory>

#include "form/form.h"
#include "gel/zobject.h"
#include "groups/zgroup_form.h"
#include "handles/gel_group_access.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

CZLGelForm::CZLGelForm(ZCUBE* cube) : m_pForm(new ZForm(cube)) { m_pForm->owner = this; }

CZLGelForm::CZLGelForm() : m_pForm(nullptr) {}

CZLGelForm::CZLGelForm(const CZLGelForm& other) : m_pForm(other.m_pForm) {}

CZLGelForm::~CZLGelForm() {
    // Only the form's owner frees it: a copy or an assigned handle lets go.
    if (m_pForm != nullptr && m_pForm->owner == this) delete m_pForm;
    m_pForm = nullptr;
}

CZLGelForm& CZLGelForm::operator=(const CZLGelForm& other) {
    m_pForm = other.m_pForm;
    return *this;
}

void CZLGelForm::reCreate() {
    if (m_pForm != nullptr) m_pForm->reCreate();
}

int CZLGelForm::autoFill() { return m_pForm != nullptr ? m_pForm->autoFill() : 0; }

void CZLGelForm::fill() {
    if (m_pForm != nullptr) m_pForm->fill();
}

void CZLGelForm::empty() {
    if (m_pForm != nullptr) m_pForm->empty();
}

void CZLGelForm::fillElement(int i, int j, int k) {
    if (m_pForm != nullptr) m_pForm->fillElement(i, j, k);
}

void CZLGelForm::emptyElement(int i, int j, int k) {
    if (m_pForm != nullptr) m_pForm->emptyElement(i, j, k);
}

void CZLGelForm::fillCube(int i0, int j0, int k0, int di, int dj, int dk) {
    if (m_pForm != nullptr) m_pForm->fillCube(i0, j0, k0, di, dj, dk);
}

void CZLGelForm::reCreateObject(CZLGelObject* gel) {
    if (m_pForm != nullptr && gel != nullptr) m_pForm->reCreateObject(ZGelObjectAccess::get(gel));
}

void CZLGelForm::createMAssoc(float x, float y, float z, ZMVECTOR* mv) {
    if (m_pForm != nullptr) m_pForm->createMAssoc(x, y, z, mv);
}

void CZLGelForm::castMAssoc(int geln, ZMVECTOR* mv) {
    if (m_pForm != nullptr) m_pForm->castMAssoc(geln, mv);
}

CZLGelObject* CZLGelForm::createGel(int geln, int fps, int first, int last, ZMATTER* matter) {
    if (m_pForm == nullptr) return nullptr;
    // The handle is made first and the gel with room for its watch, so that
    // nothing allocates once the form has taken the new gel's numbering.
    std::unique_ptr<CZLGelObject> handle(new CZLGelObject());
    ZObject* gel = m_pForm->createGel(geln, fps, first, last, matter, 1);
    if (gel == nullptr) return nullptr;
    ZGelObjectAccess::attach(handle.get(), gel);
    return handle.release();
}

namespace {

/// Points the handle at the gel an edit gave back; null when there is none.
CZLGelObject* Repoint(CZLGelObject* handle, ZObject* made) {
    if (made == nullptr) return nullptr;
    ZGelObjectAccess::attach(handle, made);
    return handle;
}

}  // namespace

CZLGelObject* CZLGelForm::editTopology(CZLGelGroup* group, CZLGelObject* gel, ZMATTER* matter, int op, int face) {
    ZObject* g = ZGelObjectAccess::get(gel);
    if (m_pForm == nullptr || g == nullptr) return nullptr;
    return Repoint(gel, ZGroupForm::editTopology(m_pForm, ZGelGroupAccess::get(group), g, matter, op, face));
}

CZLGelObject* CZLGelForm::extrudeObject(CZLGelGroup* group, CZLGelObject* gel, ZMATTER* matter, int axis, int n) {
    ZObject* g = ZGelObjectAccess::get(gel);
    if (m_pForm == nullptr || g == nullptr) return nullptr;
    return Repoint(gel, ZGroupForm::extrudeObject(m_pForm, ZGelGroupAccess::get(group), g, matter, axis, n));
}
