/*
 * Drives the Save As GIF dialog: every control handler passes its new value to the model, then
 * rereads the model to refresh the controls and, where the pixels can change, both panes. The
 * model is the one holder of the options, so a value it corrects or refuses shows up as soon as
 * the handler has run. m_nFilling is above zero while the code itself writes to controls, and the
 * edit and check box handlers return at once then, since such writes raise the same notifications
 * as typing. OnInitDialog settles the preview size before it reads anything else from the model.
 */
#include "app/panels/format_dialogs/save_gif_window.h"

#include "app/afx/afx_dc.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/format_dialogs/format_option_windows.h"
#include "app/panels/typed_number.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "pixels/color.h"

#include <algorithm>

namespace {

// Top of the colour spin's range, as a GIF colour table holds at most 256 entries. The model may
// still settle on fewer when a count is typed.
constexpr int GIF_MAX_COLORS = 256;

} // namespace

IMPLEMENT_DYNAMIC(CSaveGifWindow, CDialog)

BEGIN_MESSAGE_MAP(CSaveGifWindow, CDialog)
    ON_EN_CHANGE(IDC_GIF_COLORS, OnColorsEdited)
    ON_EN_CHANGE(IDC_GIF_FRAME, OnFrameEdited)
    ON_BN_CLICKED(IDC_GIF_TRANSPARENCY, OnTransparency)
    ON_BN_CLICKED(IDC_GIF_INTERLACE, OnInterlace)
    ON_STN_CLICKED(IDC_GIF_SWATCH, OnSwatch)
    ON_BN_CLICKED(IDC_FORMAT_APPLY, OnApply)
END_MESSAGE_MAP()

CSaveGifWindow::CSaveGifWindow(CSaveGifDialog *model, CWnd *pParent) : CDialog(IDD_SAVE_GIF, pParent), m_model(model)
{
}

// Defined here because the header only forward-declares CDIBSection, and unique_ptr needs the
// complete type where it deletes.
CSaveGifWindow::~CSaveGifWindow() = default;

BOOL CSaveGifWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The preview is made to fit the pane it shows in.
    CRect pane;
    GetDlgItem(IDC_GIF_REDUCED)->GetClientRect(&pane);
    // An empty pane or an unchanged size leaves the model as it is. Otherwise the size goes in
    // before initDialog runs, and both come before the controls are filled, so these show what
    // initDialog left.
    if (pane.Width() > 0 && pane.Height() > 0 &&
        (m_model->viewPreviewWidth() != uint32_t(pane.Width()) ||
         m_model->viewPreviewHeight() != uint32_t(pane.Height()))) {
        m_model->setPreviewSize(uint32_t(pane.Width()), uint32_t(pane.Height()));
        m_model->initDialog();
    }
    // The swatch starts on the Colors panel's background colour; the
    // model's colour follows.
    m_swatch.SubclassItem(this, IDC_GIF_SWATCH, 1, FALSE);
    // A counter rather than a flag, so guarded stretches may nest. Each increment needs its
    // decrement before the method returns, or later edits would be ignored.
    ++m_nFilling;
    auto *colors = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_GIF_COLORS_SPIN));
    colors->SetBuddy(GetDlgItem(IDC_GIF_COLORS));
    colors->SetRange32(1, GIF_MAX_COLORS);
    colors->SetPos(m_model->viewColors());
    // Written explicitly as well as through SetPos, so the text is there whether or not the spin's
    // style makes it fill its buddy.
    SetDlgItemInt(IDC_GIF_COLORS, UINT(m_model->viewColors()), TRUE);
    auto *frames = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_GIF_FRAME_SPIN));
    if (m_model->isFrameEnabled()) {
        frames->SetBuddy(GetDlgItem(IDC_GIF_FRAME));
        // The range is just wide: the spin is not told how many frames there are, and
        // OnFrameEdited puts back the model's number when it differs.
        frames->SetRange32(1, 0x7FFF);
        frames->SetPos(m_model->viewFrame());
        SetDlgItemInt(IDC_GIF_FRAME, UINT(m_model->viewFrame()), TRUE);
    } else {
        frames->EnableWindow(FALSE);
        GetDlgItem(IDC_GIF_FRAME)->EnableWindow(FALSE);
    }
    GetDlgItem(IDC_FORMAT_APPLY)->EnableWindow(m_model->isApplyEnabled());
    SetDlgItemText(IDC_GIF_SWATCH_LABEL, m_model->viewSwatchLabel().c_str());
    --m_nFilling;
    ShowValues();
    ShowPreview();
    return TRUE;
}

void CSaveGifWindow::ShowValues()
{
    ++m_nFilling;
    CheckDlgButton(IDC_GIF_INTERLACE, m_model->viewInterlace() ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_GIF_INTERLACE)->EnableWindow(m_model->isInterlaceEnabled());
    CheckDlgButton(IDC_GIF_TRANSPARENCY, m_model->viewTransparency() ? BST_CHECKED : BST_UNCHECKED);
    m_swatch.ShowWindow(m_model->isSwatchShown() ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_GIF_SWATCH_LABEL)->EnableWindow(m_model->isSwatchShown());
    // Bytes 1 to 3 are red, green and blue; byte 0 is not used here. If no colour object can be
    // made, the swatch keeps the colour it had.
    const uint8_t *color = m_model->viewTransparencyColor();
    if (std::unique_ptr<RGB_COLOR> shown = color_drawing::newRgbColor(); shown != nullptr) {
        color_drawing::setColorRef(shown.get(), RGB(color[1], color[2], color[3]));
        m_swatch.SetColor(shown.get());
    }
    SetDlgItemText(IDC_GIF_ESTIMATE, m_model->viewEstimateText().c_str());
    --m_nFilling;
}

void CSaveGifWindow::ShowPreview()
{
    const CGifSavePreview *preview = m_model->viewPreview();
    const struct {
        UINT id;
        std::unique_ptr<CDIBSection> *kept;
        bool reduced;
    } panes[] = {{IDC_GIF_ORIGINAL, &m_original, false}, {IDC_GIF_REDUCED, &m_reduced, true}};
    // Each bitmap is built to its control's client size, from an empty 0 by 0 buffer when there is
    // no preview. The control gets a plain pointer, so the member has to keep the bitmap alive
    // while it is shown.
    for (const auto &pane : panes) {
        auto *control = static_cast<CStatic *>(GetDlgItem(int(pane.id)));
        CRect client;
        control->GetClientRect(&client);
        static const std::vector<uint8_t> none;
        const std::vector<uint8_t> &pixels =
            preview == nullptr ? none : pane.reduced ? preview->viewReduced() : preview->viewOriginal();
        *pane.kept = paneBitmap(pixels, preview != nullptr ? preview->viewWidth() : 0,
                                preview != nullptr ? preview->viewHeight() : 0, client.Width(), client.Height());
        control->SetBitmap(pane.kept->get());
    }
}

void CSaveGifWindow::OnColorsEdited()
{
    if (m_nFilling > 0)
        return;
    int32_t typed = 0;
    // Text that gives no number, as while the field is being retyped, leaves both the model and
    // the text alone.
    if (!typedWholeNumber(GetDlgItemText(IDC_GIF_COLORS), &typed))
        return;
    m_model->changeColors(typed);
    if (m_model->viewColors() != typed) {
        // Fewer than one colour or more than the picture has come back
        // as the nearest count.
        ++m_nFilling;
        // If 300 is typed and the model settles on 256, this puts 256 in the edit. Unguarded, the
        // write would enter this handler again before it had returned.
        SetDlgItemInt(IDC_GIF_COLORS, UINT(m_model->viewColors()), TRUE);
        --m_nFilling;
    }
    ShowValues();
    ShowPreview();
}

void CSaveGifWindow::OnFrameEdited()
{
    if (m_nFilling > 0)
        return;
    int32_t typed = 0;
    if (!typedWholeNumber(GetDlgItemText(IDC_GIF_FRAME), &typed))
        return;
    m_model->changeFrame(typed);
    if (m_model->viewFrame() != typed) {
        ++m_nFilling;
        SetDlgItemInt(IDC_GIF_FRAME, UINT(m_model->viewFrame()), TRUE);
        --m_nFilling;
    }
    ShowValues();
    ShowPreview();
}

void CSaveGifWindow::OnTransparency()
{
    if (m_nFilling > 0)
        return;
    // ShowValues sets the box again from the model, so a change the model does not take is also
    // undone on the screen.
    m_model->changeTransparency(IsDlgButtonChecked(IDC_GIF_TRANSPARENCY) == BST_CHECKED ? TRUE : FALSE);
    ShowValues();
    ShowPreview();
}

void CSaveGifWindow::OnInterlace()
{
    if (m_nFilling > 0)
        return;
    // The panes are not redrawn: interlacing changes the order in which rows are stored, not the
    // pixels. The estimate is still refreshed by ShowValues.
    m_model->changeInterlace(IsDlgButtonChecked(IDC_GIF_INTERLACE) == BST_CHECKED ? TRUE : FALSE);
    ShowValues();
}

void CSaveGifWindow::OnSwatch()
{
    const uint8_t *now = m_model->viewTransparencyColor();
    const COLORREF before = RGB(now[1], now[2], now[3]);
    std::unique_ptr<RGB_COLOR> current = color_drawing::newRgbColor();
    if (current == nullptr) {
        color_drawing::reportPendingError();
        return;
    }
    color_drawing::setColorRef(current.get(), before);
    // The picture's own transparency colour is picked afresh.
    COLOR *picked = m_swatch.PickColor(m_model->viewHostMode() ? nullptr : current.get(), nullptr);
    if (picked == nullptr)
        return;
    const COLORREF chosen = color_drawing::colorRefOf(picked);
    if (chosen == before)
        return;
    // COLORREF is 0x00BBGGRR.
    const uint8_t rgb[3] = {uint8_t(chosen & 0xFF), uint8_t((chosen >> 8) & 0xFF), uint8_t((chosen >> 16) & 0xFF)};
    // A choice of 0x00336699 is passed on as 0x99, 0x66, 0x33, red first.
    m_model->pickColor(rgb);
    ShowValues();
    ShowPreview();
}

// The dialog stays open, so more changes can follow an apply.
void CSaveGifWindow::OnApply() { m_model->apply(); }

// Skips the base class's data exchange, as the edits have already reached the model one by one.
// Nothing is applied here; the caller learns of the choice from IDOK.
void CSaveGifWindow::OnOK() { EndDialog(IDOK); }

void CSaveGifWindow::OnCancel() { EndDialog(IDCANCEL); }
