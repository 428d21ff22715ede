// zgroup_glue.cpp - gels of a group glued node to node.
//
// A link is the pair of partner words of two nodes (the solver's glue
// partner, saved as word 15 of the node's topology record in stored state
// 0). The words hold node numbers only; the group keeps beside each glued
// node the number of the gel its partner belongs to, so that with three or
// more gels a node is never pulled toward the node of the same number in
// another gel. A link whose partner gel is not known (gels read back, or a
// solver built again) finds it again from the words: the gel whose node
// names this node back, the nearest when several do. A word that no node
// names back is kept as it is: setGlue's scan order leaves such one-sided
// words on purpose, they are saved with the gel, and the self-collision
// search reads them; they are never sustained.
#include "base/part_mask.h"
#include "groups/zgroup.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace {

float distance2(const ZVECTOR& a, const ZVECTOR& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool gluable(const ZObject* g) {
    return g->solver != nullptr && g->solver->gluePartner != nullptr && g->motionMask != nullptr &&
           g->pos != nullptr;
}

}  // namespace

void ZGroup::writeGlue(ZObject* gel, int node, int partner, int partnerGel) {
    gel->solver->gluePartner[node] = partner;
    if (ZTOPREC* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0)) top[node].gluePartner = partner;
    GlueTags& tags = glueTags[gel];
    const size_t size = static_cast<size_t>(gel->npts) + 1;
    if (tags.partner.size() != size) {
        tags.partner.assign(size, 0);
        tags.gel.assign(size, 0);
    }
    tags.partner[node] = partner;
    tags.gel[node] = partner != 0 ? partnerGel : 0;
}

ZObject* ZGroup::findMutualPartner(ZObject* first, ZObject* gel, int node, int partner) {
    ZObject* best = nullptr;
    float bestD = 0.0f;
    for (ZObject* g = first; g != nullptr; g = g->next) {
        if (!gluable(g) || partner < 1 || partner > g->solver->npts) continue;
        if (g == gel && partner == node) continue;  // a node is never its own partner
        if (g->solver->gluePartner[partner] != node) continue;
        const float d = distance2(gel->pos[node], g->pos[partner]);
        if (best == nullptr || d < bestD) {
            best = g;
            bestD = d;
        }
    }
    return best;
}

int ZGroup::partnerGelIn(ZObject* first, GlueTagMap* tagMap, ZObject* gel, int node) {
    if (gel == nullptr || !gluable(gel) || node < 1 || node > gel->solver->npts) return 0;
    const int partner = gel->solver->gluePartner[node];
    if (partner == 0) return 0;
    auto it = tagMap->find(gel);
    if (it != tagMap->end() && static_cast<size_t>(node) < it->second.partner.size() &&
        it->second.partner[node] == partner && it->second.gel[node] != 0)
        return it->second.gel[node];
    // No tag for this partner word: find the gel that names the node back.
    ZObject* g = findMutualPartner(first, gel, node, partner);
    if (g == nullptr) return 0;
    GlueTags& tags = (*tagMap)[gel];
    const size_t size = static_cast<size_t>(gel->npts) + 1;
    if (tags.partner.size() != size) {
        tags.partner.assign(size, 0);
        tags.gel.assign(size, 0);
    }
    tags.partner[node] = partner;
    tags.gel[node] = g->geln;
    return g->geln;
}

int ZGroup::gluePartnerGel(ZObject* gel, int node) { return partnerGelIn(head, &glueTags, gel, node); }

void ZGroup::findGlueTags(ZObject* first, GlueTagMap* tags) {
    for (ZObject* g = first; g != nullptr; g = g->next) {
        if (!gluable(g)) continue;
        for (int i = 1; i <= g->solver->npts; ++i)
            if (g->solver->gluePartner[i] != 0) partnerGelIn(first, tags, g, i);
    }
}

void ZGroup::relinkGlue() {
    // Tags of gels read before may name gels that no longer exist. Only the
    // tags are rebuilt: every partner word stays as read.
    GlueTagMap fresh;
    findGlueTags(head, &fresh);
    glueTags.swap(fresh);
}

void ZGroup::setGlue(int sel1, int sel2, int part1, int part2, int mode, float dist) {
    if (mode != 0 && mode != 1) return;
    const float d2 = dist * dist;
    const uint32_t bit1 = ZPartBitInRange(part1);
    const uint32_t bit2 = ZPartBitInRange(part2);
    if (bit1 == 0 || bit2 == 0) return;
    for (ZObject* A = head; A != nullptr; A = A->next) {
        if (!matches(A, sel1) || !gluable(A)) continue;
        for (ZObject* B = head; B != nullptr; B = B->next) {
            if (!matches(B, sel2) || !gluable(B) || B->geln < A->geln) continue;
            const bool sameGel = A->geln == B->geln;
            for (int i = 1; i <= A->solver->npts; ++i) {
                if ((A->motionMask[i] & bit1) == 0) continue;
                for (int j = 1; j <= B->solver->npts; ++j) {
                    if ((B->motionMask[j] & bit2) == 0) continue;
                    if (mode == 1) {
                        if (!(distance2(A->pos[i], B->pos[j]) <= d2) || (sameGel && !(i < j))) continue;
                        writeGlue(A, i, j, B->geln);
                        writeGlue(B, j, i, A->geln);
                    } else {
                        writeGlue(A, i, 0, 0);
                        writeGlue(B, j, 0, 0);
                    }
                }
            }
        }
    }
}

void ZGroup::sustainGlue(int sel1, int sel2, int part1, int part2) {
    const uint32_t bit1 = ZPartBitInRange(part1);
    const uint32_t bit2 = ZPartBitInRange(part2);
    if (bit1 == 0 || bit2 == 0) return;
    for (ZObject* A = head; A != nullptr; A = A->next) {
        if (!matches(A, sel1) || !gluable(A) || A->npts < 1) continue;
        ZAState& a = *A->solver;
        for (ZObject* B = head; B != nullptr; B = B->next) {
            if (!matches(B, sel2) || !gluable(B) || B->geln < A->geln) continue;
            ZAState& b = *B->solver;
            for (int i = 1; i <= a.npts; ++i) {
                if ((a.motionMask[i] & bit1) == 0) continue;
                const int j = a.gluePartner[i];
                // A partner outside B's nodes is no link of B's.
                if (j < 1 || j > b.npts || b.gluePartner[j] != i) continue;
                if (!(j > i || A->geln != B->geln) || (b.motionMask[j] & bit2) == 0) continue;
                // Both ends must belong to these two gels.
                if (gluePartnerGel(A, i) != B->geln || gluePartnerGel(B, j) != A->geln) continue;
                const float mA = a.mass[i];
                const float mB = b.mass[j];
                if (!(mA + mB != 0.0f)) continue;
                const float w = 1.0f / (mA + mB);
                const float gx = (b.pos[j].x + b.dispX[j]) - (a.pos[i].x + a.dispX[i]);
                const float gy = (b.pos[j].y + b.dispY[j]) - (a.pos[i].y + a.dispY[i]);
                const float gz = (b.pos[j].z + b.dispZ[j]) - (a.pos[i].z + a.dispZ[i]);
                if (a.fixed == nullptr || a.fixed[i] != 1) {
                    a.dispX[i] += mB * w * gx;
                    a.dispY[i] += mB * w * gy;
                    a.dispZ[i] += mB * w * gz;
                }
                if (b.fixed == nullptr || b.fixed[j] != 1) {
                    b.dispX[j] -= mA * w * gx;
                    b.dispY[j] -= mA * w * gy;
                    b.dispZ[j] -= mA * w * gz;
                }
            }
        }
    }
}
