// The edits clamp while typing and move their slider, dial or range thumb;
// OK checks them again in reading order with the range message and stays
// open on a correction.  A recorded operation gets its own duplicate of the
// texture (setTexture), so nothing it holds belongs to the dialog; the
// prototype only borrows the texture while the dialog is open.
#include "app/lens_dialogs/highlighted_texture_dialog.h"

#include "app/controls/message_dialog.h"
#include "app/docview/docview_host.h"
#include "app/panels/textures/texture_lib_dialog.h"
#include "app/panels/textures/texture_libraries.h"
#include "editor/session.h"
#include "effects/texture_paper_op.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/attenuator.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CHighlightedTextureDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CHighlightedTextureDialog, CEffectDialogBase)
    ON_BN_CLICKED(IDC_EFFECT_APPLY, OnApplyButton)
    ON_EN_CHANGE(IDC_HTEX_ANGLE, OnChangeAngle)
    ON_EN_CHANGE(IDC_HTEX_INTENSITY, OnChangeIntensity)
    ON_EN_CHANGE(IDC_HTEX_DEPTH, OnChangeDepth)
    ON_EN_CHANGE(IDC_HTEX_HIGHLIGHT, OnChangeHighlight)
    ON_EN_CHANGE(IDC_HTEX_TOTAL, OnChangeTotal)
    ON_EN_CHANGE(IDC_HTEX_BACKGROUND_OPACITY, OnChangeBackgroundOpacity)
    ON_STN_CLICKED(IDC_HTEX_FOREGROUND, OnForeground)
    ON_STN_CLICKED(IDC_HTEX_BACKGROUND, OnBackground)
    ON_BN_CLICKED(IDC_HTEX_USE_BACKGROUND, OnUseBackground)
    ON_BN_CLICKED(IDC_HTEX_TEXTURE, OnTextureButton)
END_MESSAGE_MAP()

namespace {

constexpr int HTEX_INTENSITY_MAX = 1000;
constexpr int HTEX_DEPTH_MIN = 1, HTEX_DEPTH_MAX = 5;

std::unique_ptr<COLOR> newTextureColor(COLOR *from)
{
    auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (from != nullptr)
        color->setColor(from);
    return color;
}

TEXTURE *textureHeldBy(TEXTURE_PAPER_OP *op)
{
    ATTENUATOR *attenuator = op->attenuatorPtr();
    if (attenuator == nullptr || attenuator->viewAttenuatorKind() != ATTENUATOR_KIND_TEXTURE)
        return nullptr;
    return dynamic_cast<TEXTURE *>(attenuator);
}

// The raster manager a copy of the operation's texture is made through.
OP_RASTER_MGR *textureManagerOf(TEXTURE_PAPER_OP *op, PICTURE *picture)
{
    if (op->viewOpRasterMgr() != nullptr)
        return op->viewOpRasterMgr();
    OP_RASTER_MGR *manager = nullptr;
    if (picture != nullptr)
        picture->viewOpRasterMgr(&manager);
    return manager;
}

} // namespace

int CHighlightedTextureDialog::PercentOf(float fraction)
{
    if (!(fraction >= 0.0f && fraction <= 1.0f))
        return 100;
    return int((double(fraction) + 0.005) * 100.0);
}

CHighlightedTextureDialog::CHighlightedTextureDialog(TEXTURE_PAPER_OP *op, CWnd *pParent, BOOL bApplyAllowed)
    : CEffectDialogBase(op, IDD_HIGHLIGHTED_TEXTURE, pParent, 0, 0, bApplyAllowed, nullptr, nullptr), m_paperOp(op)
{
    float opacity = 1.0f;
    op->viewOpacity(&opacity);
    m_totalOpacity = PercentOf(opacity);
    SESSION *session = SESSION::current();
    COLOR *fore = op->viewPaintColor(), *back = nullptr;
    m_sessionTexture = texture_choice::viewCurrentTexture();
    float highlight = 1.0f, background = 0.0f;
    Boolean use = FALSE;
    if (IsRecorded()) {
        op->viewBackground(&use, &back, &highlight, &background);
    } else {
        op->viewBackground(&use, &back);
        op->viewHighlightIntensity(&highlight);
        op->viewBackgroundOpacity(&background);
        if (session != nullptr) {
            session->viewForegroundColor(&fore);
            session->viewBackgroundColor(&back);
        }
    }
    m_useBackground = use ? TRUE : FALSE;
    m_foreColor = newTextureColor(fore);
    m_backColor = newTextureColor(back);
    m_highlight = PercentOf(highlight);
    m_backgroundOpacity = std::min(PercentOf(background), m_totalOpacity);
    if (IsRecorded()) {
        m_texture = textureHeldBy(op);
        if (m_texture != nullptr)
            m_textureCopy = texture_choice::duplicateTexture(m_texture, textureManagerOf(op, m_picture));
    } else {
        m_texture = m_sessionTexture;
        GiveTexture(m_texture);
        if (m_texture == nullptr)
            op->setTextureFlag(FALSE);
    }
    int32_t angle = 0, depth = 0, intensity = 0, mode = 0;
    op->viewEmboss(&angle, &depth, &intensity, &mode);
    m_angle = angle > 180 ? angle - 360 : angle;
    m_angle = std::clamp(m_angle, -180, 180);
    m_depth = std::clamp<int>(depth, HTEX_DEPTH_MIN, HTEX_DEPTH_MAX);
    m_intensity = std::clamp<int>(intensity, 0, HTEX_INTENSITY_MAX);
    if (errorPending())
        showPendingDocviewError();
}

CHighlightedTextureDialog::~CHighlightedTextureDialog()
{
    delete m_textureCopy;
    // The live operation's texture is borrowed from a library, which may
    // close before the operation goes: it goes back with the dialog, and
    // the next opening hands the operation the session's texture again.
    if (m_paperOp != nullptr && !IsRecorded())
        m_paperOp->setTexture(nullptr);
}

BOOL CHighlightedTextureDialog::OnInitDialog()
{
    // Picks go back to the Colors and Tools palettes only for an operation
    // not recorded yet.
    const BOOL push = IsRecorded() ? FALSE : TRUE;
    if (m_foreSwatch.SubclassItem(this, IDC_HTEX_FOREGROUND, 0, push))
        m_foreSwatch.SetColor(m_foreColor.get());
    if (m_backSwatch.SubclassItem(this, IDC_HTEX_BACKGROUND, 1, push))
        m_backSwatch.SetColor(m_backColor.get());
    if (!m_angleEdit.SubclassItem(IDC_HTEX_ANGLE, this, -180, 180, TRUE, FALSE) ||
        !m_intensityEdit.SubclassItem(IDC_HTEX_INTENSITY, this, 0, HTEX_INTENSITY_MAX, FALSE, FALSE) ||
        !m_depthEdit.SubclassItem(IDC_HTEX_DEPTH, this, HTEX_DEPTH_MIN, HTEX_DEPTH_MAX, FALSE, FALSE) ||
        !m_highlightEdit.SubclassItem(IDC_HTEX_HIGHLIGHT, this, 0, 100, FALSE, FALSE) ||
        !m_backgroundEdit.SubclassItem(IDC_HTEX_BACKGROUND_OPACITY, this, 0, m_totalOpacity, FALSE, FALSE) ||
        !m_totalEdit.SubclassItem(IDC_HTEX_TOTAL, this, m_backgroundOpacity, 100, FALSE, FALSE))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    SetDlgItemInt(IDC_HTEX_ANGLE, UINT(m_angle), TRUE);
    SetDlgItemInt(IDC_HTEX_INTENSITY, UINT(m_intensity));
    SetDlgItemInt(IDC_HTEX_DEPTH, UINT(m_depth));
    if (m_dial.SubclassItem(this, IDC_HTEX_DIAL)) {
        m_dial.m_editId = IDC_HTEX_ANGLE;
        m_dial.SetAngle(float(m_angle));
    }
    TieSpin(m_depthSpin, IDC_HTEX_DEPTH_SPIN, m_depthEdit, HTEX_DEPTH_MIN, HTEX_DEPTH_MAX, m_depth);
    TieSpin(m_intensitySpin, IDC_HTEX_INTENSITY_SPIN, m_intensityEdit, 0, HTEX_INTENSITY_MAX, m_intensity);
    TieSpin(m_angleSpin, IDC_HTEX_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    if (m_highlightSlider.CreateFromItem(IDC_HTEX_HIGHLIGHT_SLIDER, this, 100, 0, m_highlight))
        m_highlightSlider.SetBuddyEdit(IDC_HTEX_HIGHLIGHT, m_highlight);
    SetDlgItemInt(IDC_HTEX_HIGHLIGHT, UINT(m_highlight));
    if (m_range.CreateFromItem(IDC_HTEX_RANGE, this, 100, 0, m_backgroundOpacity, m_totalOpacity))
        m_range.SetBuddyEdits(IDC_HTEX_BACKGROUND_OPACITY, IDC_HTEX_TOTAL, FALSE, m_backgroundOpacity,
                              m_totalOpacity);
    SetDlgItemInt(IDC_HTEX_BACKGROUND_OPACITY, UINT(m_backgroundOpacity));
    SetDlgItemInt(IDC_HTEX_TOTAL, UINT(m_totalOpacity));
    CheckDlgButton(IDC_HTEX_USE_BACKGROUND, m_useBackground ? BST_CHECKED : BST_UNCHECKED);
    if (m_backSwatch.IsWindow())
        m_backSwatch.ShowWindow(m_useBackground ? SW_SHOW : SW_HIDE);
    ShowTexture();
    StoreParameters();
    m_ready = TRUE;
    return TRUE;
}

void CHighlightedTextureDialog::ShowTexture()
{
    PIX_STORE *image = m_texture != nullptr ? m_texture->viewImage() : nullptr;
    if (image == nullptr) {
        if (m_preview.IsWindow())
            m_preview.Clear(COLORREF(-1));
        return;
    }
    if (!m_preview.IsWindow())
        m_preview.SubclassItem(this, IDC_HTEX_PREVIEW, image, FALSE, TRUE, nullptr);
    else
        m_preview.SetPixStore(image, FALSE, TRUE, nullptr);
    m_preview.CenterImage();
    m_preview.UpdatePixels();
}

// ---- Values

void CHighlightedTextureDialog::OnChangeAngle()
{
    if (!m_ready)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_dial);
    ParametersChanged();
}

void CHighlightedTextureDialog::OnChangeIntensity()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_intensityEdit, 0, HTEX_INTENSITY_MAX, m_intensity, nullptr);
    ParametersChanged();
}

void CHighlightedTextureDialog::OnChangeDepth()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_depthEdit, HTEX_DEPTH_MIN, HTEX_DEPTH_MAX, m_depth, nullptr);
    ParametersChanged();
}

void CHighlightedTextureDialog::OnChangeHighlight()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_highlightEdit, 0, 100, m_highlight, &m_highlightSlider);
    m_paperOp->setHighlightIntensity(float(m_highlight) / 100.0f);
    if (SetterSucceeded())
        MarkChanged(FALSE);
}

void CHighlightedTextureDialog::OnChangeTotal()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_totalEdit, m_backgroundOpacity, 100, m_totalOpacity, nullptr);
    m_backgroundEdit.SetRange(0, m_totalOpacity);
    if (m_range.IsWindow() && m_range.GetHigh() != m_totalOpacity)
        m_range.SetRangeAndPositions(100, 0, m_backgroundOpacity, m_totalOpacity);
    m_paperOp->setOpacity(float(m_totalOpacity) / 100.0f);
    if (SetterSucceeded())
        MarkChanged(FALSE);
}

void CHighlightedTextureDialog::OnChangeBackgroundOpacity()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_backgroundEdit, 0, m_totalOpacity, m_backgroundOpacity, nullptr);
    m_totalEdit.SetRange(m_backgroundOpacity, 100);
    if (m_range.IsWindow() && m_range.GetLow() != m_backgroundOpacity)
        m_range.SetRangeAndPositions(100, 0, m_backgroundOpacity, m_totalOpacity);
    m_paperOp->setBackgroundOpacity(float(m_backgroundOpacity) / 100.0f);
    if (SetterSucceeded())
        MarkChanged(FALSE);
}

// ---- Colours

void CHighlightedTextureDialog::OnForeground()
{
    if (!m_ready || !m_foreSwatch.IsWindow())
        return;
    COLOR *picked = m_foreSwatch.PickColor(m_foreColor.get(), m_backColor.get());
    if (picked == nullptr)
        return;
    m_foreColor->setColor(picked);
    if (COLOR *other = m_foreSwatch.GetPartnerColor(); other != nullptr)
        m_backColor->setColor(other);
    m_foreSwatch.SetColor(m_foreColor.get());
    if (m_backSwatch.IsWindow())
        m_backSwatch.SetColor(m_backColor.get());
    ParametersChanged();
}

void CHighlightedTextureDialog::OnBackground()
{
    if (!m_ready || !m_backSwatch.IsWindow())
        return;
    COLOR *picked = m_backSwatch.PickColor(m_backColor.get(), m_foreColor.get());
    if (picked == nullptr)
        return;
    m_backColor->setColor(picked);
    if (COLOR *other = m_backSwatch.GetPartnerColor(); other != nullptr)
        m_foreColor->setColor(other);
    m_backSwatch.SetColor(m_backColor.get());
    if (m_foreSwatch.IsWindow())
        m_foreSwatch.SetColor(m_foreColor.get());
    ParametersChanged();
}

void CHighlightedTextureDialog::OnUseBackground()
{
    if (!m_ready)
        return;
    m_useBackground = m_useBackground ? FALSE : TRUE;
    CheckDlgButton(IDC_HTEX_USE_BACKGROUND, m_useBackground ? BST_CHECKED : BST_UNCHECKED);
    if (m_backSwatch.IsWindow())
        m_backSwatch.ShowWindow(m_useBackground ? SW_SHOW : SW_HIDE);
    ParametersChanged();
}

// ---- The texture

void CHighlightedTextureDialog::OnTextureButton()
{
    TEXTURE_LIBRARY *library = m_library != nullptr ? m_library : texture_choice::viewCurrentTextureLib();
    // A recorded operation's texture that its library no longer holds is
    // lost once another is chosen: the user is asked first.
    if (IsRecorded() && m_texture != nullptr && library != nullptr) {
        const std::string name = texture_choice::textureName(m_texture);
        if (!name.empty() && texture_choice::findTexture(library, name) == nullptr &&
            CMessageDialog(3037, nullptr, this).DoModal() != 1)
            return;
    }
    const std::string name = m_library != nullptr ? texture_choice::textureName(m_texture) : std::string();
    CTextureSelectDialog picker(0, this);
    // The picker opens on the library last picked from; the session's
    // current library stays its opening one.
    if (m_library != nullptr) {
        picker.m_pLibrary = m_library;
        picker.m_pTexture = m_texture;
    }
    // The picker's own choice: the session's texture is not the picker's.
    if (picker.DoModal() != IDOK || picker.m_pTexture == nullptr) {
        KeepTextureLoaded(name);
        return;
    }
    m_library = picker.m_pLibrary;
    m_texture = picker.m_pTexture;
    GiveTexture(m_texture);
    if (!SetterSucceeded())
        return;
    ShowTexture();
    ParametersChanged();
}

// The picker releases a library the user leaves unless it opened on it,
// and a released library unloads its textures: a picked texture is found
// again by name once its library is back, for the preview and for the
// prototype, which borrows it.  A recorded operation keeps its own copy.
// The session's texture stays loaded: the picker opens on its library.
void CHighlightedTextureDialog::KeepTextureLoaded(const std::string &name)
{
    if (m_library == nullptr || m_library->isAcquired())
        return;
    texture_choice::acquireLibrary(m_library);
    TEXTURE *found = texture_choice::findTexture(m_library, name);
    if (found == nullptr)
        m_library = nullptr;
    m_texture = found != nullptr ? found : IsRecorded() ? textureHeldBy(m_paperOp) : m_sessionTexture;
    if (!IsRecorded()) {
        GiveTexture(m_texture);
        if (!SetterSucceeded())
            return;
    }
    ShowTexture();
}

// A recorded operation keeps a copy of its texture of its own, in the
// picture's file.  The prototype borrows the texture instead, as it borrows
// the session's when it is performed: a copy would be written into the
// picture's file and leave it changed (undoable, to be saved) after a
// Cancel that changed nothing.
void CHighlightedTextureDialog::GiveTexture(TEXTURE *texture)
{
    if (IsRecorded() || texture == nullptr)
        m_paperOp->setTexture(texture);
    else
        m_paperOp->setAttenuator(texture);
}

// ---- Storing, Apply, OK and Cancel

void CHighlightedTextureDialog::StoreParameters()
{
    m_angle = std::clamp(m_angle, -180, 180);
    m_intensity = std::clamp(m_intensity, 0, HTEX_INTENSITY_MAX);
    m_depth = std::clamp(m_depth, HTEX_DEPTH_MIN, HTEX_DEPTH_MAX);
    m_paperOp->setEmboss(m_angle < 0 ? m_angle + 360 : m_angle, m_depth, m_intensity, 1);
    if (!errorPending())
        m_paperOp->setBackground(m_useBackground, m_backColor.get());
    if (!errorPending())
        m_paperOp->setColor(m_foreColor.get());
    // Textured: the operation paints through the session's texture.
    if (!errorPending())
        m_paperOp->setTextureFlag(TRUE);
}

void CHighlightedTextureDialog::ParametersChanged()
{
    StoreParameters();
    if (SetterSucceeded())
        MarkChanged(FALSE);
}

void CHighlightedTextureDialog::OnApplyButton()
{
    if (m_texture != nullptr)
        texture_choice::setCurrentTexture(m_texture);
    OnApply();
}

void CHighlightedTextureDialog::RestoreSessionTexture() { texture_choice::setCurrentTexture(m_sessionTexture); }

void CHighlightedTextureDialog::OnOK()
{
    m_okRefused = FALSE;
    // In reading order; a correction leaves the dialog open.
    const bool corrected =
        (m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&m_angle, TRUE)) ||
        (m_intensityEdit.IsWindow() && m_intensityEdit.CheckRange(0, HTEX_INTENSITY_MAX, &m_intensity, TRUE, nullptr)) ||
        (m_depthEdit.IsWindow() && m_depthEdit.CheckRange(HTEX_DEPTH_MIN, HTEX_DEPTH_MAX, &m_depth, TRUE, nullptr)) ||
        (m_highlightEdit.IsWindow() && m_highlightEdit.CheckRange(0, 100, &m_highlight, TRUE, &m_highlightSlider)) ||
        (m_backgroundEdit.IsWindow() &&
         m_backgroundEdit.CheckRange(0, std::min(m_totalOpacity, 100), &m_backgroundOpacity, TRUE, nullptr)) ||
        (m_totalEdit.IsWindow() && m_totalEdit.CheckRange(m_backgroundOpacity, 100, &m_totalOpacity, TRUE, nullptr));
    if (corrected) {
        m_okRefused = TRUE;
        return;
    }
    StoreParameters();
    if (!SetterSucceeded()) {
        m_okRefused = TRUE;
        return;
    }
    if (m_texture != nullptr)
        texture_choice::setCurrentTexture(m_texture);
    CEffectDialogBase::OnOK();
    if (!m_okRefused)
        RestoreSessionTexture();
}

void CHighlightedTextureDialog::OnCancel()
{
    if (m_textureCopy != nullptr) {
        m_paperOp->setTexture(m_textureCopy);
        if (errorPending())
            showPendingDocviewError();
        delete m_textureCopy;
        m_textureCopy = nullptr;
    }
    CEffectDialogBase::OnCancel();
    RestoreSessionTexture();
}
