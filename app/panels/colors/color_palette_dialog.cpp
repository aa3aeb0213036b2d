/*
 * Runs a colour panel, modal or modeless, that edits a foreground or a background colour in gray,
 * HSB, RGB or web-grid form. Three numbers, m_nValue1 to m_nValue3, sit in the middle, and
 * m_nModel decides what they mean. Typing, sliders, the colour field and the eyedropper change
 * them. ApplyFields turns them into the edited colour, LoadFields goes the other way, and Refresh
 * repaints. A switch of model must set m_nModel before LoadFields runs. m_nPassingOn is raised
 * while the panel writes its own edits or hands a colour to the session, so that the echoes are
 * not taken for new input.
 */
#include "app/panels/colors/color_palette_dialog.h"

#include "app/res/resource_ids.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "app/res/resource_ids.h"
#include "editor/session.h"
#include "pixels/color.h"

#include <algorithm>
#include <initializer_list>

namespace {

// IDC_VALUE1, IDC_LABEL1, IDC_LOCK1 and IDC_SLIDER1 each begin a run of three consecutive ids. The
// code adds 0, 1 or 2 to reach the other controls, so the numbers in the dialog template must stay
// consecutive.
constexpr UINT IDC_FIELD_PLACE = 1114, IDC_VALUE1 = 1118, IDC_LABEL1 = 1128, IDC_SWAP = 1124, IDC_MODEL = 1125,
               IDC_WELL_PLACE = 1126, IDC_LOCK1 = 1132, IDC_LOCK3 = 1134, IDC_EYEDROPPER = 1139,
               IDC_ROLL_UP = 2000, IDC_SLIDER1 = 1115;
const char *const LOCKED_MARK = "\xE2\x96\xA0";  // when the lock pictures cannot be had
const char *const FREE_MARK = "\xE2\x96\xA1";
constexpr UINT IDB_LOCKED = 6161, IDB_FREE = 6162, IDB_SWAP = 6163;

// A button's face from a picture of the resources, or the text when the
// picture cannot be had.
void showPicture(CWnd *pDialog, UINT nID, UINT nPicture, const char *pszText)
{
    // With a null text, a picture that fails to load leaves the button's face as it was.
    auto *button = static_cast<CButton *>(pDialog->GetDlgItem(int(nID)));
    CBitmap bitmap;
    if (button != nullptr && bitmap.LoadBitmap(nPicture))
        button->SetBitmap(bitmap.GetSafeHandle());
    else if (pszText != nullptr)
        pDialog->SetDlgItemText(int(nID), pszText);
}

// The panel's cursors: over the colour field and while picking a colour.
constexpr UINT IDC_FIELD_CURSOR = 6127, IDC_PICK_CURSOR = 230;

// The model button's picture of each model.
UINT modelPicture(int model)
{
    static const UINT pictures[4] = {6108, 6166, 6105, 6106};  // Gray, HSB, RGB, Web
    // A model outside 0 to 3 gets the HSB picture, in step with ShowLayout, whose default case is
    // the HSB layout.
    return model >= 0 && model < 4 ? pictures[model] : pictures[1];
}

// The eyedropper's place: a small drawn pipette that hands presses to the
// panel.
class CEyedropperPart : public CColorPanelPart {
public:
    void OnPaintDC(CDC *pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(client, RGB(240, 240, 240));
        CPen black(PS_SOLID, 1, RGB(0, 0, 0));
        CPen *before = pDC->SelectObject(&black);
        pDC->MoveTo(client.left + 2, client.bottom - 3);
        pDC->LineTo(client.right - 3, client.top + 2);
        // The earlier pen goes back into the device context before the black one is destroyed at
        // the end of the function; GDI objects must not be deleted while selected.
        pDC->SelectObject(before);
    }
};

// Any command not named in the first three cases counts as web, so a caller has to turn away
// foreign ids itself, as OnModel does.
int modelOfCommand(UINT nID)
{
    switch (nID) {
    case CColorPaletteDialog::ID_MODEL_GRAY: return CColorPaletteDialog::MODEL_GRAY;
    case CColorPaletteDialog::ID_MODEL_HSB: return CColorPaletteDialog::MODEL_HSB;
    case CColorPaletteDialog::ID_MODEL_RGB: return CColorPaletteDialog::MODEL_RGB;
    default: return CColorPaletteDialog::MODEL_WEB;
    }
}

// Not owned: the destructor clears it when the registered panel goes away, so ApplicationPanel()
// then returns null instead of a dangling pointer.
CColorPaletteDialog *applicationPanel = nullptr;

// Drops the fraction, so 127.5 gives 127. The test is written as !(value > 0) so that NaN falls to
// 0 along with negatives. 2147483520 is the largest float below 2^31; from there on the result is
// INT32_MAX, because converting a larger float to int is undefined.
int truncated(float value) { return !(value > 0.0f) ? 0 : value >= 2147483520.0f ? INT32_MAX : int(value); }

} // namespace

IMPLEMENT_DYNAMIC(CColorPaletteDialog, CDialog)

BEGIN_MESSAGE_MAP(CColorPaletteDialog, CDialog)
    ON_EN_CHANGE(1118, OnEdit1Change)
    ON_EN_CHANGE(1119, OnEdit2Change)
    ON_EN_CHANGE(1120, OnEdit3Change)
    ON_CONTROL_RANGE(BN_CLICKED, 1132, 1134, OnLock)
    ON_BN_CLICKED(1124, OnSwap)
    ON_BN_CLICKED(2000, OnRollUp)
    ON_COMMAND_RANGE(33772, 33775, OnModel)
    ON_COMMAND(33818, OnWebModel)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMessage)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

CColorPaletteDialog::CColorPaletteDialog(CWnd *pParent)
    : CDialog(IDD, pParent), m_pForeground(color_drawing::newRgbColor()),
      m_pBackground(color_drawing::newRgbColor()), m_pOwnTable(std::make_unique<COLOR_INDEX_TABLE>())
{
    // The background starts white. Either colour may be null if its creation failed, which is why
    // later code tests the pointers.
    if (m_pBackground != nullptr)
        m_pBackground->setRGB(1.0f, 1.0f, 1.0f);
    // The panel fills a table of its own so that the web model has cells to look up from the
    // start; m_pColorTable merely points at it.
    m_pOwnTable->fillWebColors();
    m_pColorTable = m_pOwnTable.get();
    // The application's panel is made before the session: HSB then.
    if (SESSION *session = SESSION::current(); session != nullptr)
        m_nModel = session->viewColorModel();
    m_nModelAtShow = m_nModel;
    // No window exists yet, so this sets just the limits. For the web model it returns at once and
    // the limits keep their initial values.
    SetMaxima(m_nModel);
}

void CColorPaletteDialog::SetApplicationPanel(CColorPaletteDialog *pPanel) { applicationPanel = pPanel; }
CColorPaletteDialog *CColorPaletteDialog::ApplicationPanel() { return applicationPanel; }

CColorPaletteDialog::~CColorPaletteDialog()
{
    if (applicationPanel == this)
        applicationPanel = nullptr;
    // The window goes while the member controls still exist; members are destroyed after this body
    // ends, and messages sent during the teardown may still reach them.
    if (IsWindow())
        DestroyWindow();
    for (HCURSOR cursor : {m_hFieldCursor, m_hPickCursor})
        DestroyCursor(cursor);
}

// The panel's own cursor, loaded on first use; cross hairs when the
// picture cannot be had.
HCURSOR CColorPaletteDialog::PanelCursor(UINT nID)
{
    // A reference, so that the loaded cursor lands in the member and is reused. A failed load
    // leaves null there and is tried again on the next call.
    HCURSOR &cursor = nID == IDC_PICK_CURSOR ? m_hPickCursor : m_hFieldCursor;
    if (cursor == nullptr)
        cursor = AfxLoadCursor(nID);
    // The standard cross is returned without being stored: it is a shared system cursor, and the
    // destructor destroys what the two members hold.
    return cursor != nullptr ? cursor : AfxLoadStandardCursor(IDC_CROSS);
}

// Picks by role, not by object: after OnSwap exchanges the two pointers, the same flag leads to
// the other colour. The result can be null.
COLOR *CColorPaletteDialog::EditedColor() const
{
    return m_bEditForeground ? static_cast<COLOR *>(m_pForeground.get()) : static_cast<COLOR *>(m_pBackground.get());
}

BOOL CColorPaletteDialog::CreatePanel(CWnd *pParent)
{
    // Set before Create, because OnInitDialog reads it to decide about the wells, the stored
    // roll-up state and the toggle button.
    m_bModeless = 1;
    if (IsWindow())
        return TRUE;
    m_pParentWnd = pParent;
    if (!Create(IDD, pParent))
        return FALSE;
    // The position was read by LoadPlacement while Create ran OnInitDialog. The height is taken as
    // it stands now, so if the panel came up rolled up, BUTTON_ROW_HEIGHT comes off on top of
    // ROLL_UP_HEIGHT.
    const CRect window = AfxGetPlacement(this);
    MoveWindow(CRect{m_nPositionX, m_nPositionY, m_nPositionX + window.Width(),
                     m_nPositionY + window.Height() - BUTTON_ROW_HEIGHT});
    Invalidate();
    return TRUE;
}

// ---- settings

void CColorPaletteDialog::LoadPlacement()
{
    CWinApp *app = AfxGetApp();
    const CSize screen = AfxGetMaximizedSize();
    CRect client;
    GetClientRect(&client);
    // Leaves 637 pixels to the right of the panel where there is room. A screen 1920 wide and a
    // client 300 wide give 983; a screen 800 wide would give -137, so 100 is used.
    const int defaultX = screen.cx - client.Width() - 637 < 0 ? 100 : screen.cx - client.Width() - 637;
    // Despite the key's name, a nonzero value means rolled up, and that is also the default when
    // nothing is stored.
    const int expand = app != nullptr ? app->GetProfileInt("ColorPalette", "Expand", 1) : 1;
    m_nPositionX = app != nullptr ? app->GetProfileInt("ColorPalette", "PositionX", defaultX) : defaultX;
    m_nPositionY = app != nullptr ? app->GetProfileInt("ColorPalette", "PositionY", 70) : 70;
    // A stored place off the screen on either side goes back to the default.
    if (m_nPositionX > screen.cx || m_nPositionX < 0)
        m_nPositionX = defaultX;
    if (m_nPositionY > screen.cy || m_nPositionY < 0)
        m_nPositionY = 70;
    // The toggle's state: 1 down, rolled up.
    m_bRolledUp = expand != 0 ? 1 : 0;
}

// ---- initialisation

BOOL CColorPaletteDialog::OnInitDialog()
{
    EnableToolTips(TRUE);
    CDialog::OnInitDialog();
    // LoadPlacement overwrites m_bRolledUp with the stored setting. That setting belongs to the
    // modeless panel, so a modal dialog gets its earlier value back.
    const int rolledUp = m_bRolledUp;
    LoadPlacement();
    if (!m_bModeless)
        m_bRolledUp = rolledUp;

    CRect place;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_FIELD_PLACE, &place, &style)) {
        // The field has a fixed size and is centred in its placeholder: a place 10 pixels wider
        // than SIDE leaves 5 on the left.
        const int left = place.left + (place.Width() - CColorField::SIDE) / 2;
        const int top = place.top + (place.Height() - CColorField::SIDE) / 2;
        m_rcField = {left, top, left + CColorField::SIDE, top + CColorField::SIDE};
    }
    m_field.Create(this, m_rcField);
    AfxSetMouseTracking(&m_field, TRUE);  // its cursor shows on hovering
    // 0.0625 is 1/16: the web grid has 16 columns and 16 rows. SetValuesFromPoint divides by these
    // sizes to find the cell under the mouse.
    m_fCellWidth = float(m_rcField.Width()) * 0.0625f;
    m_fCellHeight = float(m_rcField.Height()) * 0.0625f;

    m_pEyedropper = std::make_unique<CEyedropperPart>();
    if (color_drawing::itemPlacement(this, IDC_EYEDROPPER, &m_rcEyedropper, &style))
        color_drawing::replaceItem(m_pEyedropper.get(), this, IDC_EYEDROPPER);

    showPicture(this, IDC_LOCK1, IDB_LOCKED, LOCKED_MARK);
    showPicture(this, IDC_LOCK1 + 1, IDB_FREE, FREE_MARK);
    showPicture(this, IDC_LOCK3, IDB_FREE, FREE_MARK);
    // Has to agree with the three pictures just set, since OnLock uses it to find the button whose
    // picture must change back to free.
    m_nLocked = 0;

    // The wells: the foreground's 46 x 46 at the top-left of its place, the
    // background's moved right and down by the swap button's size.
    CRect wellPlace, swap, model;
    color_drawing::itemPlacement(this, IDC_SWAP, &swap, &style);
    color_drawing::itemPlacement(this, IDC_MODEL, &model, &style);
    AfxTakeItemPlace(this, IDC_WELL_PLACE, &wellPlace, &style);
    m_rcForeground = {wellPlace.left, wellPlace.top, wellPlace.left + CColorWell::SIDE,
                      wellPlace.top + CColorWell::SIDE};
    m_rcBackground = {m_rcForeground.left + swap.Width(), m_rcForeground.top + swap.Height(),
                      m_rcForeground.right + swap.Width(), m_rcForeground.bottom + swap.Height()};
    m_backgroundWell.Create(this, m_rcBackground, FALSE, m_bModeless);
    m_foregroundWell.Create(this, m_rcForeground, TRUE, m_bModeless);
    m_foregroundWell.SetColor(m_pForeground.get());
    m_backgroundWell.SetColor(m_pBackground.get());
    // The part of the background well that the foreground well covers. As the background is
    // shifted right and down, its top-left corner is also the overlap's.
    const CRect overlap{std::max(m_rcForeground.left, m_rcBackground.left),
                        std::max(m_rcForeground.top, m_rcBackground.top),
                        std::min(m_rcForeground.right, m_rcBackground.right),
                        std::min(m_rcForeground.bottom, m_rcBackground.bottom)};
    // The two strips make up the visible L of the background well, measured from the overlap's
    // corner. With wells of 46 and a shift of 20 by 20, the overlap runs from 20 to 46. The first
    // strip is then (0, 26, 26, 46), below the overlap, and the second (26, 0, 46, 46), to its
    // right.
    m_backStrips[0] = {m_rcBackground.left - overlap.left, overlap.bottom - overlap.top,
                       overlap.right - overlap.left, m_rcBackground.bottom - overlap.top};
    m_backStrips[1] = {overlap.right - overlap.left, m_rcBackground.top - overlap.top,
                       m_rcBackground.right - overlap.left, m_rcBackground.bottom - overlap.top};

    showPicture(this, IDC_SWAP, IDB_SWAP, nullptr);
    // The button goes into the corner under the foreground well and left of the background well.
    // That corner is as wide as the button, because the background was shifted by the button's own
    // size.
    if (CWnd *button = GetDlgItem(int(IDC_SWAP)); button != nullptr)
        button->MoveWindow(CRect{m_rcForeground.left - 2, m_rcForeground.bottom + 2,
                                 m_rcForeground.left - 2 + swap.Width(), m_rcForeground.bottom + 2 + swap.Height()});
    // The model button drops menu 6165; its commands come to the panel.
    if (m_modelButton.SubclassDlgItem(IDC_MODEL, this)) {
        m_modelButton.SetMenu(IDR_COLOR_MODEL_MENU);
        m_modelButton.SetTarget(this);
        // The menu has only now been attached, so the ticks and enabled states remembered in the
        // arrays are put into it.
        for (int item = 0; item < 4; ++item)
            SetModelItem(item, m_modelChecked[item], m_modelEnabled[item]);
    }
    if (CWnd *button = GetDlgItem(int(IDC_MODEL)); button != nullptr)
        button->MoveWindow(CRect{m_rcForeground.right + 4, m_rcForeground.top, m_rcForeground.right + 21,
                                 m_rcForeground.top + 17});

    m_marker.Create(this, m_rcField, m_rcField.left, m_rcField.top);

    // Repeated here because the model may have changed since the constructor ran, through
    // SetWebOnly for example. The limits are needed for the edits and sliders made below.
    SetMaxima(m_nModel);
    const int maxima[3] = {m_nMax1, m_nMax2, m_nMax3};
    for (int i = 0; i < 3; ++i)
        if (!m_edits[i].SubclassItem(IDC_VALUE1 + UINT(i), this, 0, maxima[i], FALSE, FALSE))
            return FALSE;
    for (int i = 0; i < 3; ++i) {
        // Sliders number their channels from 1, and OnSliderMoved subtracts 1 again to get the
        // index of the value.
        m_sliders[i].CreateFromItem(i + 1, IDC_SLIDER1 + UINT(i), this, maxima[i], 0, 0);
        m_sliders[i].SetBuddyEdit(IDC_VALUE1 + UINT(i));
    }

    if (m_bModeless) {
        m_rollUp.SubclassItem(IDC_ROLL_UP, this);
        m_rollUp.SetBitmaps(6037, 6045, m_bRolledUp);
        const CRect window = AfxGetPlacement(this);
        // The template has the full height, so a panel that starts rolled up is shortened here;
        // later changes go through OnRollUp.
        const int height = window.Height() - (m_bRolledUp ? ROLL_UP_HEIGHT : 0);
        MoveWindow(CRect{m_nPositionX, m_nPositionY, m_nPositionX + window.Width(), m_nPositionY + height});
    } else if (CWnd *button = GetDlgItem(int(IDC_ROLL_UP)); button != nullptr) {
        button->ShowWindow(SW_HIDE);
    }

    // With the four entries disabled, OnModel refuses a change of model and the panel stays on the
    // web grid.
    if (m_bWebOnly)
        for (int model = 0; model < 4; ++model) {
            SetModelItem(model, TRUE, FALSE);
        }
    return TRUE;
}

// ---- values and colours

void CColorPaletteDialog::SetMaxima(int model)
{
    // The web layout hides the edits and sliders, so the limits of the previous model are left
    // standing.
    if (model == MODEL_WEB)
        return;
    // Hue runs from 0 to 359 degrees, saturation and brightness from 0 to 100 percent; gray and
    // RGB values run from 0 to 255.
    m_nMax1 = model == MODEL_HSB ? 359 : 255;
    m_nMax2 = model == MODEL_HSB ? 100 : 255;
    m_nMax3 = model == MODEL_HSB ? 100 : 255;
    const int maxima[3] = {m_nMax1, m_nMax2, m_nMax3};
    for (int i = 0; i < 3; ++i) {
        m_edits[i].SetRange(0, maxima[i]);
        m_sliders[i].SetRange(0, maxima[i]);
    }
}

// The three getters limit what they return and leave the stored value alone: with HSB limits, a
// stored 400 reads as 359.
int CColorPaletteDialog::GetClampedValue1() const { return std::clamp(int(m_nValue1), 0, int(m_nMax1)); }
int CColorPaletteDialog::GetClampedValue2() const { return std::clamp(int(m_nValue2), 0, int(m_nMax2)); }
int CColorPaletteDialog::GetClampedValue3() const { return std::clamp(int(m_nValue3), 0, int(m_nMax3)); }

// Turns a colour into the numbers of the current model. It touches no control, so callers follow
// it with MoveSliders and Refresh where the panel is showing.
void CColorPaletteDialog::LoadFields(COLOR *pColor)
{
    if (pColor == nullptr)
        return;
    switch (m_nModel) {
    case MODEL_GRAY:
        // Gray uses the first value alone; the other two keep what they held.
        m_nValue1 = truncated(pColor->viewGray() * 255.0f);
        break;
    case MODEL_HSB: {
        int32_t hue = 0;
        float saturation = 0, brightness = 0;
        pColor->viewHSB(&hue, &saturation, &brightness);
        m_nValue1 = hue;
        m_nValue2 = truncated(saturation * 100.0f);
        m_nValue3 = truncated(brightness * 100.0f);
        break;
    }
    case MODEL_RGB: {
        float red = 0, green = 0, blue = 0;
        pColor->viewRGB(&red, &green, &blue);
        m_nValue1 = truncated(red * 255.0f);
        m_nValue2 = truncated(green * 255.0f);
        m_nValue3 = truncated(blue * 255.0f);
        break;
    }
    default: {
        float red = 0, green = 0, blue = 0;
        pColor->viewRGB(&red, &green, &blue);
        const int32_t index = m_pColorTable != nullptr
                                  ? m_pColorTable->nearestIndex(truncated(red * 255.0f), truncated(green * 255.0f),
                                                                truncated(blue * 255.0f), FALSE)
                                  : 0;
        // The first value is the column and the second the row: index 37 becomes column 5, row 2,
        // and ApplyFields gets back 2 * 16 + 5 = 37. Without a table the cell is 0, 0.
        m_nValue1 = index % 16;
        m_nValue2 = index / 16;
        break;
    }
    }
}

// The reverse of LoadFields: writes the three values into whichever colour is being edited,
// without painting anything. Run it after the values belong to that colour, or one colour's
// numbers end up in the other.
void CColorPaletteDialog::ApplyFields()
{
    COLOR *edited = EditedColor();
    if (edited == nullptr)
        return;
    switch (m_nModel) {
    case MODEL_GRAY:
        edited->setRGB(float(m_nValue1) / 255.0f, float(m_nValue1) / 255.0f, float(m_nValue1) / 255.0f);
        break;
    case MODEL_HSB:
        edited->setHSB(m_nValue1, float(m_nValue2) * 0.01f, float(m_nValue3) * 0.01f);
        return;
    case MODEL_RGB:
        edited->setRGB(float(m_nValue1) / 255.0f, float(m_nValue2) / 255.0f, float(m_nValue3) / 255.0f);
        break;
    default: {
        // A cell beyond the table's colours leaves the colour as it is.
        const int index = m_nValue2 * 16 + m_nValue1;
        if (m_pColorTable == nullptr || index < 0 || index >= m_pColorTable->viewCount())
            return;
        // Elements 1 to 3 of a table entry are read as red, green and blue; element 0 is not used
        // here.
        edited->setRGB(float(m_pColorTable->entries[index][1]) / 255.0f,
                       float(m_pColorTable->entries[index][2]) / 255.0f,
                       float(m_pColorTable->entries[index][3]) / 255.0f);
        break;
    }
    }
    color_drawing::reportPendingError();
}

void CColorPaletteDialog::WriteEdits()
{
    if (!IsWindow())
        return;
    // The edits' change notices come back while they are written: the
    // values they carry are already the panel's.
    ++m_nPassingOn;
    const int32_t values[3] = {m_nValue1, m_nValue2, m_nValue3};
    for (int i = 0; i < 3; ++i)
        if (m_edits[i].IsWindow())
            m_edits[i].SetWindowText(number_text::printWhole(values[i]).c_str());
    // A counter and not a flag, so that a nested use does not lift the guard before the outer one
    // has finished.
    --m_nPassingOn;
}

void CColorPaletteDialog::MoveSliders()
{
    // The sliders are hidden in the web model, and its values are a column and a row, not channel
    // levels.
    if (m_nModel == MODEL_WEB)
        return;
    const int32_t values[3] = {m_nValue1, m_nValue2, m_nValue3};
    for (int i = 0; i < 3; ++i)
        if (m_sliders[i].IsWindow()) {
            m_sliders[i].SetPos(values[i]);
            m_sliders[i].Invalidate();
        }
}

// Pushes the current values and the edited colour out to the controls. UpdateWindow paints at once
// instead of waiting for the queue, so the panel keeps up while the mouse is dragged.
void CColorPaletteDialog::Refresh()
{
    if (!IsWindow())
        return;
    WriteEdits();
    m_field.Invalidate();
    m_field.UpdateWindow();
    m_marker.Follow();
    for (CColorChannelSlider &slider : m_sliders)
        if (slider.IsWindow()) {
            slider.Invalidate();
            slider.UpdateWindow();
        }
    // Good for one call: OnShowWindowMessage sets it after which the first Refresh leaves the
    // wells alone, as both are given their colours there.
    if (m_bSkipWellUpdate) {
        m_bSkipWellUpdate = 0;
        return;
    }
    CColorWell &well = m_bEditForeground ? m_foregroundWell : m_backgroundWell;
    well.SetColor(EditedColor());
    well.Invalidate();
    well.UpdateWindow();
}

// ---- layouts

void CColorPaletteDialog::ShowValueControls(int count, BOOL bLocks, const char *const labels[3])
{
    // Shows the first count edits, labels and sliders and hides the rest, while the locks show or
    // hide together. Text is read from labels just for the rows shown.
    for (int i = 0; i < 3; ++i) {
        const int show = i < count ? SW_SHOW : SW_HIDE;
        if (CWnd *edit = GetDlgItem(int(IDC_VALUE1) + i); edit != nullptr)
            edit->ShowWindow(show);
        if (CWnd *label = GetDlgItem(int(IDC_LABEL1) + i); label != nullptr) {
            label->ShowWindow(show);
            if (i < count)
                label->SetWindowText(labels[i]);
        }
        if (CWnd *lock = GetDlgItem(int(IDC_LOCK1) + i); lock != nullptr)
            lock->ShowWindow(bLocks ? SW_SHOW : SW_HIDE);
        if (m_sliders[i].IsWindow())
            m_sliders[i].ShowWindow(show);
    }
}

// Sets the slider's range but not m_nMax1, so a caller that changes the model calls SetMaxima
// first, as OnModel and OnShowWindowMessage do.
void CColorPaletteDialog::ShowGrayLayout()
{
    const char *const labels[3] = {"L", "", ""};
    ShowValueControls(1, FALSE, labels);
    m_sliders[0].SetRange(0, 255);
    // LoadFields branches on m_nModel, so the new model has to be in place before the colour is
    // read.
    m_nModel = MODEL_GRAY;
    showPicture(this, IDC_MODEL, modelPicture(m_nModel), nullptr);
    LoadFields(EditedColor());
    m_sliders[0].SetPos(m_nValue1);
    Refresh();
}

void CColorPaletteDialog::ShowHsbLayout()
{
    const char *const labels[3] = {"H", "S", "B"};
    ShowThreeValueLayout(MODEL_HSB, labels);
}

void CColorPaletteDialog::ShowRgbLayout()
{
    const char *const labels[3] = {"R", "G", "B"};
    ShowThreeValueLayout(MODEL_RGB, labels);
}

void CColorPaletteDialog::ShowThreeValueLayout(int model, const char *const labels[3])
{
    ShowValueControls(3, TRUE, labels);
    m_nModel = model;
    showPicture(this, IDC_MODEL, modelPicture(m_nModel), nullptr);
    // Ranges come before positions: going from RGB to HSB, the first slider must reach 359 before
    // MoveSliders can place a hue of 300 on it.
    SetMaxima(model);
    LoadFields(EditedColor());
    MoveSliders();
    Refresh();
}

void CColorPaletteDialog::ShowWebLayout()
{
    const char *const labels[3] = {"", "", ""};
    ShowValueControls(0, FALSE, labels);
    m_nModel = MODEL_WEB;
    showPicture(this, IDC_MODEL, modelPicture(m_nModel), nullptr);
    LoadFields(EditedColor());
    Refresh();
}

// Each layout reloads the values from the edited colour, so calling this with the current model is
// also the way to resynchronise the panel, as OnSwap does.
void CColorPaletteDialog::ShowLayout(int model)
{
    switch (model) {
    case MODEL_GRAY: ShowGrayLayout(); break;
    case MODEL_RGB: ShowRgbLayout(); break;
    case MODEL_WEB: ShowWebLayout(); break;
    default: ShowHsbLayout(); break;
    }
}

// ---- operations for callers

void CColorPaletteDialog::SetForegroundColor(COLOR *pColor)
{
    if (pColor == nullptr || m_pForeground == nullptr)
        return;
    if (m_nPassingOn) {
        // The session handing back the colour the panel is passing on.
        SetForeground(pColor);
        return;
    }
    // Giving the panel a foreground also makes the foreground the colour being edited, so the
    // values loaded below end up in the right object.
    m_bEditForeground = 1;
    if (SESSION *session = SESSION::current(); session != nullptr) {
        // If the session answers by calling this method again, the raised counter sends that call
        // to the plain copy above instead of into an endless exchange.
        ++m_nPassingOn;
        session->setForegroundColor(pColor);
        --m_nPassingOn;
        if (color_drawing::reportPendingError())
            return;
    }
    LoadFields(pColor);
    MoveSliders();
    WriteEdits();
    // Writes the loaded numbers back, so the panel's foreground is rounded to the steps of the
    // model. In RGB a red of 0.5 becomes 127 and then 127/255, about 0.498; in the web model the
    // colour snaps to the nearest table entry. Without a session this is also the step that stores
    // the colour.
    ApplyFields();
    Refresh();
}

void CColorPaletteDialog::SetBackgroundColor(COLOR *pColor)
{
    if (pColor == nullptr || m_pBackground == nullptr)
        return;
    if (m_nPassingOn) {
        SetBackground(pColor);
        return;
    }
    if (SESSION *session = SESSION::current(); session != nullptr) {
        ++m_nPassingOn;
        session->setBackgroundColor(pColor);
        --m_nPassingOn;
        if (color_drawing::reportPendingError())
            return;
    }
    // Unlike the foreground, the background is copied unrounded, and neither the values nor the
    // choice of edited colour changes.
    pColor->copyTo(m_pBackground.get());
    m_backgroundWell.SetColor(m_pBackground.get());
    if (m_backgroundWell.IsWindow()) {
        m_backgroundWell.Invalidate();
        m_backgroundWell.UpdateWindow();
    }
}

// Tells neither the session nor the controls: the numbers are loaded from the chosen colour and
// appear with the next Refresh.
void CColorPaletteDialog::SetColors(COLOR *pForeground, COLOR *pBackground, BOOL bFromForeground)
{
    SetForeground(pForeground);
    SetBackground(pBackground);
    LoadFields(bFromForeground ? static_cast<COLOR *>(m_pForeground.get()) : m_pBackground.get());
}

// Copies the contents, so the caller keeps its own object and the pointer held by the panel stays
// the same.
void CColorPaletteDialog::SetForeground(COLOR *pColor)
{
    if (pColor != nullptr && m_pForeground != nullptr)
        pColor->copyTo(m_pForeground.get());
}

void CColorPaletteDialog::SetBackground(COLOR *pColor)
{
    if (pColor != nullptr && m_pBackground != nullptr)
        pColor->copyTo(m_pBackground.get());
}

void CColorPaletteDialog::SetForegroundAndCell(COLOR *pColor, int nColumn, int nRow)
{
    SetForeground(pColor);
    m_nValue1 = nColumn;
    m_nValue2 = nRow;
}

// Takes effect on the menu in OnInitDialog and on the grid when the panel is shown, so call it
// before the window is made. Turning it off selects RGB, not the model used before.
void CColorPaletteDialog::SetWebOnly(BOOL bWebOnly)
{
    m_bWebOnly = bWebOnly ? 1 : 0;
    m_nModel = bWebOnly ? MODEL_WEB : MODEL_RGB;
}

void CColorPaletteDialog::ViewHostColor(int which, float rgb[3]) const
{
    COLOR *color = which == PANEL_SHELL::BACKGROUND ? static_cast<COLOR *>(m_pBackground.get()) : m_pForeground.get();
    // Zeroed first, so the caller gets black if the colour does not exist.
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    if (color != nullptr)
        color->viewRGB(&rgb[0], &rgb[1], &rgb[2]);
}

void CColorPaletteDialog::SetHostColor(int which, const float rgb[3])
{
    COLOR *color = which == PANEL_SHELL::BACKGROUND ? static_cast<COLOR *>(m_pBackground.get()) : m_pForeground.get();
    if (color != nullptr)
        color->setRGB(rgb[0], rgb[1], rgb[2]);
}

void CColorPaletteDialog::SelectEditedColor(BOOL bForeground)
{
    const int32_t wanted = bForeground ? 1 : 0;
    if (wanted == m_bEditForeground)
        return;
    m_bEditForeground = wanted;
    // The values must come from the newly chosen colour before anything applies them; otherwise
    // the next edit would write the old colour's numbers into it.
    LoadFields(EditedColor());
    MoveSliders();
    WriteEdits();
    Refresh();
}

// ---- the controls

void CColorPaletteDialog::OnValueChanged(int index)
{
    // The m_nPassingOn test drops the notices that WriteEdits causes. Without it, writing one edit
    // would lead through Refresh back to WriteEdits.
    if ((m_nModel == MODEL_WEB && index != 1) || !m_edits[index].IsWindow() || m_nPassingOn)
        return;
    const int32_t maxima[3] = {m_nMax1, m_nMax2, m_nMax3};
    int32_t value = 0;
    m_edits[index].GetCheckedValue(0, maxima[index], &value, FALSE, nullptr);
    int32_t *values[3] = {&m_nValue1, &m_nValue2, &m_nValue3};
    *values[index] = value;
    // A slider under the mouse keeps its own position; setting it from the edit could shift it
    // during the drag.
    if (!m_sliders[index].IsDragging())
        m_sliders[index].SetPos(value);
    ApplyFields();
    Refresh();
}

void CColorPaletteDialog::OnSliderMoved(int nChannel)
{
    if (m_nModel == MODEL_WEB || nChannel < 1 || nChannel > 3)
        return;
    // Only the moved slider's value is read: another slider's pixel stands
    // for a band of values when its range is longer than its track, and
    // would pull its value to the band's start.
    int32_t *values[3] = {&m_nValue1, &m_nValue2, &m_nValue3};
    *values[nChannel - 1] = m_sliders[nChannel - 1].GetPos();
    ApplyFields();
    // The moved slider is left out, and in gray there is no second slider on show to repaint.
    if (m_nModel == MODEL_HSB || m_nModel == MODEL_RGB)
        for (int i = 0; i < 3; ++i)
            if (i != nChannel - 1 && m_sliders[i].IsWindow()) {
                m_sliders[i].Invalidate();
                m_sliders[i].UpdateWindow();
            }
}

void CColorPaletteDialog::OnLock(UINT nID)
{
    // The old lock is freed before the new one is set, so pressing the button that is already
    // locked leaves it showing locked. The message map limits nID to 1132 to 1134, which gives 0
    // to 2 for m_nLocked.
    showPicture(this, IDC_LOCK1 + UINT(m_nLocked), IDB_FREE, FREE_MARK);
    showPicture(this, nID, IDB_LOCKED, LOCKED_MARK);
    m_nLocked = int32_t(nID - IDC_LOCK1);
    Refresh();
}

void CColorPaletteDialog::OnSwap()
{
    int32_t *values[3] = {&m_nValue1, &m_nValue2, &m_nValue3};
    for (int i = 0; i < 3; ++i)
        if (m_edits[i].IsWindow())
            *values[i] = m_edits[i].GetValue();
    // Exchanges ownership of the two objects instead of copying colours, so both wells have to be
    // pointed at their new colour afterwards.
    std::swap(m_pForeground, m_pBackground);
    m_foregroundWell.SetColor(m_pForeground.get());
    m_backgroundWell.SetColor(m_pBackground.get());
    for (CColorWell *well : {&m_foregroundWell, &m_backgroundWell}) {
        well->Invalidate();
        well->UpdateWindow();
    }
    // m_bEditForeground has not changed but the colour in that role has, so the layout is run
    // again to reload the values from it.
    ShowLayout(m_nModel);
}

void CColorPaletteDialog::OnRollUp()
{
    // The toggle has flipped already.
    const int32_t rolledUp = m_rollUp.IsWindow() && m_rollUp.GetState() ? 1 : 0;
    // If the state is the one already recorded, the height must not change, or ROLL_UP_HEIGHT
    // would be taken off or added twice.
    if (!m_bModeless || rolledUp == m_bRolledUp)
        return;
    m_bRolledUp = rolledUp;
    const CRect window = AfxGetPlacement(this);
    MoveWindow(CRect{window.left, window.top, window.right,
                     window.bottom + (m_bRolledUp ? -ROLL_UP_HEIGHT : ROLL_UP_HEIGHT)});
}

// Command 33774 lies inside the range the message map sends here and is turned away by number. The
// entry of the current model is disabled while it is in use, so choosing it again ends here too.
void CColorPaletteDialog::OnModel(UINT nID)
{
    const int model = modelOfCommand(nID);
    // A greyed entry of the menu cannot be chosen.
    if (nID == 33774 || !m_modelEnabled[model])
        return;
    SetMaxima(model);
    if (model != m_nModel) {
        // m_nModel still holds the old model at this point, so its entry is freed first;
        // ShowLayout then changes m_nModel, and the new entry is ticked and disabled.
        SetModelItem(m_nModel, FALSE, TRUE);
        ShowLayout(model);
        SetModelItem(model, TRUE, FALSE);
    }
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->setColorModel(model);
}

void CColorPaletteDialog::OnWebModel() { OnModel(ID_MODEL_WEB); }

// Keeps each state in the arrays as well as in the menu: OnModel consults them, and OnInitDialog
// replays them once the button has its menu. The commands array is indexed by model, so its order
// must follow the MODEL_ numbers.
void CColorPaletteDialog::SetModelItem(int model, BOOL bChecked, BOOL bEnabled)
{
    static constexpr UINT commands[4] = {ID_MODEL_GRAY, ID_MODEL_HSB, ID_MODEL_RGB, ID_MODEL_WEB};
    m_modelChecked[model] = bChecked;
    m_modelEnabled[model] = bEnabled;
    m_modelButton.CheckItem(commands[model], bChecked);
    m_modelButton.EnableItem(commands[model], bEnabled);
}

// ---- the mouse

namespace {
// Right and bottom edges are outside, so a rectangle 256 wide yields offsets 0 to 255 from its
// left edge.
bool insideRect(const CRect &rect, CPoint point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}
} // namespace

// Expects a point inside m_rcField and does no limiting itself. In HSB and RGB the locked value
// stays, and of the other two the lower-numbered follows the horizontal position and the higher
// the vertical, counted down from the top.
void CColorPaletteDialog::SetValuesFromPoint(CPoint point)
{
    const int dx = point.x - m_rcField.left, dy = point.y - m_rcField.top;
    switch (m_nModel) {
    case MODEL_GRAY:
        m_nValue1 = dx;
        m_sliders[0].SetPos(m_nValue1);
        return;
    case MODEL_HSB:
        if (m_nLocked == 0) {
            // Scales an offset of 0 to 255 to percent in whole numbers: 128 gives 12800 / 255 =
            // 50, and 255 gives 100.
            m_nValue2 = dx * 100 / 255;
            m_nValue3 = dy * 100 / 255;
        } else if (m_nLocked == 1) {
            // The same scaling to degrees: 128 gives 180 and 255 gives 359.
            m_nValue1 = dx * 359 / 255;
            m_nValue3 = dy * 100 / 255;
        } else {
            m_nValue1 = dx * 359 / 255;
            m_nValue2 = dy * 100 / 255;
        }
        break;
    case MODEL_RGB:
        if (m_nLocked == 0) {
            // Offsets serve as channel levels unscaled, one pixel to a step.
            m_nValue2 = dx;
            m_nValue3 = dy;
        } else if (m_nLocked == 1) {
            m_nValue1 = dx;
            m_nValue3 = dy;
        } else {
            m_nValue1 = dx;
            m_nValue2 = dy;
        }
        break;
    default:
        // With a field 256 wide a cell is 16 pixels, so an offset of 40 falls in column 2.
        m_nValue1 = int32_t(float(dx) / m_fCellWidth);
        m_nValue2 = int32_t(float(dy) / m_fCellHeight);
        return;
    }
    MoveSliders();
}

// Reads the pixel under a screen point and makes it the foreground. Returns FALSE, with the
// colours untouched, when there is no window, no readable pixel or an error in building the
// colour.
BOOL CColorPaletteDialog::PickAt(CPoint screenPoint)
{
    // Only the program's own windows can be read; a point over none of
    // them, like a pixel that cannot be read, leaves the colour.
    CWnd *window = AfxWindowFromPoint(screenPoint);
    if (window == nullptr)
        return FALSE;
    CPoint client = screenPoint;
    window->ScreenToClient(&client);
    const COLORREF pixel = AfxGetWindowPixel(window, client);
    if (pixel == CLR_INVALID)
        return FALSE;
    std::unique_ptr<RGB_COLOR> picked = color_drawing::newRgbColor();
    if (picked == nullptr) {
        color_drawing::reportPendingError();
        return FALSE;
    }
    color_drawing::setColorRef(picked.get(), pixel);
    if (color_drawing::reportPendingError())
        return FALSE;
    // A pick goes to the foreground even if the background was being edited, because
    // SetForegroundColor switches the panel over.
    SetForegroundColor(picked.get());
    return TRUE;
}

void CColorPaletteDialog::OnLButtonDown(UINT, CPoint point)
{
    // A nonzero Validate from the number edit that has the focus swallows the press before
    // anything changes. The runtime class test comes first because the cast is valid for a CTYEdit
    // alone.
    if (CWnd *focus = CWnd::GetFocus(); focus != nullptr && focus->IsKindOf(RUNTIME_CLASS(CTYEdit)) &&
                                        static_cast<CTYEdit *>(focus)->Validate())
        return;
    if (insideRect(m_rcEyedropper, point)) {
        m_nPointer = POINTER_PICKING;
        SetCursor(PanelCursor(IDC_PICK_CURSOR));
        // Capture keeps mouse messages coming to the panel while the pointer travels over other
        // windows; OnLButtonUp releases it.
        SetCapture();
    } else if (insideRect(m_rcField, point)) {
        SetValuesFromPoint(point);
        WriteEdits();
        ApplyFields();
        Refresh();
        m_nPointer = POINTER_FIELD;
    } else if (insideRect(m_rcForeground, point)) {
        SelectEditedColor(TRUE);
    } else if (insideRect(m_rcBackground, point)) {
        // Tested after the foreground, so a press where the two wells overlap selects the
        // foreground, the one drawn in front.
        SelectEditedColor(FALSE);
    }
}

void CColorPaletteDialog::OnMouseMove(UINT, CPoint point)
{
    if (m_nPointer == POINTER_PICKING)
        SetCursor(PanelCursor(IDC_PICK_CURSOR));
    else if (m_nPointer == POINTER_FIELD || insideRect(m_rcField, point))
        SetCursor(PanelCursor(IDC_FIELD_CURSOR));
    if (m_nPointer == POINTER_FIELD) {
        // A drag that leaves the field sticks to the nearest edge pixel, which keeps the values in
        // range. The limit is right - 1 because the right edge itself is outside.
        point.x = std::clamp(point.x, m_rcField.left, m_rcField.right - 1);
        point.y = std::clamp(point.y, m_rcField.top, m_rcField.bottom - 1);
        SetValuesFromPoint(point);
        WriteEdits();
        ApplyFields();
        Refresh();
    } else if (m_nPointer == POINTER_PICKING) {
        // PickAt works in screen coordinates. It runs on each move, so the foreground follows the
        // pointer while picking.
        ClientToScreen(&point);
        PickAt(point);
    }
}

void CColorPaletteDialog::OnLButtonUp(UINT, CPoint point)
{
    // The state is saved and reset before the capture is released and the last pick is made, so
    // anything those calls set off finds the panel idle.
    const int32_t state = m_nPointer;
    m_nPointer = POINTER_IDLE;
    if (GetCapture() == this)
        ReleaseCapture();
    if (state == POINTER_PICKING) {
        ClientToScreen(&point);
        PickAt(point);
    }
}

// ---- showing, keys, OK and Cancel

LRESULT CColorPaletteDialog::OnShowWindowMessage(WPARAM wParam, LPARAM)
{
    m_bSkipWellUpdate = 1;
    if (wParam) {
        SESSION *session = SESSION::current();
        // A preset panel keeps the model and colours its caller gave it; otherwise they are copied
        // from the session now, since they may have changed while the panel was hidden.
        if (!m_bPreset && session != nullptr) {
            m_nModel = session->viewColorModel();
            COLOR *color = nullptr;
            session->viewBackgroundColor(&color);
            if (color != nullptr)
                color->copyTo(m_pBackground.get());
            color = nullptr;
            session->viewForegroundColor(&color);
            // The foreground is taken over only if the session calls left no error; otherwise the
            // panel keeps the one it had.
            if (!color_drawing::reportPendingError() && color != nullptr)
                color->copyTo(m_pForeground.get());
        }
        m_foregroundWell.SetColor(m_pForeground.get());
        m_backgroundWell.SetColor(m_pBackground.get());
        if (!m_bWebOnly) {
            // The four entries are reset first, so a tick left from an earlier showing cannot
            // remain beside the current one.
            for (int model = 0; model < 4; ++model)
                SetModelItem(model, FALSE, TRUE);
            SetModelItem(m_nModel, TRUE, FALSE);
            SetMaxima(m_nModel);
            ShowLayout(m_nModel);
        } else {
            // The caller's cell stands: the grid shows with no values.
            const char *const labels[3] = {"", "", ""};
            ShowValueControls(0, FALSE, labels);
            m_nModel = MODEL_WEB;
            Refresh();
        }
    }
    // Kept for OnCancel, which hands it back to the session; OnModel may change both models in
    // between.
    m_nModelAtShow = m_nModel;
    return 0;
}

BOOL CColorPaletteDialog::PreTranslateKey(UINT key, UINT modifiers)
{
    // Three outcomes: a key the view took is swallowed, a key marked not handled goes on without
    // the dialog's own treatment, and the rest get the usual dialog handling.
    switch (passKeyToView(key, FALSE)) {
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKey(key, modifiers);
    }
}

BOOL CColorPaletteDialog::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    switch (passKeyToView(key, FALSE, TRUE)) {
    case KEY_HANDLED: return TRUE;
    case KEY_NOT_HANDLED: return FALSE;
    default: return CDialog::PreTranslateKeyUp(key, modifiers);
    }
}

// The tips of the panel's controls, from the string table by control.
BOOL CColorPaletteDialog::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // idFrom stands for a window only when this flag is set; without it the lookup below would
    // treat a plain number as one.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    // Ranges of control ids with their string ids; the three locks, 1132 to 1134, share one tip.
    static const struct {
        int first, last;
        int text;
    } tips[] = {
        {1114, 1114, 6171}, {1124, 1124, 6164}, {1125, 1125, 6165}, {1126, 1126, 6169}, {1127, 1127, 6170},
        {1132, 1134, 6166}, {1135, 1135, 6167}, {1136, 1136, 6168}, {1139, 1139, 6172},
    };
    const int id = reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID();
    for (const auto &entry : tips)
        if (id >= entry.first && id <= entry.last) {
            // The tooltip control loads the string itself, from the module given in hinst.
            tip->lpszText = MAKEINTRESOURCE(entry.text);
            tip->hinst = AfxGetResourceHandle();
            return TRUE;
        }
    return FALSE;
}

void CColorPaletteDialog::OnOK()
{
    const int32_t maxima[3] = {m_nMax1, m_nMax2, m_nMax3};
    int32_t *values[3] = {&m_nValue1, &m_nValue2, &m_nValue3};
    // A nonzero result from CheckRange keeps the dialog open. Edits hidden by the current layout
    // are checked too, since the test is for an existing window and not for a visible one.
    for (int i = 0; i < 3; ++i)
        if (m_edits[i].IsWindow() && m_edits[i].CheckRange(0, maxima[i], values[i], TRUE, nullptr))
            return;
    CDialog::OnOK();
}

void CColorPaletteDialog::OnCancel()
{
    // OnModel has already told the session of model changes, so cancelling has to put back the
    // model recorded at the last showing.
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->setColorModel(m_nModelAtShow);
    CDialog::OnCancel();
}
