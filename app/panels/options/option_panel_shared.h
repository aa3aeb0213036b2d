// What the brush option panels share around CToolOptionsPanel: the lens
// editor's re-render request, the opacity and spacing pair, the pages of a
// template that lays them side by side, the OK checks and the Cancel and
// OK sequences, and the library-error convention of a panel's handlers.
// The brush button and its picture are in brush_picture.h.
//
// A panel edits one recorded operation modally.  What it writes on OK is
// drawn again only through PANEL_RERENDER::UpdateObject, which the lens
// editor implements (and tests record): a panel never renders by itself.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"

#include <cstdint>
#include <initializer_list>

class BRED_OP;
class BRUSH;
class CTabCtrl;
class CToolOptionsPanel;
class GRAPHIST_GI_OP;

// The lens editor's request to render an edited operation anew, with its
// container (the panel's m_editContext).
class PANEL_RERENDER {
public:
    virtual ~PANEL_RERENDER() = default;
    virtual void UpdateObject(BRED_OP *pOp, void *pContext) = 0;

    static PANEL_RERENDER *current() { return installed; }
    static void install(PANEL_RERENDER *pRender) { installed = pRender; }

private:
    static inline PANEL_RERENDER *installed = nullptr;
};

// Asks the installed re-render for the operation; nothing without one.
void RequestRerender(BRED_OP *pOp, void *pContext);

// A library error left pending after a call is shown ("%s\n%s" unless the
// session is quiet or the error is the silent abort), cleared, and the
// handler abandoned with CUserException.  Returns when none is pending.
void CheckPanelError();

// Runs a handler's body: a library error it abandons with CUserException
// (shown already) ends the handler, never the program.
template <typename F>
void PanelCommand(F &&body)
{
    try {
        body();
    } catch (const CUserException &) {
    }
}

// A stored fraction (1.0 = 100 %) as the nearest whole percent, 0..100; a
// NaN or a wild stored value reads as the nearer end.
int32_t PercentOf(float fraction);

// The operation's painting part (the operation itself for a painting
// operation) and its brush; null when it has none.
GRAPHIST_GI_OP *PaintingOf(BRED_OP *pOp);
BRUSH *BrushOf(BRED_OP *pOp);

// A copy of the operation kept to compare with on OK (owned by the
// caller, deleted with `delete`); null when it cannot be made (the error
// is shown).
BRED_OP *DuplicateForPanel(BRED_OP *pOp);

// The opacity and spacing pair of a brush panel: edits 1009 and 1071 with
// sliders over 1068 and 1069 (0..100).  Opacity is the operation's in
// percent, spacing the brush's edge factor in percent.
class COpacitySpacing {
public:
    struct IDS {
        UINT opacityEdit = 1009;
        UINT opacitySlider = 1068;
        UINT spacingEdit = 1071;
        UINT spacingSlider = 1069;
    };

    // The values the operation holds now (also kept as the saved ones).
    void ReadFrom(BRED_OP *pOp);
    // Subclasses both edits (FALSE when one cannot be: the caller stops
    // there) and puts the sliders over their items, linked to the edits.
    BOOL Create(CWnd *pPanel, const IDS &ids);
    BOOL Create(CWnd *pPanel) { return Create(pPanel, IDS{}); }
    // A change typed in an edit: clamped into 0..100 (the text corrected
    // while typing, so that no range message waits on leaving) and the
    // edit's own slider moved.
    void OnOpacityChange();
    void OnSpacingChange();
    // The slider positions as the values (after a drag).
    void ReadSliders();
    BOOL Changed() const { return m_opacity != m_savedOpacity || m_spacing != m_savedSpacing; }
    // Opacity x 0.01 into the operation, spacing x 0.01 as the brush's edge
    // factor (the brush the operation holds now).
    void WriteOpacity(BRED_OP *pOp) const;
    void WriteSpacing(BRED_OP *pOp) const;

    int32_t m_opacity = 0;
    int32_t m_spacing = 0;
    int32_t m_savedOpacity = 0;
    int32_t m_savedSpacing = 0;
    CIntEdit m_opacityEdit;
    CIntEdit m_spacingEdit;
    CSliderBar m_opacitySlider;
    CSliderBar m_spacingSlider;
};

// The controls of one page of a template whose pages lie side by side,
// and how many page widths they lie to the right of the first column.
struct PANEL_PAGE {
    const UINT *ids;
    int count;
    int16_t columnsRight;
};

// Narrows a template of `pageCount` columns (1..3) to one page: the roll-up
// button goes outside the window, the window keeps its place and height,
// and the tab control gets the items Page1, Page2... and is enabled.
void LayOutOnePage(CToolOptionsPanel &panel, CTabCtrl *pTabs, int pageCount);
// Hides the frame of the first column (1 x 1 pixel far to the right) and
// gives the tab control its rectangle.
void PutTabsOverFrame(CToolOptionsPanel &panel, CTabCtrl &tabs, UINT nFrameID);
// Shows the selected page (its controls back into the first column) and
// hides the others (moved to the right by their column count, at least
// one page); a tab outside the table moves nothing.
void ShowPanelPage(CToolOptionsPanel &panel, const PANEL_PAGE *pages, int pageCount, int nSelected);

// The Replace What lists' entries: 1124 "All" ... and the marked
// "Custom", 1123 the combine modes, 1125 the conditions (those present).
void FillReplaceLists(CWnd &panel);

// One numeric field that OK checks.
struct CHECKED_FIELD {
    CIntEdit *edit;
    int32_t nMin;
    int32_t nMax;
};
// Checks each subclassed field in turn with its range message; FALSE at
// the first that had to be corrected (its clamped value is back in the
// edit and the panel stays open).
BOOL CheckPanelFields(std::initializer_list<CHECKED_FIELD> fields);

// The two orders panels end in.
enum class PANEL_END_ORDER {
    APPLY_THEN_END,  // ApplyToOperation first, then the dialog ends
    END_THEN_APPLY,  // the dialog ends (reading the controls), then applies
};
// OK after the checks passed: reads the controls, ends with IDOK and
// applies with 1 in the given order.  FALSE when the controls could not be
// read (the dialog stays open, nothing applied).  A library error that
// stops the apply has been shown; the dialog ends all the same.
BOOL FinishPanelOk(CToolOptionsPanel &panel, PANEL_END_ORDER order);
// Cancel: applies with 0 and ends with IDCANCEL in the given order (also
// when a library error stops the revert).
void FinishPanelCancel(CToolOptionsPanel &panel, PANEL_END_ORDER order);
