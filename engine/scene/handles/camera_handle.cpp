// camera_handle.cpp - CZLCamera, the host's handle of a camera. Every method
// forwards to the camera; a handle without camera does nothing and returns 0.
// The static methods use no camera.
#include "camera/zcamera.h"
#include "handles/camera_access.h"
#include "zelloid.h"

// The new camera records this handle as its owner, and the destructor frees the camera only
// through that handle.
CZLCamera::CZLCamera() : m_pCamera(new ZCamera()) { m_pCamera->owner = this; }

// Works like the default constructor, after which the camera reads its state from f.
CZLCamera::CZLCamera(FILE* f) : m_pCamera(new ZCamera()) {
    m_pCamera->owner = this;
    m_pCamera->read(f);
}

// The copy shares the camera but does not become its owner, so destroying the copy leaves the
// camera in place.
CZLCamera::CZLCamera(const CZLCamera& other) : m_pCamera(other.m_pCamera) {}

CZLCamera::~CZLCamera() {
    // Only the camera's owner frees it: a copy or an assigned handle lets go.
    if (m_pCamera != nullptr && m_pCamera->owner == this) delete m_pCamera;
    m_pCamera = nullptr;
}

// Only the pointer is taken over and the camera's owner is not changed. The destructor of this
// handle frees that camera only if this handle was already recorded as its owner.
CZLCamera& CZLCamera::operator=(const CZLCamera& other) {
    m_pCamera = other.m_pCamera;
    return *this;
}

void CZLCamera::write(FILE* f) {
    if (m_pCamera) m_pCamera->write(f);
}

// The window info is passed straight on; nothing here checks it.
void CZLCamera::setViewTransform(ZGWININFO* win) {
    if (m_pCamera) m_pCamera->setViewTransform(win);
}

void CZLCamera::setDefault(ZWALLS* walls, int w, int h) {
    if (m_pCamera) m_pCamera->setDefault(walls, w, h);
}

void CZLCamera::setDefaultMode() {
    if (m_pCamera) m_pCamera->setDefaultMode();
}

void CZLCamera::incViewAngX(float deg) {
    if (m_pCamera) m_pCamera->incViewAngX(deg);
}

void CZLCamera::setViewAngX(float deg) {
    if (m_pCamera) m_pCamera->setViewAngX(deg);
}

void CZLCamera::setViewAngY(float deg) {
    if (m_pCamera) m_pCamera->setViewAngY(deg);
}

void CZLCamera::incViewAngY(float deg) {
    if (m_pCamera) m_pCamera->incViewAngY(deg);
}

// The vertical angle also takes the width and height, which setViewAngX and setViewAngY do not.
void CZLCamera::setViewAngV(float deg, int w, int h) {
    if (m_pCamera) m_pCamera->setViewAngV(deg, w, h);
}

void CZLCamera::incViewAngV(float deg, int w, int h) {
    if (m_pCamera) m_pCamera->incViewAngV(deg, w, h);
}

void CZLCamera::incViewDistance(float d) {
    if (m_pCamera) m_pCamera->incViewDistance(d);
}

void CZLCamera::setViewDistance(float d) {
    if (m_pCamera) m_pCamera->setViewDistance(d);
}

void CZLCamera::incViewHeight(float d) {
    if (m_pCamera) m_pCamera->incViewHeight(d);
}

void CZLCamera::setViewHeight(float y) {
    if (m_pCamera) m_pCamera->setViewHeight(y);
}

void CZLCamera::setViewAngles() {
    if (m_pCamera) m_pCamera->setViewAngles();
}

void CZLCamera::setPos(int mask, ZVECTOR* v) {
    if (m_pCamera) m_pCamera->setPos(mask, v);
}

void CZLCamera::incViewTrack(float d) {
    if (m_pCamera) m_pCamera->incViewTrack(d);
}

void CZLCamera::setViewTrackDirn() {
    if (m_pCamera) m_pCamera->setViewTrackDirn();
}

void CZLCamera::focusOnPoint(int mask, ZVECTOR* v) {
    if (m_pCamera) m_pCamera->focusOnPoint(mask, v);
}

void CZLCamera::focusOnOrigin(int mask) {
    if (m_pCamera) m_pCamera->focusOnOrigin(mask);
}

void CZLCamera::tf3DTo2D(ZVECTOR* in, ZVECTOR* out) {
    if (m_pCamera) m_pCamera->tf3DTo2D(in, out);
}

void CZLCamera::tf2DTo3D(ZVECTOR* in, ZVECTOR* out) {
    if (m_pCamera) m_pCamera->tf2DTo3D(in, out);
}

// These call ZCamera's static functions directly, so unlike the methods above they skip the null
// test on m_pCamera.
void CZLCamera::tfWin2DTo2D(ZGWININFO* win, ZVECTOR* in, ZVECTOR* out) { ZCamera::tfWin2DTo2D(win, in, out); }

void CZLCamera::tf2DToWin2D(ZGWININFO* win, ZVECTOR* in, ZVECTOR* out) { ZCamera::tf2DToWin2D(win, in, out); }

int CZLCamera::inOut(ZVECTOR* p) { return ZCamera::inOut(p); }

void CZLCamera::setViewTF() {
    if (m_pCamera) m_pCamera->setViewTF();
}

// The source handle is resolved through ZCameraAccess, which gives null for a null handle or a
// handle without camera. ZCamera::set receives that null as it is, and all is passed on as given.
void CZLCamera::set(CZLCamera* source, int all) {
    if (m_pCamera) m_pCamera->set(ZCameraAccess::get(source), all);
}

void CZLCamera::clipEdge(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out) { ZCamera::clipEdge(a, b, out); }
