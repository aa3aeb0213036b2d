/*
 * Keeps the user's brush choice as plain integers and passes shape, row, column and path type on
 * to the brush box as they change. A setter with a range tests it before storing anything. Shape
 * and the two rows are tied together, because the box has one row and the shape decides which
 * stored row it gets. A tool's defaults come in through these same setters, so the box follows
 * them too. Reading a brush's parameters goes the other way, from the box's table into whole
 * numbers.
 */
#include "paint/brush_settings.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "picture/op_bases/bred_op.h"

#include <cmath>

namespace {

// A brush measure as a whole number: truncated, NaN as 0, kept to int.
int32_t wholeMeasure(float value)
{
    // Infinities end here as well, so an infinite measure gives 0 and not the cap below.
    if (!std::isfinite(value))
        return 0;
    // Converting a float beyond the int range is undefined in C++, so large values stop at a round
    // number below 2147483647.
    if (value >= 2.0e9f)
        return 2000000000;
    if (value <= -2.0e9f)
        return -2000000000;
    return int32_t(value);
}

} // namespace

CBrushSettings &CBrushSettings::instance() { return CBrushBox::instance().viewSettings(); }

void CBrushSettings::tellRow()
{
    if (box_ != nullptr)
        box_->setCurrentRow(uint8_t(GetRow()));
}

int CBrushSettings::SetShape(int shape)
{
    if (shape < ROUND || shape > CUSTOM)
        return 0;
    // Only a move into or out of Custom changes the row in force. Round to Elliptical keeps it;
    // Round to Custom with row_ 2 and customRow_ 0 takes the box from row 2 to row 0.
    const bool rowChanges = (shape == CUSTOM) != (shape_ == CUSTOM);
    shape_ = shape;
    if (box_ != nullptr)
        box_->setCurrentCategory(uint8_t(shape));
    // Must follow the store to shape_, since GetRow() picks the row by it.
    if (rowChanges)
        tellRow();
    return 1;
}

int CBrushSettings::SetRow(int row)
{
    if (row < 0 || row > 4)
        return 0;
    row_ = row;
    // The box holds the row in force only: a plain row stored while Custom
    // is in force waits for the shape to change.
    if (shape_ != CUSTOM)
        tellRow();
    return 1;
}

int CBrushSettings::SetCustomRow(int row)
{
    if (row < 0 || row > 4)
        return 0;
    customRow_ = row;
    if (shape_ == CUSTOM)
        tellRow();
    return 1;
}

int CBrushSettings::SetColumn(int column)
{
    if (column < 0 || column > 11)
        return 0;
    column_ = column;
    if (box_ != nullptr)
        box_->setCurrentColumn(uint8_t(column));
    return 1;
}

int CBrushSettings::SetPathType(int type)
{
    // The box refuses what it has no template for; a type it refused is
    // not kept, so the record never names a template the box lacks.
    if (box_ != nullptr) {
        box_->setCurrentGC(type);
        if (errorPending())
            return 0;
    } else if (type < 0 || type >= BRUSH_BOX_TEMPLATES) {
        return 0;
    }
    pathType_ = type;
    return 1;
}

int CBrushSettings::SetOpacity(int percent)
{
    if (percent < 1 || percent > 100)
        return 0;
    opacity_ = percent;
    return 1;
}

int CBrushSettings::SetSpacing(int percent)
{
    if (percent < 0 || percent > 100)
        return 0;
    spacing_ = percent;
    return 1;
}

int CBrushSettings::SetFade(int percent)
{
    fade_ = percent;
    return 1;
}

int CBrushSettings::SetChannels(int code)
{
    channels_ = code;
    return 1;
}

int CBrushSettings::ViewBrushParameters(int shape, int row, int column, BRUSH_PARAMETERS *out) const
{
    if (shape < 0 || shape > 2 || row < 0 || row > 4 || column < 0 || column > 11 || box_ == nullptr)
        return 0;
    BRUSH *brush = nullptr;
    box_->viewBrushAt(uint8_t(column), uint8_t(shape), uint8_t(row), &brush);
    if (brush == nullptr)
        return 0;
    float width = 0.0f, height = 0.0f, softness = 0.0f;
    brush->viewSize(&width, &height);
    brush->viewSoftness(&softness);
    // Size and angle are truncated as they are; the two fractions become percents first, so a
    // softness of 0.5 gives 50.
    out->size = wholeMeasure(width);
    out->softness = wholeMeasure(softness * 100.0f);
    out->roundness = wholeMeasure(brush->viewTipRoundness() * 100.0f);
    out->angle = wholeMeasure(brush->viewTipAngle());
    return 1;
}

void CBrushSettings::ApplyToolDefaults()
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    BRED_OP *op = nullptr;
    session->viewCurrentToolOp(&op);
    if (op == nullptr)
        return;
    ApplyDefaultsOf(op, op->viewKind());
}

void CBrushSettings::ApplyDefaultsOf(BRED_OP *op, int32_t kind)
{
    if (op == nullptr || (!op->usesInterpreter() && kind != KIND_AREA))
        return;
    int16_t column = 0, shape = 0, row = 0;
    op->viewDefaultBrush(&column, &shape, &row);
    int32_t spacing = 0;
    op->viewDefaultSpacing(&spacing);
    float opacity = 1.0f;
    if (kind != KIND_AREA)
        op->viewDefaultOpacity(&opacity);
    // Tested before the first setter, so defaults that could not be read change no setting.
    if (errorPending() || kind == KIND_OPACITY_ONLY)
        return;
    SetColumn(column);
    SetShape(shape);
    if (shape == CUSTOM)
        SetCustomRow(row);
    else
        SetRow(row);
    if (kind != KIND_AREA)
        SetOpacity(wholeMeasure(opacity * 100.0f));
    SetSpacing(spacing);
    SetPathType(0);
}
