// The units combo box of the size dialogs: its entries are the six units
// in their numeric order, so the selection is the unit.
#pragma once

#include "app/afx/afx_ctrl.h"

#include <cstdint>

class CUnitComboBox : public CComboBox {
    DECLARE_DYNAMIC(CUnitComboBox)
public:
    // The entry names, index = unit.
    static const char *const UNIT_NAMES[6];

    // Gives an empty combo the six units.
    void FillUnits();
    // Pixels expressed in the selected unit at the resolution.
    float PixelsToUnit(float resolution, float pixels);
    // The pixel bounds in each of the `count` units at the resolution.
    void GetUnitLimits(float resolution, float minPixels, float maxPixels, float *minTable, float *maxTable,
                       int32_t count);
};
