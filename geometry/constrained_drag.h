// CONSTRAINED_DRAG: what the constrained polyline and curve share: a
// template placed and sized with one drag.  It holds the template (a copy
// of the outline given at construction, kept until the drag ends), the
// template box taken at the first positioning, the anchor, the last
// position and the event being handled, and stretches the template from
// its box onto the drag box between the anchor and the corner.  The
// reference point is the template's top-left, or its centre when sizing
// from the centre; a template without width or height is scaled as if it
// were one unit across.  Each kind supplies its whole-pixel rule, corner
// rule and pixel inclusion.
#pragma once

#include <algorithm>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "geometry/analytic_shape.h"
#include "geometry/float_point.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_services.h"

class V787_EVENT;

struct DRAG_FRAME {
    float cx = 0, cy = 0;  // template reference point
    float sx = 1, sy = 1;  // template extents
    float x0 = 0, y0 = 0;  // where the reference point lands
    float dx = 0, dy = 0;  // drag extents
};

template <class BASE>
class CONSTRAINED_DRAG : public BASE {
public:
    // A shape that goes while its button is still held (a press whose
    // release never came) ends the construction it began: the next shape
    // would otherwise be taken as still under construction.
    ~CONSTRAINED_DRAG() override
    {
        if (buttonHeld)
            ANALYTIC_SHAPE::constructionFlag = FALSE;
        dropTemplate();
    }
    const FLOAT_POINT_ARRAY *viewTemplate() const { return dragTemplate; }
    // A shape placed by its setters has no template: this makes its
    // outline as it stands the template the next drag stretches.
    void takeOutlineAsTemplate(const char *where)
    {
        CALL_GUARD guard;
        FLOAT_POINT_ARRAY *knots = this->viewKnotArray();
        if (errorPending() || knots == nullptr) return;
        FLOAT_POINT_ARRAY *copy = copyOf(knots, where);
        if (copy == nullptr) return;
        dropTemplate();
        dragTemplate = copy;
    }
    Boolean isButtonHeld() const { return buttonHeld; }
    // A copy is drawn by the same drag: the tools hand out duplicates of
    // their preset shape, whose knots go at the press, so the template
    // must travel with the outline.
    void copyTo(GEOM_COMP *dest) override
    {
        CALL_GUARD guard;
        BASE::copyTo(dest);
        auto *other = dynamic_cast<CONSTRAINED_DRAG *>(dest);
        if (errorPending() || other == nullptr || other == this) return;
        other->dropTemplate();
        if (dragTemplate != nullptr) other->dragTemplate = copyOf(dragTemplate, "CONSTRAINED_DRAG::copyTo( GEOM_COMP * )");
    }

protected:
    explicit CONSTRAINED_DRAG(const ImplConstr &args) : BASE(args) {}
    template <class... POINTS>
    CONSTRAINED_DRAG(Boolean closed, POINTS... points_and_args) : BASE(closed, points_and_args...)
    {
    }

    // Keeps a copy of the template; a new shape also shows one as its
    // knots until the first drag.
    void takeTemplate(Boolean closed, FLOAT_POINT_ARRAY *template_points, const char *where)
    {
        CALL_GUARD guard;
        if (errorPending()) return;
        this->body[analytic_body::CLOSED] = closed ? 1 : 0;
        if (template_points == nullptr) return;
        FLOAT_POINT_ARRAY *shown = nullptr;
        if (this->viewFile() == nullptr) {
            shown = copyOf(template_points, where);
            if (shown == nullptr) return;
        }
        dragTemplate = copyOf(template_points, where);
        if (dragTemplate == nullptr) {
            delete shown;
            return;
        }
        if (shown != nullptr) {
            this->setKnotArray(shown);
            this->compBBox();
        }
    }

    void dropTemplate()
    {
        delete dragTemplate;
        dragTemplate = nullptr;
        templateBox = FLOAT_BBOX();
    }

    // Erases the outline as last shown, puts a copy of the template in
    // place at the first positioning, and hands the frame for the corner;
    // false when there is nothing to stretch (the drag ended) or on an
    // error.
    bool beginStretch(const FLOAT_POINT &corner, DRAG_FRAME &f, const char *where)
    {
        if (dragTemplate == nullptr) return false;
        redrawOnLayer();
        if (errorPending()) return false;
        if (this->viewKnotArray() == nullptr) {
            FLOAT_POINT_ARRAY *copy = copyOf(dragTemplate, where);
            if (copy == nullptr) return false;
            this->setKnotArray(copy);
            this->compBBox();
            this->viewBBox(templateBox);
        }
        const FLOAT_BBOX &t = templateBox;
        f = DRAG_FRAME();
        f.cx = t.left;
        f.cy = t.top;
        f.sx = t.right - t.left;
        f.sy = t.bottom - t.top;
        if (this->viewCentredFlag()) {
            f.cx = (t.left + t.right) / 2.0f;
            f.cy = (t.top + t.bottom) / 2.0f;
            f.sx = (t.right - t.left) / 2.0f;
            f.sy = (t.bottom - t.top) / 2.0f;
        }
        if (!(f.sx >= 1.0f)) f.sx = 1.0f;
        if (!(f.sy >= 1.0f)) f.sy = 1.0f;
        f.dx = corner.x - anchor.x;
        f.dy = corner.y - anchor.y;
        f.x0 = anchor.x;
        f.y0 = anchor.y;
        return true;
    }

    // Maps every template point through the frame, then shows the result.
    void finishStretch(const DRAG_FRAME &f)
    {
        FLOAT_POINT_ARRAY &knots = *this->viewKnotArray();
        const int32_t count = std::min(dragTemplate->viewMemberCount(), knots.viewMemberCount());
        for (int32_t i = 0; i < count; ++i) {
            const FLOAT_POINT t = dragTemplate->viewPoint(i);
            FLOAT_POINT p(f.x0 + (t.x - f.cx) * f.dx / f.sx, f.y0 + (t.y - f.cy) * f.dy / f.sy);
            p.tag = t.tag;
            knots.setPoint(i, p);
        }
        // The outline moved: loops cached for its band are stale.
        this->dropLoopCache();
        this->compBBox();
        redrawOnLayer();
    }

    // Runs a positioning with the event at hand for the corner rule.
    template <class POSITION>
    void withEvent(const V787_EVENT &event, POSITION position)
    {
        currentEvent = &event;
        position();
        currentEvent = nullptr;
    }

    // The press: the drag starts at the anchor with no knots shown.  An
    // outline a band layer already shows is taken off first: with its knots
    // gone it could never be erased again.
    void startDrag(const FLOAT_POINT &p)
    {
        ANALYTIC_SHAPE::constructionFlag = TRUE;
        if (this->viewKnotArray() != nullptr)
            redrawOnLayer();
        FLOAT_POINT_ARRAY *knots = this->viewKnotArray();
        this->setKnotArray(nullptr);
        delete knots;
        anchor = lastPosition = p;
        buttonHeld = TRUE;
    }

    // The release: the drag is over and the template goes.
    void endDrag()
    {
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        this->compBBox();
        dropTemplate();
        buttonHeld = FALSE;
    }

    FLOAT_POINT_ARRAY *dragTemplate = nullptr;
    FLOAT_BBOX templateBox;
    FLOAT_POINT anchor;
    FLOAT_POINT lastPosition;
    const V787_EVENT *currentEvent = nullptr;
    Boolean buttonHeld = FALSE;

private:
    static FLOAT_POINT_ARRAY *copyOf(const FLOAT_POINT_ARRAY *points, const char *where)
    {
        return checkedNew<FLOAT_POINT_ARRAY>(where, points, FLOAT_POINT_ARRAY::newArgs());
    }
    // Draws the outline as it stands once more (inverting).
    void redrawOnLayer()
    {
        if (this->rbandLayer == nullptr) return;
        this->setChanged(FALSE);
        this->rbandLayer->updateShape(this, TRUE);
    }
};
