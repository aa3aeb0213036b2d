// CMediaBrushPanel: what the Paint, Clone Image Clip and Reveal Image Clip
// panels share.  Each edits one recorded painting operation (PAINT_OP,
// CLONE_OP, REVEAL_OP) modally over a three-page template: the media
// picker (1146) with its name (1119), the preset brush sizes (1077, menu
// 204), the Replace What group (first column; Clone and Reveal with a
// Source row), the opacity, spacing and brush button (second column), and
// Darken, Random Spots, Texture, the lists and Default (third column).
//
// What reaches the operation while the panel is open: the texture (the
// base's texture operations, which Cancel undoes from the base's copy);
// for Paint also the medium names and Consistent Opacity a medium brings.
// OK writes the rest and asks the lens editor to render the operation
// again (PANEL_RERENDER) only when it differs from the copy taken at
// opening.  A medium brush smaller than the operation's is first rendered
// at opacity 0 with the old brush, so that the larger strokes' area is
// redrawn.
//
// The three panels differ where their kind says: Paint applies only when
// something was changed and otherwise reverts its record fields, keeps
// Consistent Opacity and Preserve Transparency and lays its pages in
// template order; Clone and Reveal write on every OK, show their third
// column as the second tab; Reveal adds the sample source and frequency.
#pragma once

#include "app/controls/bitmap_buttons.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/popup_menu_button.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/palettes/media_presets.h"
#include "app/panels/textures/replace_what_group.h"

#include <cstdint>
#include <memory>
#include <string>

class BRUSH;
class COLOR;
class CTextureDialog;
class PICTURE;

class CMediaBrushPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CMediaBrushPanel)
public:
    enum class KIND { PAINT, CLONE, REVEAL };
    enum : UINT {
        IDC_MEDIA_PICKER = 1146,
        IDC_PRESET_BUTTON = 1077,
        IDC_DARKEN = 1129,
        IDC_RANDOM_SPOTS = 1120,
        IDC_CONSISTENT = 1121,
        IDC_PRESERVE = 2316,
        IDC_DEFAULT = 1115,
        IDC_COMBINE = 1123,
        IDC_CONDITION = 1125,
        IDC_REPLACE = 1124,
        IDC_SWATCH = 1140,
    };
    // The paint record's flags word.
    static constexpr uint32_t FLAG_CONSISTENT = 2;
    static constexpr uint32_t FLAG_PRESERVE = 4;
    static constexpr int32_t SPOTS_ON = 50;

    CMediaBrushPanel(UINT nIDTemplate, KIND kind, int nEditFlag, CWnd *pParent);
    ~CMediaBrushPanel() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void ApplyToOperation(BOOL bApply) override;
    void UpdateFromPicture() override;
    void SelectTextureByName(const char *pszName, TEXTURE_LIBRARY *pLibrary) override;
    // A colour chosen elsewhere: the group takes it and the channel sources
    // are applied again, without writing the operation.
    virtual void ColorPicked(COLOR *pColor);

    // ---- For the lens editor's callers and tests
    KIND Kind() const { return m_kind; }
    BOOL IsDirty() const { return m_bDirty; }
    BOOL IsMediaApplied() const { return m_bMediaApplied; }
    CBitmapPickerButton &MediaPicker() { return m_mediaPicker; }
    CReplaceWhatGroup &Group() { return m_group; }
    COpacitySpacing &Pair() { return m_pair; }
    CBrushPicture &BrushPicture() { return m_brushPicture; }
    CMediaPresets &Presets() { return m_presets; }
    // The panel's texture dialog (Choice mode), made at opening.
    CTextureDialog *TextureDialog() { return m_pOwnTextureDialog.get(); }

    int m_nEditFlag;
    int m_nH = -1, m_nS = -1, m_nB = -1;
    int m_nCombine = -1, m_nCondition = -1, m_nReplace = -1;
    int m_bDarken = 0, m_bRandomSpots = 0, m_bTexture = 0;
    int m_bConsistent = 0, m_bPreserve = 0;

protected:
    // ---- Kind-specific steps the derived panels add
    // The panel's own controls after the shared ones (FALSE: opening fails).
    virtual BOOL InitOwnControls() { return TRUE; }
    virtual void ApplyOwnSettings() {}
    virtual void RevertOwnSettings() {}
    // The Source row's picture (null: the current picture).
    virtual PICTURE *SourcePicture() { return nullptr; }
    // Whether the texture controls show (Reveal hides them for a uniform
    // colour).
    virtual BOOL TextureControlsShown() const { return TRUE; }

    // ---- Handlers
    void OnChannelSource();
    void OnChannelSourceRange(UINT) { OnChannelSource(); }
    void OnReplaceChange();
    void OnCombineChange();
    void OnConditionChange();
    void OnSwatch();
    void OnOpacityChange();
    void OnSpacingChange();
    void OnFlagClicked();
    void OnTextureCheck();
    void OnTextureButtonClicked();
    void OnDefault();
    void OnSelectMedia();
    void OnPresetSize(UINT nID);
    void OnBrushButton();
    void OnTabChange(NMHDR *pHeader, LRESULT *pResult);
    BOOL OnToolTipText(UINT id, NMHDR *pHeader, LRESULT *pResult);
    void OnRollUpClicked();

    // ---- Steps
    BOOL HasSourceRow() const { return m_kind != KIND::PAINT; }
    BOOL HasGroupPicture() const;
    void FillLists();
    void AttachGroup();
    void TakeTheMedium();
    // The texture switch's controls follow it (enabled, or for Reveal
    // shown).
    void ShowTextureControls(BOOL bOn);
    // The operation lets its texture go and nothing keeps pointing at it.
    void RemoveTexture();
    void ApplyMediumBrush();
    BOOL CountsAsUnchanged();
    void RevertOperation();
    void ReleaseCopies();
    // A paint record name field: cleared, then the text only when shorter
    // than 64 characters.
    void WriteNames(const std::string &medium, const std::string &preset);
    // Reads the controls, handling a failed read as nothing read.
    void ReadControls();

    KIND m_kind;
    GRAPHIST_GI_OP *m_pOp = nullptr;
    BRUSH *m_pBrush = nullptr;
    COLOR *m_pColor = nullptr;
    BRED_OP *m_pSavedOp = nullptr;
    BRUSH *m_pSavedBrush = nullptr;
    COLOR *m_pSavedColor = nullptr;
    PICTURE *m_pPicture = nullptr;
    int m_bInitialConsistent = 0;
    int m_bMediaApplied = 0;
    int m_bDirty = 0;
    std::string m_initialMediumName;
    std::string m_initialPresetName;
    // What the taken medium entry carries besides its brush.
    struct MEDIUM_VALUES {
        int darken = 0;
        int randomSpots = 0;
        int consistent = 0;
    } m_mediumValues;
    int m_nMediaIndex = 0;
    std::string m_mediaText;

    CBitmap m_presetBitmap;
    CBitmapPickerButton m_mediaPicker;
    CPopupMenuButton m_presetButton;
    CReplaceWhatGroup m_group;
    COwnerDrawComboBox m_replaceList;
    CTabCtrl m_tabs;
    COpacitySpacing m_pair;
    CBrushPicture m_brushPicture;
    CMediaPresets m_presets;
    std::unique_ptr<CTextureDialog> m_pOwnTextureDialog;
    CPixStorePreview m_texturePreview;

    DECLARE_MESSAGE_MAP()
};
