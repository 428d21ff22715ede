// contact_relaxation.h - the relaxation of a contact list over the solvers
// its contacts name: one gel colliding with itself (one solver) or the gels
// of a group colliding with each other (many), by the same rounds and the
// same stop rule.
#ifndef ZELLOID_CONTACT_RELAXATION_H
#define ZELLOID_CONTACT_RELAXATION_H

class ZAState;
struct ZCList;

/// One solver of a relaxation, with the hit threshold of its sub-frame
/// (its step context's hitThreshold).
struct ZRelaxedSolver {
    ZAState* solver;
    float hitThreshold;
};

/// Most rounds of contact steps in one relaxation.
constexpr int kRelaxIterations = 10;

/// Fastest that a contact pushes out a point already behind a face when the
/// sub-frame began (m/s): the depth beyond this speed times the time step is
/// left for the sub-frames after. A point that a sub-frame's motion carries
/// behind a face is stopped whole.
constexpr float kContactPushOutSpeed = 0.5f;

/// Relaxes the contacts of list over solvers[0..count-1] (every solver a
/// contact names, each once): the solvers' correction accumulators are
/// cleared, then each round clears the round's accumulators, applies every
/// contact step and commits the corrections; the rounds stop once the
/// largest correction of a round is below 0.0015 x dt (dt: the contact time
/// step, 0 or less runs every round). The corrections stay in the solvers'
/// correction arrays for the caller to apply to its parts. 1 when a contact
/// step applied a correction.
int ZRelaxContacts(const ZCList* list, const ZRelaxedSolver* solvers, int count, float dt);

#endif  // ZELLOID_CONTACT_RELAXATION_H
