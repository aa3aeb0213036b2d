/*
 * Edits the grid cell, measurement unit and ruler texture as working copies that reach the
 * session, the application values and the grid layer only in OnOK. The constructor loads them and
 * turns the grid layer on, OnInitDialog puts them into the controls, and the button handler
 * changes just the chosen texture. OnOK lets the base class validate first, then stores and
 * announces what changed. Showing the grid is the one effect that takes place at once, so
 * RestoreGrid has to follow on either answer.
 */
#include "app/panels/setup/measurements_dialog.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/docview/tessaly_doc.h"
#include "app/panels/setup/setup_link.h"
#include "editor/display/grid_layer.h"
#include "editor/session.h"
#include "resources/string_table.h"

#include <cmath>
#include <string>

namespace {

constexpr int32_t GRID_CAPTION = 5050;
// The first of the unit names; the unit's index is added, so units 0 to 5 use strings 1021 to
// 1026.
constexpr int32_t MEASURE_UNIT_NAMES = 1021;

// Indexed by the button's ID less the first one, so the order follows the buttons: 1089 gives
// 6150, 1095 gives 6157 and 1096 gives 6156.
const int32_t BUTTON_TEXTURES[CMeasurementsDialog::TEXTURE_COUNT] = {6150, 6151, 6152, 6153,
                                                                     6154, 6155, 6157, 6156};

// Pixels as the grid keeps them: the nearest whole number.
float wholePixels(float value) { return std::floor(value + 0.5f); }

} // namespace

BEGIN_MESSAGE_MAP(CMeasurementsDialog, CImageSizeDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_MEASURE_TEXTURE_FIRST, IDC_MEASURE_TEXTURE_LAST, OnTextureButton)
END_MESSAGE_MAP()

CMeasurementsDialog::CMeasurementsDialog(CTessalyDoc *pDoc, CWnd *pParent)
    : CImageSizeDialog(IDD_MEASUREMENTS, pParent), m_pDoc(pDoc)
{
    SETUP_LINK *link = currentSetupLink();
    const int32_t unit = link->AppValue("Unit", 0);
    // A stored unit outside 0 to 5 falls back to 0, since the unit later selects a string.
    m_nUnit = unit >= 0 && unit < 6 ? unit : 0;
    m_nRulerTexture = link->AppValue("RulerID", 6150);
    m_fResolution = pDoc != nullptr ? pDoc->GetResolution() : 72.0f;
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(m_fResolution > 0) || !std::isfinite(m_fResolution))
        m_fResolution = 72.0f;
    m_pGrid = link->CurrentGridLayer();
    if (m_pGrid != nullptr) {
        // The visibility has to be read before the grid is turned on. The layer is used again in
        // OnOK and RestoreGrid, so it must live until then.
        m_bGridWasShown = m_pGrid->isShown();
        m_pGrid->setShown(true);
    }
    if (SESSION *session = SESSION::current(); session != nullptr) {
        m_fWidth = session->viewGridWidth();
        m_fHeight = session->viewGridHeight();
    } else {
        m_fWidth = m_fHeight = 64.0f;
    }
    m_bConstrain = 0;
}

CMeasurementsDialog::~CMeasurementsDialog() = default;

int32_t CMeasurementsDialog::TextureOfButton(UINT nID)
{
    if (nID < IDC_MEASURE_TEXTURE_FIRST || nID > IDC_MEASURE_TEXTURE_LAST)
        return 0;
    return BUTTON_TEXTURES[nID - IDC_MEASURE_TEXTURE_FIRST];
}

BOOL CMeasurementsDialog::OnInitDialog()
{
    if (!CImageSizeDialog::OnInitDialog())
        return FALSE;
    // The limits depend on the resolution, so they are worked out for the six units before the
    // field ranges are set from them.
    m_unitCombo.GetUnitLimits(m_fResolution, MIN_GRID_PIXELS, MAX_GRID_PIXELS, m_minTable, m_maxTable, 6);
    SetFieldRanges();
    ShowGridCaption();
    // Stays 0 when the stored texture belongs to none of the buttons.
    m_nCurrentButton = 0;
    for (UINT id = IDC_MEASURE_TEXTURE_FIRST; id <= IDC_MEASURE_TEXTURE_LAST; ++id) {
        auto *button = static_cast<CButton *>(GetDlgItem(int(id)));
        if (button == nullptr)
            continue;
        button->SetState(FALSE);
        if (TextureOfButton(id) == m_nRulerTexture) {
            button->SetCheck(1);
            m_nCurrentButton = id;
        }
    }
    ShowTexturePressed();
    return TRUE;
}

void CMeasurementsDialog::ShowGridCaption()
{
    std::string caption = loadString(GRID_CAPTION);
    const std::size_t at = caption.find("%1");
    // A caption without the placeholder is shown as it is.
    if (at != std::string::npos)
        caption.replace(at, 2, loadString(MEASURE_UNIT_NAMES + m_nUnit));
    SetDlgItemText(int(IDC_MEASURE_GRID_GROUP), caption.c_str());
}

void CMeasurementsDialog::UnitOrModeChanged() { ShowGridCaption(); }

// The chosen look shows pushed in.
void CMeasurementsDialog::ShowTexturePressed()
{
    if (auto *button = static_cast<CButton *>(GetDlgItem(int(m_nCurrentButton))); button != nullptr)
        button->SetState(TRUE);
}

void CMeasurementsDialog::OnTextureButton(UINT nID)
{
    m_nRulerTexture = TextureOfButton(nID);
    // The old button is released before the new ID replaces it; clicking the current button again
    // therefore releases it and presses it back in.
    if (auto *previous = static_cast<CButton *>(GetDlgItem(int(m_nCurrentButton))); previous != nullptr) {
        previous->SetCheck(0);
        previous->SetState(FALSE);
    }
    m_nCurrentButton = nID;
    ShowTexturePressed();
}

void CMeasurementsDialog::OnOK()
{
    CImageSizeDialog::OnOK();
    // Nothing is stored unless the base class accepted the entries and closed with OK.
    if (m_bValidationFailed || m_nModalResult != IDOK)
        return;
    float width = 0, height = 0;
    GetPixelSize(MODE_UNIT, m_nUnit, &width, &height);
    // Rounded after the conversion to pixels: 12.5 becomes 13 and 12.4 becomes 12.
    width = wholePixels(width);
    height = wholePixels(height);
    SESSION *session = SESSION::current();
    SETUP_LINK *link = currentSetupLink();
    bool changed = false;
    try {
        if (session != nullptr)
            session->setGridSize(width, height);
        if (m_nUnit != link->AppValue("Unit", 0)) {
            // Stored before the broadcast, so a receiver that reads the unit back gets the new
            // one. Units 0 to 5 and textures 6150 to 6157 fit in 16 bits.
            link->SetAppValue("Unit", int16_t(m_nUnit));
            changed = true;
            if (session != nullptr)
                session->broadcastChange(CHANGE_UNIT_CODE);
            AfxCheckLibraryError();
        }
        if (m_nRulerTexture != link->AppValue("RulerID", 6150)) {
            link->SetAppValue("RulerID", int16_t(m_nRulerTexture));
            changed = true;
            if (session != nullptr)
                session->broadcastChange(CHANGE_TEXTURE_CODE);
            AfxCheckLibraryError();
            link->NotifyAllDocuments(CHANGE_TEXTURE_CODE);
            link->ApplyRulerTexture(m_nRulerTexture);
            AfxCheckLibraryError();
        }
        // A CUserException from a step above skips this save and everything after it.
        if (session != nullptr)
            session->savePreferences();
        link->SaveAppValues();
        if (m_pGrid != nullptr) {
            m_pGrid->setGrid(width, height, GRID_PIXELS);
            AfxCheckLibraryError();
        }
        // Sent once at the end, even when both unit and texture changed, by which time the values
        // are saved and the grid is set.
        if (changed) {
            if (session != nullptr)
                session->broadcastChange(CHANGE_RULERS_CODE);
            AfxCheckLibraryError();
            link->NotifyAllDocuments(CHANGE_RULERS_CODE);
        }
    } catch (CUserException &) {
        // Reported; what was stored stays stored.
    }
}

// Touches only the visibility; a cell size set by OnOK remains.
void CMeasurementsDialog::RestoreGrid()
{
    if (m_pGrid != nullptr)
        m_pGrid->setShown(m_bGridWasShown);
}
