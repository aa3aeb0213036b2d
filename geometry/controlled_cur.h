// CONTROLLED_CUR: the smooth curve a user builds click by click through
// its knots.  While it is built the open curve's rubber band is a short
// window of the newest knots and the pointer (so that it costs the same
// however long the curve grows); the closed curve's band is the whole loop.
// Each is drawn by putting a point array into the vertex reference and
// asking the rubber-band layer to redraw (an inverting pen: drawing an
// unchanged outline again removes it).  A curve painted while built hands
// its painting operation a four-knot window of the newest knots after each
// click.  Shift with Alt held while moving makes the next segment
// straight.  A double click or Return ends it; leaving the view only marks
// the pointer as gone until it comes back.
//
// Stored as its base (type 17, 80 bytes, eight references).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polycur.h"

constexpr int32_t CONTROLLED_CUR_TYPE = 17;
constexpr int32_t CONTROLLED_CUR_BODY_BYTES = 80;
constexpr int32_t CONTROLLED_CUR_REF_BYTES = 36;

class CONTROLLED_CUR : public POLYCUR {
public:
    static ImplConstr newArgs() { return newPersArgs(CONTROLLED_CUR_TYPE, CONTROLLED_CUR_BODY_BYTES, CONTROLLED_CUR_REF_BYTES); }

    explicit CONTROLLED_CUR(Boolean closed);
    explicit CONTROLLED_CUR(const ImplConstr &args);
    ~CONTROLLED_CUR() override;

    void endConstruction() override;
    void handleEvent(MOTION_EVENT &event) override;
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    using POLYCUR::handleEvent;
    void duplicate(GEOM_COMP **copy_ptr) override;

    void setPaintedWhileBuilt(Boolean painted) { paintedWhileBuilt = painted; }
    Boolean isUnderConstruction() const { return underConstruction; }
    Boolean isPointerLeft() const { return pointerLeft; }
    // The rubber-band window: size, start and point i.
    int16_t viewWindowSize() const { return windowSize; }
    FLOAT_POINT viewWindowPoint(int32_t i) const { return windowPoints[size_t(i)]; }

private:
    void _startConstruction(const FLOAT_POINT &first_point);
    void _terminateConstruction();
    void __updateRBandState(const FLOAT_POINT &x);
    void __noteShapeChange(int16_t offset = 0);
    void __addKnot(const FLOAT_POINT &k);
    void __setWindowPoint(const FLOAT_POINT &x);
    void __shiftWindow();

    void showArray(FLOAT_POINT_ARRAY *array);
    void draw();
    void clearDisplay();
    void restoreBand();
    // Fills the painting window from the newest knots: `count` entries
    // ending at the newest knot, the last repeated when `repeat_last`.
    void showPaintingWindow(int32_t count, bool repeat_last);
    FLOAT_POINT knotFromEnd(int32_t back) const;
    bool isWorking(const FLOAT_POINT_ARRAY *array) const;
    void freeWorkingArrays();

    Boolean straightPending = FALSE;
    Boolean rebuildPending = FALSE;
    Boolean moved = FALSE;
    Boolean tailPending = FALSE;
    Boolean underConstruction = FALSE;
    Boolean buttonHeld = FALSE;
    Boolean pointerLeft = FALSE;
    Boolean paintedWhileBuilt = FALSE;
    int16_t marker2 = 0;
    int32_t knotCount = 0;
    int16_t windowSize = 0;
    int16_t windowStart = 0;
    std::vector<FLOAT_POINT> windowPoints;
    std::vector<int32_t> windowFlags;
    BBOX bandBox;
    std::vector<FLOAT_POINT> knotList;
    FLOAT_POINT lastKnot;
    FLOAT_POINT current;
    FLOAT_POINT lastMotion;
    FLOAT_POINT_ARRAY *finalVertices = nullptr;
    FLOAT_POINT_ARRAY *placeholder = nullptr;
    FLOAT_POINT_ARRAY *paintingWindow = nullptr;
    FLOAT_POINT_ARRAY *band = nullptr;
};
