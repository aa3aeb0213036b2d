// What the gradient fill and the opacity-spread operation share: the
// geometry of a box, the construction shapes of the spread types and their
// placement over a box, the line through a box's centre at an angle, the
// angle between two points, and the walk of a selection's lenses.
//
// Spread types: 700 uniform (no shape), 701 linear (STRAIGHT_LINE), 702
// circular (CIRCLE), 703 elliptical (ELLIPSE), 704 rectangular
// (RECTANGLE), 705 square (SQUARE), 706 contour fitted (no shape).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "geometry/float_point.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"

class GEOM_COMP;
class PICTURE;

// The centre (integer division) and the size of a box; both sizes are 0
// for an empty box.
struct SPREAD_BOX {
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t w = 0;
    int32_t h = 0;
};
SPREAD_BOX spreadBoxOf(const BBOX &box);

// A new construction shape of the type with its default geometry; null for
// the types that have none (700, 706) and for codes outside 700 to 706.
// Out of memory reports code 1 under `where`.
GEOM_COMP *newSpreadShape(int32_t type, const char *where);
// Gives a shape of type 702 to 705 its geometry over the box: the circle of
// radius min(w, h) / 2 about the centre, the ellipse of the box's size, the
// rectangle of its corners, the square of half-side min(w, h) / 2.
void placeSpreadShape(GEOM_COMP *shape, int32_t type, const BBOX &box);

// The ends of the line through the box's centre at the angle (whole
// degrees, y growing downwards: 0 runs left to right, 90 bottom to top),
// the first end behind the centre, the second ahead, both on the box's
// sides.  Any angle, and a box of any proportions, gives ends on the box.
void fitLineEnds(const BBOX &box, int32_t angle, LONG_POINT &first, LONG_POINT &second);

// trunc(atan2(-(y2 - y1), x2 - x1) * 180 / pi): -180 to 180, 0 for a point;
// a direction within a thousandth of a degree of a whole degree is that
// degree.
int32_t angleBetween(const FLOAT_POINT &from, const FLOAT_POINT &to);

// The turn, in whole degrees from -179 to 180, that takes a line at one
// angle to another (0 for 180 and -180, or for 270 and -90).
int32_t turnBetweenAngles(int32_t from, int32_t to);

// The first two knots of a shape (a line, a square's first side); false
// when the shape has fewer.
bool firstTwoKnots(GEOM_COMP *shape, FLOAT_POINT &first, FLOAT_POINT &second);

// The box the selection gives: the picture's box with nothing or raster
// operations selected (modes 0 and 5), the region's with a region (1), the
// union of the selected lenses' regions with lenses or groups (2 to 4).
void selectionBox(PICTURE *picture, SELECTION *selection, BBOX &box);

// Every selected lens in order: the selection's lenses, then the members of
// each selected group; a lens both selected and in a selected group comes
// twice.  Each list's position is kept for other walks.  `fn` answers
// false to stop the walk.
template <class FN>
void forEachSelectedGraphic(SELECTION *selection, FN fn)
{
    if (selection == nullptr) return;
    bool going = true;
    LENS_LIST &lenses = selection->viewLensList();
    lenses.pushPosition();
    LENS *lens = nullptr;
    Boolean found = FALSE;
    for (lenses.viewFirst(&lens, &found); going && found && lens != nullptr; lenses.viewNext(&lens, &found))
        going = fn(static_cast<GRAPHIC *>(lens));
    lenses.popPosition();
    GROUP_LIST &groups = selection->viewGroupList();
    groups.pushPosition();
    GROUP *group = nullptr;
    for (groups.viewFirst(&group, &found); going && found && group != nullptr; groups.viewNext(&group, &found)) {
        GRAPHIC_LIST *members = group->viewMemberList();
        if (members == nullptr) continue;
        members->pushPosition();
        GRAPHIC *member = nullptr;
        Boolean more = FALSE;
        for (members->viewFirst(&member, &more); going && more && member != nullptr; members->viewNext(&member, &more))
            going = fn(member);
        members->popPosition();
    }
    groups.popPosition();
}

// The number of graphics forEachSelectedGraphic visits.
int32_t countSelectedGraphics(SELECTION *selection);
