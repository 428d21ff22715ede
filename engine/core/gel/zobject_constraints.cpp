// zobject_constraints.cpp - the gel object's constraint calls, handed to its
// solver; a gel that is not physical does nothing.
#include "gel/zobject.h"
#include "solver/astate.h"

// When a solver is attached, each call in this group passes its arguments straight to it; a gel
// without a solver ignores the call.
void ZObject::setOri(int p, ZMATRIX* M) {
    if (solver != nullptr) solver->setOri(p, M);
}

void ZObject::sustainOri(int p, ZMATRIX* M) {
    if (solver != nullptr) solver->sustainOri(p, M);
}

void ZObject::setRig(int p) {
    if (solver != nullptr) solver->setRig(p);
}

void ZObject::sustainRig(int p) {
    if (solver != nullptr) solver->sustainRig(p);
}

void ZObject::setLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    if (solver != nullptr) solver->setLFix(p, v, M);
}

void ZObject::sustainLFix(int p, ZVECTOR* v, ZMATRIX* M) {
    if (solver != nullptr) solver->sustainLFix(p, v, M);
}

// With no solver attached, the calls that return a count give 0 instead of calling through;
// otherwise the solver's result is returned unchanged.
int ZObject::sustainWalls(int p, int mask, ZWALLS* walls) {
    return solver != nullptr ? solver->sustainWalls(p, mask, walls) : 0;
}

// The test function pointer is handed to the solver as given; this method never calls it itself.
int ZObject::sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*)) {
    return solver != nullptr ? solver->sustainPlane(p, P, N, test) : 0;
}

void ZObject::sustainCursor(ZBUTTONINFO* b) {
    if (solver != nullptr) solver->sustainCursor(b);
}
