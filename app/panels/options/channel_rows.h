// The channel rows of the Bucket Fill and Color Change panels: per channel
// (three, and K for CMYK) a letter, an integer edit, a unit label and a
// slider over a placeholder, relabelled, re-ranged and recoloured by the
// colour model.  The K row is shown only for CMYK: for the other models it
// is moved a page to the right, out of the visible column.
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"

#include <array>
#include <cstdint>

class CToolOptionsPanel;

class CChannelRows {
public:
    static constexpr int ROWS = 4;
    static constexpr int K_ROW = 3;
    struct ROW_IDS {
        UINT letter, edit, unit, slider;
    };
    // The model's look: letters, unit texts (null: left as it is), the
    // ranges and the slider colours of the rows.
    struct MODEL_LOOK {
        const char *letters[ROWS];
        const char *units[ROWS];
        int32_t minimum[ROWS];
        int32_t maximum[ROWS];
        COLORREF colours[3];
        bool hasK;
    };

    // Subclasses the edits (FALSE when one cannot be) and puts the sliders
    // over their places, with the values and the look's ranges.
    BOOL Create(CToolOptionsPanel &panel, const std::array<ROW_IDS, ROWS> &ids, const MODEL_LOOK &look);
    // Clamps the values into the look's ranges and shows the look; the K
    // row moves out of the visible column without K, and back into it with
    // K while the first page shows.
    void Apply(CToolOptionsPanel &panel, const MODEL_LOOK &look, bool firstPageShown);
    // A change typed in a row's edit: clamped into its range, the slider
    // following.
    void OnEditChange(int row);
    // Moves the K row out of the visible column (or back into it).
    void PlaceKRow(CToolOptionsPanel &panel, bool visible);
    // Each row enabled or disabled (edit, letter, slider).
    void EnableRow(CToolOptionsPanel &panel, int row, bool enable);
    // The ids of the K row for paging (letter, edit, unit, slider).
    const ROW_IDS &Ids(int row) const { return m_ids[size_t(row)]; }

    int32_t m_values[ROWS] = {0, 0, 0, 0};
    int32_t m_minimum[ROWS] = {0, 0, 0, 0};
    int32_t m_maximum[ROWS] = {100, 100, 100, 100};
    CIntEdit m_edits[ROWS];
    CSliderBar m_sliders[ROWS];

private:
    std::array<ROW_IDS, ROWS> m_ids{};
};
