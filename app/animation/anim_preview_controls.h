// The animation player's own controls, each taking the place of a
// placeholder of the player's template and drawing itself pixel by pixel
// (the same on every machine):
//
// - CAnimFrameView: the small preview, the current frame at its top-left.
// - CFrameNumberDisplay: the current frame's digits, each followed by a
//   blank, in red segments on black, centred.
// - CJogDial: a dial whose centre button plays and stops and whose knob,
//   dragged round while nothing plays, scrubs through From..To.
// - CStepButton: Rewind (to From) and Forward (to To).
// - CLoopButton: the loop switch.
// - CFromToSlider: the From and To thumbs over the frame slider.
#pragma once

#include "app/afx/afx_ctrl.h"

#include <cstdint>

class CAnimPreviewDialog;
class CDC;
class CDIBSection;

// The player's controls take a placeholder's place (same id, place and
// style) and know their player.
class CAnimPlayerControl : public CStatic {
    DECLARE_DYNAMIC(CAnimPlayerControl)
public:
    BOOL SubclassItem(CAnimPreviewDialog *pPlayer, UINT nID);
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;
    // Draws the control into an image of its client's size.
    virtual void Draw(CDIBSection &target) = 0;

protected:
    CAnimPreviewDialog *m_pPlayer = nullptr;
};

class CAnimFrameView : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CAnimFrameView)
public:
    void Draw(CDIBSection &target) override;
    void OnPaintDC(CDC *pDC) override;
};

class CFrameNumberDisplay : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CFrameNumberDisplay)
public:
    void SetNumber(int32_t number);
    int32_t GetNumber() const { return m_nNumber; }
    void Draw(CDIBSection &target) override;

private:
    int32_t m_nNumber = 1;
};

class CJogDial : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CJogDial)
public:
    void Draw(CDIBSection &target) override;
    CRect GetKnobRect() const { return m_rcKnob; }
    BOOL IsPressed() const { return m_bPressed; }
    BOOL IsShowingPressed() const { return m_bShowPressed; }
    BOOL IsDraggingKnob() const { return m_bDragging; }
    // Whether the pointer last rested on the centre button.
    BOOL IsOverButton() const { return m_bOverButton; }
    // The centre button shows Stop (while playing) or Play.
    BOOL ShowsStop() const;
    // The knob back at rest.
    void ResetKnob();

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    void DragKnob(CPoint point);
    CRect m_rcKnob{20, 4, 28, 12};
    int32_t m_nLastFrame = -1;
    BOOL m_bPressed = FALSE;
    BOOL m_bShowPressed = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bPlayingAtPress = FALSE;
    BOOL m_bOverButton = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CStepButton : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CStepButton)
public:
    explicit CStepButton(BOOL bForward = FALSE) : m_bForward(bForward) {}
    void Draw(CDIBSection &target) override;
    BOOL IsShowingPressed() const { return m_bShowPressed; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    BOOL m_bForward;
    BOOL m_bPressed = FALSE;
    BOOL m_bShowPressed = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CLoopButton : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CLoopButton)
public:
    void Draw(CDIBSection &target) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    BOOL m_bPressed = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CFromToSlider : public CAnimPlayerControl {
    DECLARE_DYNAMIC(CFromToSlider)
public:
    // The leftmost and rightmost thumb places, from the frame slider's
    // channel.
    void SetLimits(int32_t minX, int32_t maxX);
    void SetThumbs(int32_t fromX, int32_t toX);
    int32_t GetMinX() const { return m_nMinX; }
    int32_t GetMaxX() const { return m_nMaxX; }
    int32_t GetFromX() const { return m_nFromX; }
    int32_t GetToX() const { return m_nToX; }
    void Draw(CDIBSection &target) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    enum { DRAG_NONE, DRAG_FROM, DRAG_TO };
    int m_nDrag = DRAG_NONE;
    int32_t m_nMinX = 0;
    int32_t m_nMaxX = 0;
    int32_t m_nFromX = 0;
    int32_t m_nToX = 0;
    DECLARE_MESSAGE_MAP()
};
