// The "Replace What?" group of the painting and fill hosts: per channel of
// hue, saturation and brightness the new value comes from the colour, from
// a source (the hosts with a Source row) or stays the original's; a
// combine mode and a condition go with it.  The group is a member of its
// host dialog and drives the controls of the host's template:
//
//   1124 replace-mode list ("All", "Color Only", "Hue Only",
//        "Brightness Only", custom)     1123 combine list   1125 condition
//   1130 1131 1132 Color row H S B      1140 colour swatch
//   1152 1153 1154 Source row H S B     1151 Source preview
//   1133 1134 1135 Original row H S B   1141 Original preview
//   1142 Result preview                 1163 link-lines static
//
// Each channel's column of radio buttons is one group in the order Color,
// Source, Original, so the checked button's index is the channel's source:
// with a Source row 0 Color, 1 Source, 2 Original; without one 0 Color,
// 1 Original.  The group reads and writes the four replace bytes (44 to
// 47) of a painting operation's record: default flag, combine kind,
// condition and channel bits.
//
// Previews are scratch stores rendered from the picture (through
// REPLACE_PREVIEW_SOURCE) and the Result is recomputed over the work box,
// the part that the Original and Source previews share.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/colors/color_swatch.h"
#include "foundation/bbox.h"

#include <memory>

class COLOR;
class GRAPHIST_GI_OP;
class PICTURE;
class PIX_STORE;
class RGB_COLOR;

// How the group gets a preview of a picture at a size: the picture's own
// preview store unless the program (or a test) installs another source.
class REPLACE_PREVIEW_SOURCE {
public:
    virtual ~REPLACE_PREVIEW_SOURCE() = default;
    // A scratch store of at most width x height showing the picture.
    virtual void RenderPreview(PICTURE *picture, int32_t width, int32_t height, PIX_STORE **store) = 0;
};
void installReplacePreviewSource(REPLACE_PREVIEW_SOURCE *source);

// The link lines from each channel's chosen row to the Result preview.
class CLinkLinesStatic : public CStatic {
    DECLARE_DYNAMIC(CLinkLinesStatic)
public:
    // Takes the place of the host's control and keeps the rectangles (in
    // this control's client coordinates) of the Original, Color and Source
    // rows' H, S, B buttons and the sources.  FALSE without the control.
    BOOL SetLinkRects(CWnd *pHost, UINT nID, const CRect &origH, const CRect &origS, const CRect &origB,
                      const CRect &colorH, const CRect &colorS, const CRect &colorB, int nH, int nS, int nB,
                      const CRect &srcH, const CRect &srcS, const CRect &srcB);
    void SetSources(int nH, int nS, int nB);
    BOOL HasNoSourceRow() const { return m_bNoSourceRow != 0; }
    // The level a channel's line leaves its row at (client coordinates).
    int ChannelLevel(int nChannel) const;

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    CRect m_rcOrig[3];
    CRect m_rcColor[3];
    int m_nSource[3] = {0, 0, 0};
    CRect m_rcSource[3];
    int32_t m_bNoSourceRow = 1;
};

class CReplaceWhatBase : public CObject {
public:
    CReplaceWhatBase();
    ~CReplaceWhatBase() override;
    CReplaceWhatBase(const CReplaceWhatBase &) = delete;
    CReplaceWhatBase &operator=(const CReplaceWhatBase &) = delete;

    // Attaches the group to the host and the picture and builds the
    // previews; without a picture the group's controls are disabled and
    // the group stays inactive.  Source id 0: no Source row.
    void InitPreviews(PICTURE *picture, CWnd *pHost, UINT nOriginalID, UINT nResultID, UINT nSwatchID,
                      UINT nSourceID, PICTURE *source);
    void InitPreviewsWithSource(PICTURE *picture, CWnd *pHost, PICTURE *source);
    // The same, the Source and Result previews resampled from the store.
    void InitPreviewsFromStore(PICTURE *picture, CWnd *pHost, PIX_STORE *sourceStore);
    void EnableHostControls(BOOL bEnable);
    void ComputeResult(BOOL srcH, BOOL srcS, BOOL srcB, COLOR *pColor, BOOL colH, BOOL colS, BOOL colB,
                       int nCombine, int nCondition);
    // The four replace bytes of the operation's record.
    static void WriteToOp(GRAPHIST_GI_OP *op, int nCombine, int nReplace, int nCondition, BOOL srcH, BOOL srcS,
                          BOOL srcB, BOOL colH, BOOL colS, BOOL colB, BOOL bHasSourceRow);

    // For hosts and tests.
    BOOL IsActive() const { return m_bActive != 0; }
    const BBOX &GetWorkBox() const { return m_workBox; }
    PIX_STORE *GetResultStore() const { return m_pResultStore; }
    PIX_STORE *GetOriginalStore() const { return m_pOriginalStore; }
    PIX_STORE *GetSourceStore() const { return m_pSourceStore; }
    CPixStorePreview &GetResultPreview() { return m_resultPreview; }
    COLOR *GetColor() const { return m_pColor; }
    CColorSwatch &GetSwatch() { return m_swatch; }

    int m_nColorSelector = 0;
    uint8_t m_bSwatchPush = 1;

protected:
    void ReleaseStores();
    PIX_STORE *RenderPreview(PICTURE *picture, int32_t width, int32_t height);
    PIX_STORE *ResampledStore(PIX_STORE *from, int32_t width, int32_t height);
    void ShowPreview(CPixStorePreview &preview, UINT nID, PIX_STORE *store);
    void ComputeWorkBox();
    CSize ControlSize(UINT nID) const;
    void TakeApplicationColor();

    PIX_STORE *m_pOriginalStore = nullptr;
    PIX_STORE *m_pResultStore = nullptr;
    PIX_STORE *m_pSourceStore = nullptr;
    CPixStorePreview m_originalPreview;
    CPixStorePreview m_resultPreview;
    CPixStorePreview m_sourcePreview;
    CColorSwatch m_swatch;
    BBOX m_workBox{0, 0, -1, -1};
    COLOR *m_pColor = nullptr;
    CWnd *m_pHost = nullptr;
    int32_t m_bActive = 0;
    // The copy of the application's colour taken while attaching.
    std::unique_ptr<RGB_COLOR> m_pAttachColor;
    UINT m_nOriginalID = 1141;
    UINT m_nResultID = 1142;
    UINT m_nSourceID = 0;
};

class CReplaceWhatGroup : public CReplaceWhatBase {
public:
    CReplaceWhatGroup();
    ~CReplaceWhatGroup() override;

    COLOR *PickColor();
    void SetColor(COLOR *pColor);
    void LayoutLinkLines(CWnd *pHost, int nH, int nS, int nB);
    void LayoutLinkLinesFromItems(CWnd *pHost, UINT nLinkID, UINT origH, UINT origS, UINT origB, UINT colorH,
                                  UINT colorS, UINT colorB, int nH, int nS, int nB, UINT srcH, UINT srcS,
                                  UINT srcB);
    void SetChannelSources(int nH, int nS, int nB, GRAPHIST_GI_OP *op, COLOR *pColor, BOOL bNoWrite,
                           BOOL bHasSourceRow);
    void SelectPreset(int nPreset, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow);
    void SetCombineMode(int nCombine, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow);
    void SetCondition(int nCondition, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow);
    void GetSettings(int *pH, int *pS, int *pB, int *pReplace, int *pCombine, int *pCondition) const;
    void SetSettings(int nH, int nS, int nB, int nReplace, int nCombine, int nCondition);
    void LoadFromOp(GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow);
    static void EnableControls(CWnd *pDialog, BOOL bEnable);
    void UpdateOriginalPreview(PICTURE *picture, UINT nID);
    void SetOriginalFromStore(PIX_STORE *store);
    void SetSourcePreview(PICTURE *picture, UINT nID, PIX_STORE *store);
    void UpdateSourcePreviews(PIX_STORE *store);

    // The replace mode the sources give.
    static int ReplaceModeOf(int nH, int nS, int nB, BOOL bHasSourceRow);
    CLinkLinesStatic &GetLinkLines() { return m_linkLines; }

protected:
    void Recompute();

    CLinkLinesStatic m_linkLines;
    int m_nH = 0;
    int m_nS = 0;
    int m_nB = 0;
    int m_nReplace = 0;
    int m_nCombine = 0;
    int m_nCondition = 0;
};
