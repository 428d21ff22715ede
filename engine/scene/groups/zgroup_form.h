// zgroup_form.h - the form's edits of a gel that may belong to a gel group:
// the gel is rebuilt from the form and the old one deleted (through its group).
#ifndef ZELLOID_ZGROUP_FORM_H
#define ZELLOID_ZGROUP_FORM_H

#include "form/form.h"
#include "groups/zgroup.h"

namespace ZGroupForm {

/// Most lattice points along one axis that an extrusion may reach.
constexpr int kMaxExtrudedPoints = 100;

/// Fills (op 1) or empties (op -1) the cell beside surface face f of gel and
/// rebuilds the gel from the form, physical and at rest; with a group the old
/// gel leaves it and the new one is appended. matter (when not null) receives
/// node 1's matter, which every node of the new gel gets. Null, with nothing
/// changed, for a null form or gel, a face outside 1..faces, a gel without
/// stored states or a gel not in the given group.
ZObject* editTopology(ZForm* form, ZGroup* group, ZObject* gel, ZMATTER* matter, int op, int face);

/// Grows gel by n layers at the upper (axis 1, 2, 3) or lower (-1, -2, -3)
/// end of i, j or k by repeating the end layer; the new gel has no solver and
/// is in no group. n = 0 or another axis rebuilds the gel as it is. Null,
/// with nothing changed, for a null form or gel, n < 0, a box that would
/// pass kMaxExtrudedPoints points along the axis or a gel not in the given
/// group.
ZObject* extrudeObject(ZForm* form, ZGroup* group, ZObject* gel, ZMATTER* matter, int axis, int n);

}  // namespace ZGroupForm

#endif  // ZELLOID_ZGROUP_FORM_H
