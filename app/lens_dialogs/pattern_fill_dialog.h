// The Pattern Fill dialog: fills the selection or lens with a pattern from
// a pattern library.  Per channel of hue, saturation and brightness the
// new value comes from the fill colour, from the pattern (the Source row)
// or stays the original's (the replace-what group of the panels); a
// combine mode and a condition go with it, and a tile method lays the
// pattern as it is, above or beside its mirror image, or with both
// mirrors.  The libraries are reached through the image clip picker: the
// strip shows the open library's patterns and the example shows the chosen
// one as it will tile.
//
// The dialog writes into its operation as its controls change; Apply and
// OK make the chosen pattern the session's current pattern (a copy the
// dialogs keep for the session, since the library's own store goes when
// the library closes) and perform the operation through the effect dialog
// base, which paints with it.
#pragma once

#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/thumbnail_strip.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/effect_dialogs/image_clip_picker.h"
#include "app/panels/textures/replace_what_group.h"

#include <memory>

class COLOR;
class PATTERN_OP;
class PIX_STORE;

enum : UINT {
    IDD_PATTERN_FILL = 6232,
    IDC_PATTERN_COMBINE = 1002,
    IDC_PATTERN_CONDITION = 1003,
    IDC_PATTERN_REPLACE_WHAT = 1124,
    IDC_PATTERN_SWATCH = 1140,
    IDC_PATTERN_HUE = 1130,
    IDC_PATTERN_SATURATION = 1131,
    IDC_PATTERN_BRIGHTNESS = 1132,
    IDC_PATTERN_PRESERVE = 2316,
    IDC_PATTERN_TILE_FIRST = 2207,
    IDC_PATTERN_TILE_LAST = 2210,
    IDC_PATTERN_LIBRARY = 1246,
    IDC_PATTERN_STRIP = 1247,
    IDC_PATTERN_EXAMPLE = 2165,
};

class CPatternFillDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CPatternFillDialog)
public:
    CPatternFillDialog(PATTERN_OP *op, CWnd *pParent, BOOL bApplyAllowed);
    ~CPatternFillDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    // Puts the operation's settings of the opening back.
    void OnCancel() override;
    void ParametersChanged() override;
    // Writes the replace settings, the flags, the colour and the tile
    // method into the operation.
    void StoreParameters();

    // For tests: the chosen pattern's index in its library (-1: none
    // chosen), the pattern shown, the example's store and the tile method.
    int GetPatternIndex() const { return m_patternIndex; }
    PIX_STORE *GetPattern() const { return m_pattern; }
    PIX_STORE *GetExampleStore() const { return m_exampleStore.get(); }
    int GetTileMethod() const { return m_tileMethod; }
    CReplaceWhatGroup &Group() { return m_group; }
    CThumbnailStrip &Strip() { return m_strip; }

    // The copy of the pattern last made the session's current one by a
    // pattern fill (null before); it lives for the process.
    static PIX_STORE *ChosenPattern();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPatternPicked(int nIndex);
    void OnLibraryChange();
    void OnChannelClicked(UINT nID);
    void OnReplaceWhat();
    void OnCombine();
    void OnCondition();
    void OnSwatch();
    void OnPreserve();
    void OnTileMethod(UINT nID);
    void OnApplyButton();
    // The example shows the pattern laid by the tile method.
    void ShowExample();
    // The settings of the group into the fields and the controls.
    void TakeGroupSettings();
    // The pattern to paint with becomes the session's current pattern;
    // FALSE (shown) when it cannot be loaded or copied.
    BOOL MakeChosenPatternCurrent();

    PATTERN_OP *m_patternOp;
    CReplaceWhatGroup m_group;
    CImageClipPicker m_picker;
    CThumbnailStrip m_strip;
    CPixStorePreview m_example;
    COwnerDrawComboBox m_replaceList;
    std::unique_ptr<COLOR> m_fillColor;
    // Shown and tiled; a store of the open library or the session's, never
    // owned.
    PIX_STORE *m_pattern = nullptr;
    std::unique_ptr<PIX_STORE> m_exampleStore;
    int m_patternIndex = -1;
    int m_tileMethod = 0;
    BOOL m_preserveTransparency = FALSE;
    int m_combine = 0;
    int m_condition = 0;
    int m_hueSource = 0;
    int m_saturationSource = 0;
    int m_brightnessSource = 0;
    int m_replaceWhat = 0;
    int m_libraryIndex = 0;
    // The operation's settings when the dialog opened, for Cancel.
    uint8_t m_savedBytes[4] = {1, 0, 0, 0};
    uint32_t m_savedFlags = 0;
    int m_savedMirror = 0;
    std::unique_ptr<COLOR> m_savedColor;
    // Set while OnInitDialog fills the controls: changes are not the user's.
    BOOL m_filling = TRUE;
    DECLARE_MESSAGE_MAP()
};
