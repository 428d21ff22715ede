// gel_object_interpolation_handle.cpp - CZLGelObject: point interpolation.
#include "zelloid.h"
#include "zobject.h"

void CZLGelObject::preInterpolate() {
    if (m_pObject) m_pObject->preInterpolate();
}
