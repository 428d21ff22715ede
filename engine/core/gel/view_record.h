// view_record.h - the per-node record that the screen operations keep for
// every gel node and geometry point. Lives in the core because the gel object
// allocates and frees it with its nodes.
#ifndef ZELLOID_VIEW_RECORD_H
#define ZELLOID_VIEW_RECORD_H

#include <cstdint>

#include "zelloid_types.h"

struct ZVIEWREC {
    int32_t partner[3];  ///< i, j, k link partners to be drawn (gels only), 0 none
    int32_t outcode;     ///< 0 inside the view
    ZVECTOR cam;         ///< the point in scaled camera space: x, y, depth
    ZVECTOR2 view;       ///< view coordinates
    int32_t reserved;    ///< pads the record to ten words
};

static_assert(sizeof(ZVIEWREC) == 40, "a view record is ten 32-bit words");

#endif  // ZELLOID_VIEW_RECORD_H
