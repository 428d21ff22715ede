// gel_screen.h - a gel on the host's screen through a camera: projection of
// the nodes into the gel's view records, the links to be drawn, iteration of
// projected nodes, links and faces for the host's drawing, rectangle
// selection into a part, the draw masks, and picking of nodes and faces.
//
// Each function works on one gel, so that the group operations can run them
// over a selection. Nothing here draws; callbacks get the gel's owner handle
// first and its user-data word last, and pointers into the gel's own view
// records or positions that are valid during the call only.
#ifndef ZELLOID_GEL_SCREEN_H
#define ZELLOID_GEL_SCREEN_H

#include "camera/zcamera.h"
#include "gel/zobject.h"
#include "zelloid_types.h"

class CZLGelObject;

typedef void (*ZLNodeView2Callback)(CZLGelObject* owner, ZVECTOR2* view, unsigned long userData);
typedef void (*ZLNodeView3Callback)(CZLGelObject* owner, ZVECTOR* pos, unsigned long userData);
typedef void (*ZLLinkView2Callback)(CZLGelObject* owner, ZVECTOR2* a, ZVECTOR2* b, unsigned long userData);
typedef void (*ZLFaceView4Callback)(CZLGelObject* owner, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d,
                                    unsigned long userData);

// The part kinds of the node selection and the draw masks (ZKIND_*) are the
// public ones of zelloid_types.h.

namespace zlscreen {

/// The link pass: clears the link partners of every view record, then
/// records, by the camera's gel link mode, the links of the surface faces
/// facing the camera (every face of a flat gel; any mode but 0 and 4), every
/// lattice link of a filled cell (mode 4) or none (mode 0). A link is kept
/// in the record of its lower node.
void projectNodes(ZObject* gel, const ZCamera* cam);
/// The link pass, then the camera point, view point and outcode of every node.
void viewTransform(ZObject* gel, const ZCamera* cam);

/// Outward test of face f's corner nodes: true when the face turns its front
/// to the camera (its normal (D - A) x (B - A) points at the camera); c
/// receives the face's centre.
bool faceFacesCamera(const ZObject* gel, const ZFACE4& f, const ZCamera* cam, ZVECTOR* c);

/// Adds (op 1) or removes (op -1) the nodes whose window pixel lies strictly
/// inside the rectangle to part part of the kinds, with editPart's refusals.
void editLoopedPart(ZObject* gel, int part, int kind, int op, const ZGWININFO* win, const ZCamera* cam, int x0,
                    int y0, int x1, int y1);
/// Edits the draw masks of the kinds: op 3 clears them, op 1 sets bit part,
/// op 0 clears it; nothing for a part outside 0..31 or another op.
void editDrawPart(ZObject* gel, int part, int kind, int op);
/// Projects the gel, then reports the view coordinates of the selected nodes.
void iterateV2(ZObject* gel, int part, int kind, int draw, const ZCamera* cam, ZLNodeView2Callback cb);
/// Reports the current positions of the selected nodes.
void iterateV3(ZObject* gel, int part, int kind, int draw, ZLNodeView3Callback cb);
/// Projects the gel, then reports its recorded links with at least one end in
/// view (camera gel link mode with bit 2 or 4 only), the outside end moved to
/// where the link leaves the view.
void iterateL2(ZObject* gel, const ZCamera* cam, ZLLinkView2Callback cb);
/// Reports the current positions of the corners of every surface face.
void iterateF4(ZObject* gel, ZLFaceView4Callback cb);
/// The node of motion part part (part & 31) nearest to the pixel; 0 and a
/// zero out when the part has no node.
void nearestR2(ZObject* gel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* node,
               ZVECTOR* out);
/// The node of motion part part nearest to the point (x, y, z).
void nearestR3(ZObject* gel, int part, int x, int y, int z, int* node, ZVECTOR* out);
/// The face nearest to the pixel: the flat or the solid picking.
void nearestF4(ZObject* gel, int part, int x, int y, int extra, const ZGWININFO* win, const ZCamera* cam,
               int* face, int* dir, ZVECTOR* out);
/// A flat gel's cell nearest to the pixel, by the link midpoints.
void nearestF4Flat(ZObject* gel, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* face, int* dir,
                   ZVECTOR* out);
/// A solid gel's surface face facing the camera whose centre is nearest to
/// the pixel, within 1000 square pixels, with all four nodes in motion part
/// part (1..31).
void nearestF4Solid(ZObject* gel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* face,
                    int* dir, ZVECTOR* out);

}  // namespace zlscreen

#endif  // ZELLOID_GEL_SCREEN_H
