// zobject_collision.cpp - the gel object's collision calls, forwarded to its
// solver; a gel that is not physical does nothing.
#include "gel/zobject.h"
#include "solver/astate.h"

int ZObject::collision(int a, int b, int mode, float thickness, int symmetry) {
    if (solver == nullptr) return 0;
    return solver->collision(a, b, mode, thickness, symmetry);
}

void ZObject::createOTree() {
    if (solver != nullptr) solver->createOTree();
}

void ZObject::updateOTree() {
    if (solver != nullptr) solver->updateOTree();
}

void ZObject::destroyOTree() {
    if (solver != nullptr) solver->destroyOTree();
}
