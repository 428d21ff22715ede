// astate_transfer.cpp - copies between the solver's working state and the
// stored states of its gel's state-array sets.
#include "base/array_copy.h"
#include "solver/astate.h"
#include "states/topology_records.h"

namespace {

constexpr const char* kLoadTopology = "ZAState::loadTopology";

// Element array of state n of one kind of a set; null unless the set holds
// this gel's node count and has that state (every set and kind is checked
// on its own, they are not trusted to be parallel).
template <typename T>
T* stateElements(ZSTAS* set, int kindIndex, int n, int npts) {
    // A set sized for a different node count yields null, so no copy can run past this gel's
    // arrays.
    if (set == nullptr || set->npts != npts) return nullptr;
    return ZStateElements<T>(set, kindIndex, n);
}

// States 0 through count inclusive are accepted, and only the dynamics kind is used to judge
// whether state n exists.
bool stateExists(ZSTAS* mainSet, int n, int npts) {
    return mainSet != nullptr && n >= 0 && mainSet->npts == npts &&
           mainSet->kind[ZSK_DYN].states != nullptr && n <= mainSet->kind[ZSK_DYN].count;
}

}  // namespace

// Records 1..npts are written and t[0] is left alone. Without a lattice (nbIm null) nothing is
// written.
void ZAState::saveTopology(ZTOPREC* t) {
    if (t == nullptr || nbIm == nullptr) return;
    for (int e = 1; e <= npts; ++e) {
        ZTOPREC& r = t[e];
        r.cellFilled = cellFill[e];
        r.i = latticeI[e];
        r.j = latticeJ[e];
        r.k = latticeK[e];
        r.nb[0] = nbIm[e];
        r.nb[1] = nbIp[e];
        r.nb[2] = nbJm[e];
        r.nb[3] = nbJp[e];
        r.nb[4] = nbKm[e];
        r.nb[5] = nbKp[e];
        r.fixed = fixed[e];
        r.gluePartner = gluePartner[e];
        r.mirror[0] = topWord16[e];
        r.mirror[1] = topWord17[e];
        r.mirror[2] = topWord18[e];
    }
}

// Returns true when there is nothing to load, and false when validation fails. Validation runs
// before any field is written, so a refused record set leaves the topology unchanged.
bool ZAState::loadTopology(const ZTOPREC* t) {
    if (t == nullptr || nbIm == nullptr) return true;
    if (!ZTopologyRecordsValid(t, npts, kLoadTopology)) return false;
    for (int e = 1; e <= npts; ++e) {
        const ZTOPREC& r = t[e];
        cellFill[e] = r.cellFilled;
        latticeI[e] = r.i;
        latticeJ[e] = r.j;
        latticeK[e] = r.k;
        nbIm[e] = r.nb[0];
        nbIp[e] = r.nb[1];
        nbJm[e] = r.nb[2];
        nbJp[e] = r.nb[3];
        nbKm[e] = r.nb[4];
        nbKp[e] = r.nb[5];
        fixed[e] = r.fixed;
        gluePartner[e] = r.gluePartner;
        topWord16[e] = r.mirror[0];
        topWord17[e] = r.mirror[1];
        topWord18[e] = r.mirror[2];
    }
    // The four-lane passes read the neighbour rows through their plans.
    buildRowPlans();
    return true;
}

// For each node, the three axes and the seven link slots are gathered through linkSlot into the
// record's [axis][slot] arrays; loadDynamics scatters them back the same way.
void ZAState::saveDynamics(ZDYNREC* d) {
    if (d == nullptr) return;
    const float* prev[3] = {prevLinkStrainI, prevLinkStrainJ, prevLinkStrainK};
    const float* cur[3] = {linkStrainI, linkStrainJ, linkStrainK};
    const float* rest[3] = {restOffsetX, restOffsetY, restOffsetZ};
    for (int e = 1; e <= npts; ++e) {
        ZDYNREC& r = d[e];
        r.pos = pos[e];
        r.vel = vel[e];
        for (int c = 0; c < 3; ++c)
            for (int l = 0; l < 7; ++l) {
                const int k = linkSlot(l, e);
                r.prevStrain[c][l] = prev[c][k];
                r.curStrain[c][l] = cur[c][k];
                r.restOffset[c][l] = rest[c][k];
            }
    }
}

// The displacement is the stored velocity times factor; loadState passes 0, which zeroes every
// displacement. The deformation is recomputed only after every node is written.
void ZAState::loadDynamics(const ZDYNREC* d, float factor) {
    if (d == nullptr) return;
    float* prev[3] = {prevLinkStrainI, prevLinkStrainJ, prevLinkStrainK};
    float* cur[3] = {linkStrainI, linkStrainJ, linkStrainK};
    float* rest[3] = {restOffsetX, restOffsetY, restOffsetZ};
    for (int e = 1; e <= npts; ++e) {
        const ZDYNREC& r = d[e];
        pos[e] = r.pos;
        vel[e] = r.vel;
        for (int c = 0; c < 3; ++c)
            for (int l = 0; l < 7; ++l) {
                const int k = linkSlot(l, e);
                prev[c][k] = r.prevStrain[c][l];
                cur[c][k] = r.curStrain[c][l];
                rest[c][k] = r.restOffset[c][l];
            }
        dispX[e] = r.vel.x * factor;
        dispY[e] = r.vel.y * factor;
        dispZ[e] = r.vel.z * factor;
    }
    updateDeformation();
}

void ZAState::saveMatter(ZMATTER* m) { ZCopyMatterArray(npts, matter, m); }

void ZAState::loadMatter(const ZMATTER* m) { ZCopyMatterArray(npts, m, matter); }

// Each kind and each side set is looked up on its own, so a kind missing from state n gives null
// and that part is skipped by the save routine it goes to.
void ZAState::saveState(int n) {
    if (!stateExists(mainSet, n, npts)) return;
    saveTopology(stateElements<ZTOPREC>(mainSet, ZSK_TOP, n, npts));
    saveDynamics(stateElements<ZDYNREC>(mainSet, ZSK_DYN, n, npts));
    saveMatter(stateElements<ZMATTER>(mainSet, ZSK_MAT, n, npts));
    ZVECTOR* refs[3] = {oriRef, rigRef, lfixRef};
    for (int t = 0; t < 3; ++t)
        ZCopyVectorArray(npts, refs[t], stateElements<ZVECTOR>(refSets[t], ZSK_V, n, npts));
    uint32_t* masks[3] = {collActive, collHit, collHistory};
    for (int t = 0; t < 3; ++t)
        ZCopyIntArray(npts, reinterpret_cast<int32_t*>(masks[t]),
                      stateElements<int32_t>(collSets[t], ZSK_I, n, npts));
}

void ZAState::loadState(int n) {
    if (!stateExists(mainSet, n, npts)) return;
    // Neighbour indices and flags come from outside (possibly a file); a bad
    // record refuses the whole state before anything changes.
    const ZTOPREC* top = stateElements<ZTOPREC>(mainSet, ZSK_TOP, n, npts);
    // Returning here also stops the dynamics, matter, reference and collision copies below. A
    // refusal inside loadTopology alone would let them load over the old topology.
    if (top != nullptr && nbIm != nullptr && !ZTopologyRecordsValid(top, npts, kLoadTopology)) return;
    loadTopology(top);
    loadDynamics(stateElements<ZDYNREC>(mainSet, ZSK_DYN, n, npts), 0.0f);
    loadMatter(stateElements<ZMATTER>(mainSet, ZSK_MAT, n, npts));
    ZVECTOR* refs[3] = {oriRef, rigRef, lfixRef};
    for (int t = 0; t < 3; ++t)
        ZCopyVectorArray(npts, stateElements<ZVECTOR>(refSets[t], ZSK_V, n, npts), refs[t]);
    uint32_t* masks[3] = {collActive, collHit, collHistory};
    for (int t = 0; t < 3; ++t)
        ZCopyIntArray(npts, stateElements<int32_t>(collSets[t], ZSK_I, n, npts),
                      reinterpret_cast<int32_t*>(masks[t]));
    // Exclusions are not part of a stored state, so every node starts a loaded state with none.
    for (int e = 1; e <= npts; ++e) collExclude[e] = 0;
}
