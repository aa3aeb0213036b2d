/*
 * Draws a brush's alpha array on a panel button and runs the change dialog behind that button.
 * Show gets the array from the brush, whereas RunBrushChange takes it from the panel's members
 * after the dialog was accepted; both draw through ShowAlphas.
 */
#include "app/panels/options/brush_picture.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/docview_host.h"
#include "app/panels/options/brush_dialogs.h"
#include "app/panels/options/tool_options_panel.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

// Defined here because unique_ptr needs the complete CPixStoreBitmap to delete it, and the header
// only declares that class.
CBrushPicture::CBrushPicture() = default;
CBrushPicture::~CBrushPicture() = default;

void CBrushPicture::Show(CToolOptionsPanel &panel, BRUSH *pBrush, UINT nButton)
{
    if (pBrush == nullptr)
        return;
    // Asked before viewAlphas, which can itself make the array.
    const bool kept = pBrush->areAlphasValid() && pBrush->viewAlphaStore() != nullptr;
    int32_t width = 0, height = 0;
    PIX_STORE *alphas = nullptr;
    pBrush->viewAlphas(&width, &height, &alphas);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    ShowAlphas(panel, alphas, width, height, nButton);
    if (!kept) {
        // The array was made for the picture alone: it goes again, and no
        // pointer to it stays behind.
        pBrush->setAcquireCount(1);
        pBrush->releaseAlphas();
        alphas = nullptr;
    }
    panel.m_brushAlphas = alphas;
    panel.m_brushWidth = width;
    panel.m_brushHeight = height;
}

void CBrushPicture::ShowAlphas(CToolOptionsPanel &panel, PIX_STORE *pAlphas, int32_t nWidth, int32_t nHeight,
                               UINT nButton)
{
    auto *button = dynamic_cast<CButton *>(panel.GetDlgItem(int(nButton)));
    if (button == nullptr || pAlphas == nullptr)
        return;
    CRect client;
    button->GetClientRect(&client);
    // One side too large is enough to take both from the button: a 60 x 20 brush on a 40 x 30
    // button is drawn at 40 x 30.
    const bool shrink = client.Width() < nWidth || client.Height() < nHeight;
    const int width = shrink ? client.Width() : int(nWidth);
    const int height = shrink ? client.Height() : int(nHeight);
    if (width <= 0 || height <= 0)
        return;
    try {
        auto picture =
            std::make_unique<CPixStoreBitmap>(pAlphas, nullptr, width, height, RGB(255, 255, 255), TRUE, shrink, "");
        // The button gets the new handle before the assignment frees the old bitmap.
        button->SetBitmap(picture->GetSafeHandle());
        m_pBitmap = std::move(picture);
    } catch (const CUserException &) {
        // The error has been shown; the old picture stays.
    }
}

BOOL CBrushPicture::RunBrushChange(CToolOptionsPanel &panel, BRUSH *pBrush, UINT nButton)
{
    // Cleared first, as the dialog's OK leaves the flag alone for an Unknown brush.
    panel.m_brushDialogAccepted = 0;
    CBrushChangeDialog dialog(pBrush, &panel);
    dialog.DoModal();
    if (!panel.m_brushDialogAccepted)
        return FALSE;
    ShowAlphas(panel, panel.m_brushAlphas, panel.m_brushWidth, panel.m_brushHeight, nButton);
    return TRUE;
}
