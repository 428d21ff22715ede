// contact_list.cpp - appending, merging and freeing contact records.
#include "collision/contact_list.h"

#include <cmath>
#include <new>

#include "base/diagnostics.h"

namespace {

// Copies every field except next, which each caller sets itself; the four vectors are
// dereferenced, so they must already be checked for null.
void fill(ZContact* c, ZAState* pointBody, ZAState* faceBody, int node1, int node2, int face,
          int reserved, const ZVECTOR* normal, const ZVECTOR* hit, const ZVECTOR* facePoint,
          const ZVECTOR* pointOffset) {
    c->pointBody = pointBody;
    c->faceBody = faceBody;
    c->node1 = node1;
    c->node2 = node2;
    c->face = face;
    c->reserved = reserved;
    c->hit = *hit;
    c->normal = *normal;
    c->facePoint = *facePoint;
    c->pointOffset = *pointOffset;
}

// All four vectors are required, since fill copies through each of them.
bool vectorsGiven(const ZVECTOR* a, const ZVECTOR* b, const ZVECTOR* c, const ZVECTOR* d) {
    return a != nullptr && b != nullptr && c != nullptr && d != nullptr;
}

}  // namespace

ZCList* ZAddToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2,
                    int face, int reserved, const ZVECTOR* normal, const ZVECTOR* hit,
                    const ZVECTOR* facePoint, const ZVECTOR* pointOffset) {
    if (list == nullptr || list->full != 0 || !vectorsGiven(normal, hit, facePoint, pointOffset))
        return nullptr;
    // Running out of memory in the middle of a search must not end the host:
    // the contacts found so far are still resolved.
    ZContact* c = list->spare;
    // A spare record from an emptied list is taken first, so a list refilled every sub-frame
    // allocates only once it holds more records than it ever has before.
    if (c != nullptr)
        list->spare = c->next;
    else
        c = new (std::nothrow) ZContact;
    if (c == nullptr) {
        ZDiag("ZAddToCList :- new failed\n");
        list->full = 1;
        return nullptr;
    }
    fill(c, pointBody, faceBody, node1, node2, face, reserved, normal, hit, facePoint, pointOffset);
    // A reused spare still links into the spare chain, so next must be cut before the record
    // becomes the tail.
    c->next = nullptr;
    // On an empty list the new record becomes both head and tail.
    if (list->head != nullptr)
        list->tail->next = c;
    else
        list->head = c;
    list->tail = c;
    ++list->count;
    return list;
}

float ZMergeToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2,
                    int face, int reserved, const ZVECTOR* normal, const ZVECTOR* hit,
                    const ZVECTOR* facePoint, const ZVECTOR* pointOffset) {
    if (list == nullptr || !vectorsGiven(normal, hit, facePoint, pointOffset)) return 0.0f;
    ZContact* tail = list->tail;
    // Only the node pair decides: a tail for node 5 with node2 0, met again by node 5 with node2
    // 0, is overwritten in place and count stays the same.
    if (tail != nullptr && tail->node1 == node1 && tail->node2 == node2)
        fill(tail, pointBody, faceBody, node1, node2, face, reserved, normal, hit, facePoint,
             pointOffset);
    else
        ZAddToCList(list, pointBody, faceBody, node1, node2, face, reserved, normal, hit, facePoint,
                    pointOffset);
    // The distance is returned even when the append was refused (full list or no memory).
    return std::fabs(hit->z);
}

void ZPutToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2, int face,
                 int reserved, const ZVECTOR* normal, const ZVECTOR* hit, const ZVECTOR* facePoint,
                 const ZVECTOR* pointOffset) {
    if (list == nullptr) return;
    const ZContact* tail = list->tail;
    // A tail of other bodies forces an append; with the same bodies, or an empty list, the merge
    // decides, and on an empty list it appends.
    if (tail != nullptr && (tail->pointBody != pointBody || tail->faceBody != faceBody))
        ZAddToCList(list, pointBody, faceBody, node1, node2, face, reserved, normal, hit, facePoint, pointOffset);
    else
        ZMergeToCList(list, pointBody, faceBody, node1, node2, face, reserved, normal, hit, facePoint,
                      pointOffset);
}

namespace {

// Deletes each record from c onward along its next links.
void freeChain(ZContact* c) {
    while (c != nullptr) {
        ZContact* next = c->next;
        delete c;
        c = next;
    }
}

}  // namespace

void ZClearCList(ZCList* list) {
    if (list == nullptr) return;
    freeChain(list->head);
    // Spare records are owned by the list too and are freed with it.
    freeChain(list->spare);
    list->head = nullptr;
    list->tail = nullptr;
    list->spare = nullptr;
    list->count = 0;
    // Clearing the full mark lets the list take records again after a failed allocation.
    list->full = 0;
}

void ZEmptyCList(ZCList* list) {
    if (list == nullptr) return;
    // The whole used chain is spliced in front of the spares; tail->next must be linked before
    // spare is overwritten, and an empty list leaves the spares as they are.
    if (list->tail != nullptr) {
        list->tail->next = list->spare;
        list->spare = list->head;
    }
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
    list->full = 0;
}
