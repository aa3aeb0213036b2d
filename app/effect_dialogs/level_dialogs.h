// Four smaller colour dialogs: Posterize (levels per channel) and Color
// Change (a signed shift per channel), twins whose three rows follow a
// colour-mode list (RGB, HSB, CMY) and remember each mode's values; Color
// Spread (a two-colour gradient of six kinds, no previews); Threshold (a
// black-and-white cut over the selection's histogram).
#pragma once

#include "app/controls/angle_dial.h"
#include "app/controls/slider_bar.h"
#include "app/effect_dialogs/color_correction_dialogs.h"
#include "app/effect_dialogs/effect_dialog_base.h"

#include <memory>

// Declares four modal-style editors over effect operations, each holding a typed pointer to the
// operation its base class also receives. Working values live in plain members that the getters
// expose, and the controls are attached to them in OnInitDialog. Changes go from control to member
// to operation, so the three must be kept in step. Two of the dialogs share a helper that swaps a
// triple of values when the colour mode changes, and m_ready separates the user's edits from the
// dialog's own writes.
class COLOR;
class COLOR_BRUSH_OP;
class COLOR_SPREAD_OP;
class CONVERT_TO_BW_OP;
class POSTERIZE_OP;

// The three row ids must stay consecutive, as a row is computed by subtracting the first. The edit
// and slider ids need no order; they are looked up through tables.
enum : UINT {
    IDC_LEVELS_MODE = 1012,
    IDC_LEVELS_ROW1 = 1276,
    IDC_LEVELS_ROW2 = 1277,
    IDC_LEVELS_ROW3 = 1278,
    IDC_LEVELS_EDIT1 = 1005,
    IDC_LEVELS_EDIT2 = 1010,
    IDC_LEVELS_EDIT3 = 1029,
    IDC_LEVELS_SLIDER1 = 1006,
    IDC_LEVELS_SLIDER2 = 1026,
    IDC_LEVELS_SLIDER3 = 1027,
    IDC_SPREAD_TYPE = 1273,
    IDC_SPREAD_START = 1199,
    IDC_SPREAD_END = 1274,
    IDC_SPREAD_ANGLE = 1200,
    IDC_SPREAD_ANGLE_SPIN = 1201,
    IDC_SPREAD_DIAL = 1191,
    IDC_SPREAD_DEPTH = 1202,
    IDC_SPREAD_DEPTH_SPIN = 1203,
    IDC_THRESHOLD_LEVEL = 1071,
    IDC_THRESHOLD_SLIDER = 1069,
    IDC_THRESHOLD_AREA = 2130,
    IDD_POSTERIZE = 20503,
    IDD_COLOR_CHANGE = 30724,
    IDD_COLOR_SPREAD = 6227,
    IDD_THRESHOLD = 6322,
};

// The colour modes of the twins' list, with their list positions.
enum : int { LEVELS_MODE_RGB = 1, LEVELS_MODE_CMY = 12, LEVELS_MODE_HSB = 14 };

// The three rows of the twins and the values each mode remembers.
class CLevelRows {
public:
    // Takes the starting triple of each mode. The current values stay zero until the dialog fills
    // them.
    CLevelRows(const int rgb[3], const int hsb[3], const int cmy[3]);
    // Keeps the current triple for the mode in force, takes the one of
    // `mode` and shows its labels; answers the mode's list position.
    int SwitchTo(CWnd *dialog, int mode);
    // RGB is 0, HSB 1 and CMY 2; any other mode answers 0.
    static int PositionOf(int mode);
    static int ModeAt(int position);
    int m_mode = LEVELS_MODE_RGB;
    // The triple in force, which belongs to m_mode. The stored copy for that mode is brought up to
    // date only by SwitchTo, so it can lag behind this one.
    int m_value[3] = {0, 0, 0};

private:
    // Gives write access to the triple stored for a mode.
    int *Remembered(int mode);
    int m_rgb[3], m_hsb[3], m_cmy[3];
};

// Its limits change with the mode, so a mode switch has to renew the ranges of edits and sliders
// before the new levels are written.
class CPosterizeDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CPosterizeDialog)
public:
    CPosterizeDialog(POSTERIZE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    int GetMode() const { return m_rows.m_mode; }
    int GetLevel(int row) const { return m_rows.m_value[row]; }

protected:
    void OnChangeLevel(UINT nID);
    void OnSelChangeMode();
    // Answers for the mode in force, so the result is valid only until the next switch.
    void RangeOf(int row, int *nMin, int *nMax) const;
    void ApplyRanges();
    void WriteLevels();
    void StoreLevels();

    POSTERIZE_OP *m_posterizeOp;
    CLevelRows m_rows;
    CIntEdit m_edit[3];
    CSliderBar m_slider[3];
    // TRUE once the controls are filled, and lowered again while WriteLevels runs.
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

// The limits are the same in each mode, but every row has a switch besides its number.
class CColorChangeDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CColorChangeDialog)
public:
    CColorChangeDialog(COLOR_BRUSH_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetMode() const { return m_rows.m_mode; }
    int GetShift(int row) const { return m_rows.m_value[row]; }
    BOOL IsChannelOn(int row) const { return m_use[row]; }

protected:
    void OnChangeShift(UINT nID);
    void OnChannel(UINT nID);
    void OnSelChangeMode();
    void EnableRows();
    void WriteShifts();

    COLOR_BRUSH_OP *m_brushOp;
    CLevelRows m_rows;
    // Kept per row, not per mode: SwitchTo does not exchange these.
    BOOL m_use[3] = {TRUE, TRUE, TRUE};
    CIntEdit m_edit[3];
    CSliderBar m_slider[3];
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Start and end colour, angle and depth are stored together on each change, although the type
// decides which number fields are enabled.
class CColorSpreadDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CColorSpreadDialog)
public:
    CColorSpreadDialog(COLOR_SPREAD_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    // Declared here and defined in the source file, because COLOR is incomplete in this header and
    // unique_ptr needs the full type to delete it.
    ~CColorSpreadDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetSpreadType() const { return m_spreadType; }
    int GetAngle() const { return m_angle; }
    int GetDepth() const { return m_depth; }
    COLORREF GetStartColor() const;
    COLORREF GetEndColor() const;

protected:
    void OnSelChangeType();
    void OnChangeAngle();
    void OnChangeDepth();
    void OnPickStart();
    void OnPickEnd();
    void PickInto(COLOR *color, CEffectColorWell &well);
    void EnableForType();
    void StoreSpread();

    COLOR_SPREAD_OP *m_spreadOp;
    std::unique_ptr<COLOR> m_start, m_end;
    int m_angle = 0;
    int m_depth = 1;
    // An index from 0 to 5 into the type list, not the operation's code, which is 701 higher.
    int m_spreadType = 0;
    // The type last passed on, compared so that choosing the same entry again does not report a
    // type change.
    int m_previousType = 0;
    CIntEdit m_angleEdit, m_depthEdit;
    CSpinButtonCtrl m_angleSpin, m_depthSpin;
    CAngleDial m_dial;
    CEffectColorWell m_startWell, m_endWell;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

// One level from 0 to 255, edited by field and slider beside a graph of the histogram.
class CThresholdDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CThresholdDialog)
public:
    CThresholdDialog(CONVERT_TO_BW_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetLevel() const { return m_level; }
    const CHistogramGraph &Graph() const { return m_graph; }

protected:
    void OnChangeLevel();

    CONVERT_TO_BW_OP *m_bwOp;
    // Borrowed from the operation; the dialog never frees it.
    const HISTOGRAM_ARRAY *m_histogram = nullptr;
    int m_level = 128;
    CIntEdit m_levelEdit;
    CSliderBar m_slider;
    CHistogramGraph m_graph;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};
