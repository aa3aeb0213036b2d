// The drag of the selected lenses from one picture view to a place in the
// same or another view: what travels with it (one drag runs at a time, so
// it is process-wide) and the arithmetic the views share.
//
// The outline is gathered once, at the first move over a view, from the
// selection's outline polygons in screen pixels at the zoom of the drag's
// start, relative to the dragged box's top-left corner.  Each point is kept
// in 16 bits a coordinate: a point further than 65535 pixels from the
// corner (a large picture at a high zoom) is held at the edge of that
// range, so the outline is clipped there instead of wrapping round to the
// other side of the box.
//
// The outline is drawn by inverting the display buffer, so drawing it a
// second time at the same place takes it away again.  A polygon flagged
// connected is one polyline through its points; any other polygon is a
// set of points, each drawn as a tick: D pixels down the diagonal from the
// point and, when D > 2, a horizontal line of 2 D pixels from it, with
// D = zoom / 2 but at least 1 (the point itself inverted once).
#pragma once

#include "app/afx/afx_ole.h"
#include "foundation/long_point.h"
#include "platform/display_surface.h"

#include <cstdint>
#include <vector>

class CTessalyView;

// The zoom factor of a view's zoom level: level + 1 from 0 up, else
// 1 / (1 - level) (-1 is one half).
double LensDragZoomFactor(int32_t level);

class LENS_DRAG_OUTLINE {
public:
    void Clear();
    BOOL IsEmpty() const { return m_count == 0; }
    int32_t PointCount() const { return m_count; }
    int32_t PolygonCount() const { return int32_t(m_sizes.size()); }

    // Appends a polygon: each point plus the offset, less the box corner
    // (all in screen pixels at the start zoom), held inside 0..65535.
    void AddPolygon(BOOL connected, const LONG_POINT *points, int32_t count, LONG_POINT offset, int32_t cornerX,
                    int32_t cornerY);
    // The stored point (relative to the box corner).
    LONG_POINT PointAt(int32_t index) const { return LONG_POINT(m_xs[std::size_t(index)], m_ys[std::size_t(index)]); }

    // Inverts the outline on the surface: each point times the scale (the
    // zoom now over the zoom at the start) plus the origin, truncated;
    // ticks sized by the zoom now.
    void Draw(DISPLAY_SURFACE &surface, double scale, int32_t originX, int32_t originY, double zoom) const;

private:
    std::vector<uint32_t> m_flags;
    std::vector<uint32_t> m_sizes;
    std::vector<uint16_t> m_xs;
    std::vector<uint16_t> m_ys;
    int32_t m_count = 0;
    // The polyline of one draw, kept so a draw per mouse move allocates
    // nothing.
    mutable std::vector<DISPLAY_POINT> m_scratch;
};

struct LENS_DRAG_STATE {
    LENS_DRAG_OUTLINE outline;
    // Where inside the dragged box the press was, in picture pixels.
    int32_t grabX = 0, grabY = 0;
    // The dragged box in picture pixels.
    int32_t boxWidth = 0, boxHeight = 0;
    double startZoom = 1.0;
    int32_t startScrollX = 0, startScrollY = 0;
    // The view that took the drop, the drop point in picture pixels and
    // the release point in that view's client coordinates.
    CTessalyView *dropView = nullptr;
    int32_t dropX = 0, dropY = 0;
    int32_t releaseX = 0, releaseY = 0;
};

LENS_DRAG_STATE &lensDragState();

// The effect over a view: copy for files from the desktop wherever they
// are; otherwise none outside the picture, link with Ctrl and Shift, copy
// with Shift, move else (Ctrl alone moves).
DROPEFFECT LensDropEffect(BOOL offersFiles, BOOL insidePicture, DWORD keyState);

// What the view that started a drag answers once the drag is over: the
// drag's own result when the drop was a move into that view (which
// cleared its own-drag flag), else move, copy or nothing.
DROPEFFECT LensDragOutcome(DROPEFFECT dragResult, BOOL ownDragStillSet);

// One coordinate of the drop point in picture pixels: (client - zoom x
// grab) / zoom, each step truncated.
int32_t LensDropCoordinate(int32_t client, double zoom, int32_t grab);

// One coordinate of the outline origin held so that the box stays on the
// picture: from the centring margin (or minus the scroll position when the
// picture is larger than the client side) to that margin + picture side -
// box side x zoom - 0.5, truncated.
int32_t LensConfinedCoordinate(int32_t wanted, int32_t pictureSide, int32_t clientSide, int32_t scroll,
                               int32_t boxSide, double zoom);
