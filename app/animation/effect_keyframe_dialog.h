// CEffectKeyframeDialog: the modeless "Effect Keyframe Edit" window.  The
// keyframes of the current picture's animation (its snapshots) show as a
// strip of thumbnails; under it three fields hold the in-between numbers
// of the first three visible keyframes; on the right the animation's
// length, frame rate, loop and pause.  Changing a number tells the main
// frame (1149), which stores it with the keyframe's checkpoint; changing
// the length rescales every number by the keyframes' shares of the total
// (1148).  The editor owns the one preview player and runs previews: the
// main window renders the frames (1154) and hands them back through
// PreparePlayer.
//
// Messages to the parent frame: 1140 selection changed (as the strip tells
// it), 1143 edit the selected keyframe, 1145 return the picture to its
// working version, 1148 numbers rescaled, 1149 (keyframe, number), 1151
// the picture changed, 1156 a preview ended; to the main window 1154
// (width, height): render the preview frames.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/animation/anim_preview_dialog.h"
#include "app/animation/keyframe_numbers.h"
#include "app/controls/thumbnail_strip.h"
#include "app/controls/ty_edit.h"

#include <cstdint>
#include <vector>

class CPixStoreBitmap;
class PIX_STORE;

enum : UINT {
    IDD_EFFECT_KEYFRAME = 30730,
    IDC_KEYFRAME_STRIP = 1247,
    IDC_KEYFRAME_INBETWEEN_1 = 1005,
    IDC_KEYFRAME_INBETWEEN_2 = 1006,
    IDC_KEYFRAME_INBETWEEN_3 = 1007,
    IDC_KEYFRAME_SPIN_1 = 1004,
    IDC_KEYFRAME_SPIN_2 = 1009,
    IDC_KEYFRAME_SPIN_3 = 1012,
    IDC_KEYFRAME_RATE = 1011,
    IDC_KEYFRAME_PAUSE = 1013,
    IDC_KEYFRAME_LENGTH = 2323,
    IDC_KEYFRAME_TOTAL = 2322,
    IDC_KEYFRAME_LOOP = 2324,
    IDC_KEYFRAME_LENGTH_SPIN = 2228,
    IDC_KEYFRAME_RATE_SPIN = 2229,
    IDC_KEYFRAME_PAUSE_SPIN = 2230,
};

enum : UINT {
    WM_KEYFRAME_SELECTION = 1140,
    WM_KEYFRAME_EDIT = 1143,
    WM_KEYFRAME_TO_WORKING_VERSION = 1145,
    WM_KEYFRAME_RESCALED = 1148,
    WM_KEYFRAME_INBETWEEN = 1149,
    WM_KEYFRAME_PICTURE_CHANGED = 1151,
    WM_ANIM_RENDER_PREVIEW = 1154,
    WM_ANIM_EXPORT = 1155,
    WM_KEYFRAME_PREVIEW_ENDED = 1156,
};

// Whether the current picture shows its working version rather than a
// keyframe's; the shell answers (with none installed it always does).
class KEYFRAME_PICTURE_STATE {
public:
    virtual ~KEYFRAME_PICTURE_STATE() = default;
    virtual BOOL IsAtWorkingVersion() = 0;
    // The picture's window goes out of sight while a preview renders.
    virtual void HideActiveChildFrame() {}
};
void installKeyframePictureState(KEYFRAME_PICTURE_STATE *state);

class CEffectKeyframeDialog : public CDialog {
    DECLARE_DYNAMIC(CEffectKeyframeDialog)
public:
    CEffectKeyframeDialog();
    ~CEffectKeyframeDialog() override;

    BOOL Create(CWnd *pParent);
    void SavePosition();
    void EnableEditor(BOOL bEnable);
    void OnIdleUpdate(int32_t pictureFlags) { (void)pictureFlags; }
    void AddKeyframe(PIX_STORE *store, const char *name, int32_t inBetween, int nPosition);
    void ReplaceKeyframe(PIX_STORE *store, const char *name);
    int GetKeyframeCount() const { return m_strip.GetCount(); }
    CPixStoreBitmap *GetKeyframe(int nIndex) const { return m_strip.GetItem(nIndex); }
    void RemoveKeyframe(int nIndex);
    void RemoveAllKeyframes();
    BOOL GetSelectedFrameRange(int *pFirst, int *pLast) const;
    void SelectKeyframe(int nIndex) { m_strip.SelectItem(nIndex); }
    void ScrollKeyframesToStart();
    void EnableInBetweenFields(BOOL bEnable);
    void UpdateTotalFrames(BOOL bRecomputeLength);
    void SetInterFrameNums(const int32_t *values, int32_t count);
    void SetAnimLength(float seconds);
    void PreparePlayer(const ANIM_FRAME_LIST *frames);
    CSize GetPreviewSize() const { return m_player.GetPreviewSize(); }
    void OnSessionChange(int32_t changeCode);
    void PreviewAnimation();

    // The automation object's properties.
    float GetAnimLength() const { return m_fLength; }
    int32_t GetFrameRate() const { return int32_t(m_nFrameRate); }
    void SetFrameRate(int32_t rate);
    float GetLoopPause() const { return float(m_nPause); }
    void SetLoopPause(float pause);
    BOOL GetLoopOn() const { return m_bLoop != 0; }
    void SetLoopOn(BOOL bLoop);

    // For the owner and tests.
    int32_t GetTotalFrames() const { return m_nTotalFrames; }
    const std::vector<float> &GetShares() const { return m_shares; }
    CAnimPreviewDialog &Player() { return m_player; }
    CThumbnailStrip &Strip() { return m_strip; }
    float GetLengthMinimum() const { return m_lengthEdit.m_fMin; }

    CAnimPreviewDialog m_player;
    CStatic m_totalLabel;
    CThumbnailStrip m_strip;
    CIntEdit m_inBetween[3];
    CIntEdit m_rateEdit;
    CIntEdit m_pauseEdit;
    CFloatEdit m_lengthEdit;

    // The user keeps working in the picture while the editor has the
    // focus: Shift, Ctrl, Alt, Esc and the arrows go to the active view
    // (Esc and the arrows as the same key message; Ctrl gives the focus
    // back to the main window), any other key to the view's key tracking;
    // then the editor's own handling (Esc hides it).
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    void OnInBetweenChanged(UINT nID);
    void OnRateChanged();
    void OnPauseChanged();
    void OnLengthChanged();
    void OnLengthLeft();
    void OnLoopClicked();
    void OnLengthSpin(NMHDR *pHeader, LRESULT *pResult);
    LRESULT OnStripSelect(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripDoubleClick(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);

private:
    void RefreshFields();
    // The rescale for a validated length; while typing, a length too short
    // for one frame is left untaken.
    void ApplyLength(float validated, BOOL bTyping);
    // The rate's change: total, length and the length's minimum.
    void ApplyFrameRate(int32_t rate);
    void WriteLength(float seconds);
    void WriteNumber(UINT nID, int32_t value);
    void EnablePauseField();
    void SendToFrame(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Hands a key to the active view, when there is one.
    static void ForwardKeyToView(UINT key, BOOL keyUp);
    std::vector<int32_t> Numbers() const;
    static BOOL AtWorkingVersion();

    uint8_t m_bEnabled = 1;
    uint8_t m_bEnabledSpare = 1;
    float m_fInitialLength = 3.5f;
    std::vector<float> m_shares;
    int32_t m_nPositionX = 0;
    int32_t m_nPositionY = 0;
    int32_t m_nTotalFrames = 0;
    float m_fLengthSeconds = 3.5f;
    uint32_t m_nInBetween[3] = {10, 10, 10};
    uint32_t m_nFrameRate = 15;
    float m_fLength = 3.5f;
    uint32_t m_nPause = 1;
    int32_t m_bLoop = 0;
    BOOL m_bInLengthChange = FALSE;
    BOOL m_bInInBetweenChange = FALSE;
    // The length field holds typing that made no frame and was not taken.
    BOOL m_bLengthUntaken = FALSE;
    BOOL m_bInLengthSpin = FALSE;
    // Set while the editor writes its own fields.
    BOOL m_bWriting = FALSE;
    DECLARE_MESSAGE_MAP()
};
