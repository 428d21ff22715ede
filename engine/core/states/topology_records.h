// topology_records.h - the one check of a state's topology records that
// both the gel record reader and the solver's state load apply.
#ifndef ZELLOID_TOPOLOGY_RECORDS_H
#define ZELLOID_TOPOLOGY_RECORDS_H

#include "states/state_sets.h"

/// True when the topology records of nodes 1..npts can be loaded into a
/// solver: cell-fill and fixed flags of 0 or 1, every neighbour a node
/// number in 0..npts. Otherwise writes "<who>: bad topology record <node>\n"
/// for the first bad node and returns false. Records come from files, so a
/// reader that accepts a state must accept no state the solver refuses.
bool ZTopologyRecordsValid(const ZTOPREC* records, int npts, const char* who);

#endif  // ZELLOID_TOPOLOGY_RECORDS_H
