// CAnimPreviewDialog: the animation preview player.  It plays the main
// frame's list of prerendered frames (CPixStoreBitmap, one a frame, frame n
// at element n - 1): a frame slider, the From/To range slider over it, a
// jog dial whose centre plays and stops, Rewind and Forward, the Loop
// switch, Speed and Pause fields and the frame number.
//
// Playback runs on a worker (playback_worker.h) that only posts: the
// dialog takes 1026 (frame, pass) on the main thread, makes the frame
// current, moves the frame slider there and copies the prerendered frame
// into the small preview, or into the large view of display mode 1.
// Showing one frame (the frame slider, Rewind, Forward) is a one-frame
// playback too, so frames always reach the screen the same way.
//
// One player object lives with the keyframe editor; each preview runs it
// as a modal dialog once the main frame has rendered the frames.  Done
// stops a running playback, waiting until the worker has ended.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/animation/anim_preview_controls.h"
#include "app/animation/playback_worker.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCaptionStatic;
class CPixStoreBitmap;
class CAnimLargeView;

using ANIM_FRAME_LIST = std::vector<CPixStoreBitmap *>;

enum : UINT {
    IDD_ANIM_PREVIEW = 30733,
    IDC_ANIM_TITLE = 2080,
    IDC_ANIM_FRAME_VIEW = 1297,
    IDC_ANIM_FROM_TO = 2083,
    IDC_ANIM_FRAME_SLIDER = 2072,
    IDC_ANIM_FRAME_NUMBER = 2076,
    IDC_ANIM_SPEED = 2081,
    IDC_ANIM_SPEED_SPIN = 2195,
    IDC_ANIM_PAUSE = 2084,
    IDC_ANIM_PAUSE_SPIN = 2196,
    IDC_ANIM_JOG = 2077,
    IDC_ANIM_REWIND = 2079,
    IDC_ANIM_FORWARD = 2078,
    IDC_ANIM_LOOP = 2082,
    IDC_ANIM_FROM = 2074,
    IDC_ANIM_FROM_SPIN = 2194,
    IDC_ANIM_TO = 2075,
    IDC_ANIM_TO_SPIN = 2193,
    IDC_ANIM_HIDDEN_OK = 2321,
};

// What the player sends itself when the Loop button changes: wParam the
// new state.
constexpr UINT WM_PLAYER_LOOP_CHANGED = WM_PLAYBACK_LOOP;
// The play count GetPlaybackSettings reports for a looping player.
constexpr int32_t PLAYER_LOOP_PLAY_COUNT = 32767;

class CAnimPreviewDialog : public CDialog, private PLAYBACK_SINK {
    DECLARE_DYNAMIC(CAnimPreviewDialog)
public:
    explicit CAnimPreviewDialog(CWnd *pParent = nullptr, int nDisplayMode = 0);
    ~CAnimPreviewDialog() override;

    void SetPlaybackSettings(int32_t frameCount, int32_t from, int32_t to, int32_t speed, int32_t pause,
                             int32_t playCount, CWnd *pExportDialog);
    void SetFrames(const ANIM_FRAME_LIST *frames, int32_t firstFrame);
    void GetPlaybackSettings(int32_t *frameCount, int32_t *from, int32_t *to, int32_t *speed, int32_t *pause,
                             int32_t *playCount) const;
    CSize GetPreviewSize() const;
    void SetLargeViewRect(int32_t width, int32_t height) { m_rcLargeView = CRect{0, 0, width, height}; }
    void SetDisplayMode(int nMode) { m_nDisplayMode = nMode; }
    int GetDisplayMode() const { return m_nDisplayMode; }
    BOOL HasFrames() const { return m_pFrames != nullptr && !m_pFrames->empty(); }
    void SetFramesReady(BOOL bReady) { m_bFramesReady = bReady; }
    BOOL AreFramesReady() const { return m_bFramesReady; }

    // The worker interface.
    void StartPlayback(int32_t startFrame, int32_t endFrame, int32_t passCount, int32_t speed, int32_t direction);
    void StopPlayback();
    BOOL IsPlaybackRunning() const { return m_worker.IsPlaybackRunning(); }
    BOOL IsPreviewPlaying() const { return IsPlaybackRunning(); }
    // Pacing by another clock (tests); null: the machine's.
    void SetPlaybackClock(PLAYBACK_CLOCK *clock) { m_worker.setClock(clock); }
    PlaybackControl &GetPlaybackControl() { return m_control; }

    // What the controls read and ask.
    int32_t GetFrameCount() const { return m_nFrameCount; }
    int32_t GetFrom() const { return m_nFrom; }
    int32_t GetTo() const { return m_nTo; }
    int32_t GetCurrentFrame() const { return m_nCurrentFrame; }
    int32_t GetSpeed() const { return m_nSpeed; }
    int32_t GetPause() const { return m_nPause; }
    BOOL IsLoopOn() const { return m_bLoop; }
    BOOL IsLoopButtonOn() const { return m_bLoopButton; }
    // The frame the screen shows (1 when none was shown).
    int32_t GetShownFrame() const { return m_nShownFrame; }
    // The frame's bitmap; a frame beyond the list shows the last.
    CPixStoreBitmap *FrameBitmap(int32_t frame) const;
    // Shows one frame as a one-frame playback at the speed.
    void ShowFrame(int32_t frame, int32_t speed);
    void OnJogCentreReleased();
    void OnJogFrame(int32_t frame);
    void OnJogKnobReleased();
    void OnStepReleased(BOOL bForward);
    void OnLoopToggled();
    void OnThumbDragged(BOOL bTo, int32_t frame);
    void OnThumbReleased(BOOL bTo);
    // The large view of display mode 1 (null in mode 0).
    CWnd *GetLargeView() const;
    // The selection the frame slider marks (From..To).
    void GetSliderSelection(int32_t *first, int32_t *last) const
    {
        *first = m_nSelFirst;
        *last = m_nSelLast;
    }

    CAnimFrameView m_frameView;
    CFromToSlider m_fromToSlider;
    CFrameNumberDisplay m_frameNumber;
    CJogDial m_jogDial;
    CStepButton m_rewind{FALSE};
    CStepButton m_forward{TRUE};
    CLoopButton m_loopButton;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDone();
    void OnDestroy();
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnFromChanged();
    void OnToChanged();
    void OnSpeedChanged();
    void OnPauseChanged();
    LRESULT OnPlaybackEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnPlaybackFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoopChanged(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);

private:
    void post(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LayOut();
    void ApplyDisplayMode();
    void PlaceThumbs();
    void SetSelection(int32_t first, int32_t last);
    void SetItemNumber(UINT nID, int32_t value);
    int32_t ItemNumber(UINT nID) const;
    void EnablePause(BOOL bEnable);
    void Repaint(int32_t frame);

    PlaybackControl m_control;
    PLAYBACK_WORKER m_worker{&m_control, this};
    const ANIM_FRAME_LIST *m_pFrames = nullptr;
    int32_t m_nFrameCount = 1;
    int32_t m_nFrom = 1;
    int32_t m_nTo = 1;
    int32_t m_nCurrentFrame = 1;
    int32_t m_nSpeed = 30;
    int32_t m_nPause = 1;
    BOOL m_bLoop = FALSE;
    BOOL m_bLoopButton = TRUE;
    int m_nDisplayMode = 0;
    BOOL m_bFramesReady = FALSE;
    CRect m_rcLargeView;
    CSize m_szSmallPreview{147, 136};
    CWnd *m_pExportDialog = nullptr;
    int32_t m_nShownFrame = 1;
    int32_t m_nSelFirst = 1;
    int32_t m_nSelLast = 1;
    // Set while the dialog writes its own fields, so their change
    // handlers leave them alone.
    BOOL m_bWriting = FALSE;
    std::unique_ptr<CCaptionStatic> m_pTitle;
    std::unique_ptr<CAnimLargeView> m_pLargeView;
    DECLARE_MESSAGE_MAP()
};
