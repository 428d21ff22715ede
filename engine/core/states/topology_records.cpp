// topology_records.cpp - the shared check of a state's topology records.
#include "states/topology_records.h"

#include "base/diagnostics.h"

bool ZTopologyRecordsValid(const ZTOPREC* records, int npts, const char* who) {
    // Element 0 is unused, so nodes run 1..npts; an npts of 0 or less checks nothing and returns
    // true.
    for (int e = 1; e <= npts; ++e) {
        const ZTOPREC& r = records[e];
        bool ok = (r.cellFilled == 0 || r.cellFilled == 1) && (r.fixed == 0 || r.fixed == 1);
        // Neighbour 0 means none and passes; once ok is false, later neighbours are not checked.
        for (int k = 0; k < 6; ++k) ok = ok && r.nb[k] >= 0 && r.nb[k] <= npts;
        if (!ok) {
            ZDiag("%s: bad topology record %d\n", who, e);
            return false;
        }
    }
    return true;
}
