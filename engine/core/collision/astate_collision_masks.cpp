// astate_collision_masks.cpp - the solver's per-node collision masks (active,
// hit, history, exclusion) and the self-contact merge into a contact list.
#include "base/part_mask.h"
#include "collision/contact_list.h"
#include "solver/astate.h"

namespace {

// Fewer than 8 of the 8 cells sharing node e as a corner are filled. The
// cells' lowest corners are reached through the minus neighbours; a missing
// node on the way means that cell is not filled.
bool onSurface(const ZAState& s, int e) {
    int filled = 0;
    for (int t = 0; t < 8; ++t) {
        int n = e;
        if ((t & 4) != 0 && n != 0) n = s.nbIm[n];
        if ((t & 2) != 0 && n != 0) n = s.nbJm[n];
        if ((t & 1) != 0 && n != 0) n = s.nbKm[n];
        if (n != 0 && s.cellFill[n] != 0) ++filled;
    }
    return filled < 8;
}

// The node's own hit mask or that of one of its six lattice neighbours has bit.
bool nearHit(const ZAState& s, int e, uint32_t bit) {
    const int around[7] = {e, s.nbIp[e], s.nbJp[e], s.nbKp[e], s.nbIm[e], s.nbJm[e], s.nbKm[e]};
    for (int n : around)
        if (n != 0 && (s.collHit[n] & bit) != 0) return true;
    return false;
}

}  // namespace

void ZAState::setCollideMasks(int p, int mode, int flag, int sub, int count) {
    // Any part number is taken modulo 32, as for every collision mask.
    const uint32_t bit = ZPartBitModulo32(p);
    if (npts < 1) return;
    if (sub == count)
        for (int e = 1; e <= npts; ++e)
            collExclude[e] = flag != 0 ? (collExclude[e] | bit) : (collExclude[e] & ~bit);
    if (sub == 1 && (mode == 1 || mode == 2 || mode == 3) && collisionMask != nullptr) {
        const bool topology = nbIm != nullptr && cellFill != nullptr;
        for (int e = 1; e <= npts; ++e) {
            const bool inPart = (collisionMask[e] & bit) != 0;
            const bool history = (collHistory[e] & bit) != 0;
            bool active = inPart;
            if (mode == 2 && history)
                active = topology && nearHit(*this, e, bit) && onSurface(*this, e);
            else if (mode == 3 && history)
                active = (collHit[e] & bit) != 0;
            collActive[e] = active ? (collActive[e] | bit) : (collActive[e] & ~bit);
        }
    }
    for (int e = 1; e <= npts; ++e) collHit[e] &= ~bit;
}

void ZAState::mergeCollideMasks() {
    if (clock == nullptr || clock->subFrame != clock->subFrameCount) return;
    uint32_t hits = 0;
    for (int e = 1; e <= npts; ++e) hits |= collHit[e];
    // History is never narrowed here: it grows until the state is reset or
    // restored, so modes 2 and 3 keep a part's contact region for later frames.
    for (int e = 1; e <= npts; ++e) {
        collHistory[e] = (collHistory[e] | hits) & ~collExclude[e];
        collHit[e] &= ~collExclude[e];
    }
    for (int e = 1; e <= npts; ++e) collExclude[e] = 0;
}

float ZAState::ZAddOrMergeContact(ZCList* list, int n1, int n2, int face, int reserved,
                                  const ZVECTOR* normal, const ZVECTOR* hit,
                                  const ZVECTOR* facePoint, const ZVECTOR* offset) {
    return ZMergeToCList(list, this, this, n1, n2, face, reserved, normal, hit, facePoint, offset);
}
