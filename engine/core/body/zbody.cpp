// zbody.cpp - construction of the gel body and its access to stored states.
#include "body/zbody.h"

#include "base/part_mask.h"

ZBody::ZBody() = default;

ZBody::ZBody(int n, int gel) : geln(gel), groups(2), npts(n), metric(1.0f) {}

ZBody::ZBody(int gel, int n, float m, uint32_t g, const ZBody* shared)
    : geln(gel), groups(g), npts(n), metric(m) {
    if (shared != nullptr) {
        copySharedPointers(shared);
        // The face and edge lists are only usable together with their counts.
        faces = shared->faces;
        edges = shared->edges;
    }
}

// The body owns nothing: the gel object frees the arrays it shares.
ZBody::~ZBody() = default;

void ZBody::copySharedPointers(const ZBody* o) {
    mainSet = o->mainSet;
    for (int t = 0; t < 3; ++t) refSets[t] = o->refSets[t];
    for (int t = 0; t < 3; ++t) collSets[t] = o->collSets[t];
    recSet = o->recSet;
    motionMask = o->motionMask;
    collisionMask = o->collisionMask;
    cellFill = o->cellFill;
    nbIm = o->nbIm;
    nbJm = o->nbJm;
    nbKm = o->nbKm;
    nbIp = o->nbIp;
    nbJp = o->nbJp;
    nbKp = o->nbKp;
    cdWeightI = o->cdWeightI;
    cdWeightJ = o->cdWeightJ;
    cdWeightK = o->cdWeightK;
    selectorI = o->selectorI;
    selectorJ = o->selectorJ;
    selectorK = o->selectorK;
    forwardI = o->forwardI;
    forwardJ = o->forwardJ;
    forwardK = o->forwardK;
    plusCellsI = o->plusCellsI;
    plusCellsJ = o->plusCellsJ;
    plusCellsK = o->plusCellsK;
    volumeShare = o->volumeShare;
    faceList = o->faceList;
    edgeList = o->edgeList;
    pos = o->pos;
    vel = o->vel;
    dispX = o->dispX;
    dispY = o->dispY;
    dispZ = o->dispZ;
}

ZTOPREC* ZBody::topState(int k) {
    if (mainSet == nullptr || mainSet->npts != npts) return nullptr;
    return ZStateElements<ZTOPREC>(mainSet, ZSK_TOP, k);
}

ZDYNREC* ZBody::dynState(int k) {
    if (mainSet == nullptr || mainSet->npts != npts) return nullptr;
    return ZStateElements<ZDYNREC>(mainSet, ZSK_DYN, k);
}

ZMATTER* ZBody::matState(int k) {
    if (mainSet == nullptr || mainSet->npts != npts) return nullptr;
    return ZStateElements<ZMATTER>(mainSet, ZSK_MAT, k);
}

uint32_t ZBody::motionBitModulo32(int p) const { return motionMask != nullptr ? ZPartBitModulo32(p) : 0u; }

uint32_t ZBody::motionBitInRange(int p) const { return motionMask != nullptr ? ZPartBitInRange(p) : 0u; }

int ZBody::firstPartNode(int p) const {
    const uint32_t bit = motionBitModulo32(p);
    if (bit == 0) return 0;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) return i;
    return 0;
}

// The body keeps no matter summary of its own; the gel object and the solver
// answer it.
void ZBody::maxMatter(int, int, int, ZMATTER*) {}
