#include "geometry/rectangle.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

RECTANGLE::RECTANGLE(const ImplConstr &args) : GEOM_COMP(args), upperLeft(0, 0), lowerRight(20, 10)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(RECTANGLE_TYPE, RECTANGLE_BODY_BYTES, RECTANGLE_REF_BYTES / 4 - 1);
}

RECTANGLE::~RECTANGLE() = default;

void RECTANGLE::setCorners(const LONG_POINT &ul, const LONG_POINT &lr)
{
    upperLeft = LONG_POINT(std::min(ul.x, lr.x), std::min(ul.y, lr.y));
    lowerRight = LONG_POINT(std::max(ul.x, lr.x), std::max(ul.y, lr.y));
}

void RECTANGLE::viewCorners(LONG_POINT &ul, LONG_POINT &lr) const
{
    ul = upperLeft;
    lr = lowerRight;
}

Boolean RECTANGLE::isClosed() { return TRUE; }

BBOX RECTANGLE::interiorBox() const
{
    BBOX box(upperLeft.y, upperLeft.x, lowerRight.x, lowerRight.y);
    if (windowIdle[INTERIOR_WINDOW]) return box;
    const BBOX &interiorWindow = windows[INTERIOR_WINDOW];
    return BBOX(std::max(box.top, interiorWindow.top), std::max(box.left, interiorWindow.left),
                std::min(box.right, interiorWindow.right), std::min(box.bottom, interiorWindow.bottom));
}

void RECTANGLE::initForLoadInterior(int32_t reduceFactor)
{
    GEOM_COMP::initForLoadInterior(reduceFactor);
    rowsStarted = FALSE;
}

void RECTANGLE::setInteriorBBox(const BBOX &box)
{
    GEOM_COMP::setInteriorBBox(box);
    rowsStarted = FALSE;
}

void RECTANGLE::loadInterior(PIX_VEC_LIST *list, Boolean *complete)
{
    CALL_GUARD guard;
    *complete = TRUE;
    const BBOX box = interiorBox();
    if (box.isEmpty()) return;
    // A new pass or window starts the rows again.
    if (!rowsStarted) {
        rowsStarted = TRUE;
        nextRow = box.top;
        nextColumn = box.left;
    }
    const int32_t bytesPerPixel = list->viewBytesPerPixel();
    while (nextRow <= box.bottom) {
        const int32_t width = box.right - nextColumn + 1;
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list->addPixRow(nextColumn, nextRow, width, &row, full);
        if (errorPending()) return;
        int32_t granted = 0;
        if (row != nullptr) {
            granted = row->viewCount();
            // Every pixel of a run is fully covered.
            std::memset(row->viewData(), 0, size_t(granted) * size_t(bytesPerPixel));
            for (int32_t i = 0; i < granted; ++i) row->viewData()[std::ptrdiff_t(i) * bytesPerPixel] = 255;
        }
        if (granted < width) {
            nextColumn += granted;
            *complete = FALSE;
            return;
        }
        ++nextRow;
        nextColumn = box.left;
        if (full && nextRow <= box.bottom) {
            *complete = FALSE;
            return;
        }
    }
}
