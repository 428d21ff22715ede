// host_gels.h - what the example scenes do with a gel through its handles:
// fill a form from a lattice, read the node positions.
#ifndef ZELLOID_SCENES_HOST_GELS_H
#define ZELLOID_SCENES_HOST_GELS_H

#include <cstddef>
#include <vector>

#include "gel_lattice_picture.h"
#include "zelloid.h"

/// Fills every filled cell of the lattice in the form.
inline void FillForm(CZLGelForm& form, const GelLattice& lattice) {
    for (int k = 1; k < lattice.nk(); ++k)
        for (int j = 1; j < lattice.nj(); ++j)
            for (int i = 1; i < lattice.ni(); ++i)
                if (lattice.filled(i, j, k)) form.fillElement(i, j, k);
}

/// The gel's current node positions, 1-based (entry 0 is the zero vector).
inline std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &out[e]);
    return out;
}

#endif  // ZELLOID_SCENES_HOST_GELS_H
