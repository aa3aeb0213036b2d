/*
 * Fills a combo with the six units and converts pixel values and bounds into them, relying on the
 * entry index being the unit number.
 */
#include "app/panels/size/unit_combo_box.h"

#include "effects/ty_utilities.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CUnitComboBox, CComboBox)

const char *const CUnitComboBox::UNIT_NAMES[6] = {"Pixels", "Inches", "cm", "mm", "Points", "Pica"};

void CUnitComboBox::FillUnits()
{
    // Filling twice would add entries past index 5 that stand for no unit.
    if (GetCount() > 0)
        return;
    for (const char *name : UNIT_NAMES)
        AddString(name);
}

float CUnitComboBox::PixelsToUnit(float resolution, float pixels)
{
    TY_UTILITIES utilities;
    // With nothing selected GetCurSel is negative, and unit 0 is used.
    return utilities.convertUnit(TY_UNIT_PIXELS, std::max(GetCurSel(), 0), resolution, pixels);
}

void CUnitComboBox::GetUnitLimits(float resolution, float minPixels, float maxPixels, float *minTable,
                                  float *maxTable, int32_t count)
{
    TY_UTILITIES utilities;
    float mins[TY_UNIT_COUNT], maxs[TY_UNIT_COUNT];
    for (int32_t unit = 0; unit < TY_UNIT_COUNT; ++unit) {
        mins[unit] = utilities.convertUnit(TY_UNIT_PIXELS, unit, resolution, minPixels);
        maxs[unit] = utilities.convertUnit(TY_UNIT_PIXELS, unit, resolution, maxPixels);
    }
    // Copies at most TY_UNIT_COUNT entries; a smaller count limits what is written, and a larger
    // one leaves the tail untouched.
    std::copy_n(mins, std::min<int32_t>(count, TY_UNIT_COUNT), minTable);
    std::copy_n(maxs, std::min<int32_t>(count, TY_UNIT_COUNT), maxTable);
}
