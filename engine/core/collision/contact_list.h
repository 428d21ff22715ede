// contact_list.h - the contacts that one collision call finds: a singly
// linked list of records, filled by a search, read by the response and freed
// at the end of the call (or emptied into its spare records, for a list that
// is filled again at every sub-frame).
#ifndef ZELLOID_CONTACT_LIST_H
#define ZELLOID_CONTACT_LIST_H

#include "zelloid_types.h"

class ZAState;

/// One contact between a collision point and a surface face.
struct ZContact {
    ZAState* pointBody;  ///< the solver that owns the colliding point
    ZAState* faceBody;   ///< the solver that owns the face
    int node1;           ///< the colliding node, or the first node of the colliding edge
    int node2;           ///< 0 for a node point, else the edge's second node (the point is the midpoint)
    int face;            ///< face number (1-based) in the face body's surface faces
    int reserved;        ///< always 0
    ZVECTOR hit;         ///< face parameters s, t and the signed distance along the normal
    ZVECTOR normal;      ///< unit face normal at (s, t)
    ZVECTOR facePoint;   ///< the face's point at (s, t), from current positions
    ZVECTOR pointOffset; ///< the offset added to the point of a one-layer gel (else zero)
    ZContact* next;      ///< null at the tail
};

/// A contact list: a local value of one collision call, starting all zero.
struct ZCList {
    ZContact* head = nullptr;
    ZContact* tail = nullptr;
    int count = 0;
    /// Set when a record could not be allocated; the list then takes no more
    /// records until it is cleared, so the searches stop adding.
    int full = 0;
    /// Records of an emptied list, taken again before any is allocated.
    ZContact* spare = nullptr;
};

/// Appends a record with copies of the given values; returns the list, or
/// null when nothing was added (null list or vector, a full list, or no memory:
/// "ZAddToCList :- new failed" is printed and the list marked full).
ZCList* ZAddToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2,
                    int face, int reserved, const ZVECTOR* normal, const ZVECTOR* hit,
                    const ZVECTOR* facePoint, const ZVECTOR* pointOffset);

/// Overwrites every field of the tail when it has the same node pair (the
/// bodies are not compared), else appends; returns |hit distance| (0 when a
/// pointer is null).
float ZMergeToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2,
                    int face, int reserved, const ZVECTOR* normal, const ZVECTOR* hit,
                    const ZVECTOR* facePoint, const ZVECTOR* pointOffset);

/// The search's rule for one more contact: it replaces the tail when the
/// tail is of the same point body, face body and node pair (a nearer face of
/// the same point), else it is appended. A list shared by several searches
/// thus appends the first contact of a search after another pair of bodies.
void ZPutToCList(ZCList* list, ZAState* pointBody, ZAState* faceBody, int node1, int node2, int face,
                 int reserved, const ZVECTOR* normal, const ZVECTOR* hit, const ZVECTOR* facePoint,
                 const ZVECTOR* pointOffset);

/// Frees every record, spare ones too, and empties the list; nothing for a
/// null list.
void ZClearCList(ZCList* list);

/// Empties the list, keeping its records as spares for the next additions
/// (no allocation while a list refilled at every sub-frame stays within the
/// most it held); clears the full mark. Nothing for a null list.
void ZEmptyCList(ZCList* list);

#endif  // ZELLOID_CONTACT_LIST_H
