/*
 * Runs the Tools palette: 36 slots that each show one tool code, the pop-ups that swap tools
 * within a group, the colour swatches, the redraw and operation mode buttons, and the command that
 * shows or hides the window. A slot button turns mouse input into a click or a pop-up request for
 * the palette, which looks up the slot's code, posts a tool request to its own parent and moves
 * the check mark. Shortcut keys skip that request and set the session's tool switcher directly.
 * The slot codes and the current tool code are the state shared by clicks, pop-ups, tooltips and
 * the saved profile. Settings must be loaded before the slot buttons are made, because each button
 * takes its picture from the loaded code.
 */
#include "app/panels/palettes/tools_palette.h"

#include "app/afx/afx_beep.h"
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/palettes/options_holder.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <chrono>
#include <cstdio>

namespace {

// The single palette object, null until Get(TRUE) makes it. Destroy frees it, so a pointer taken
// from Get must not be used after that.
std::unique_ptr<CToolsPalette> theToolsPalette;

constexpr const char *LENS_OUTSIDE_MESSAGE = "The Lens Outside Mode.\nBucket Fill can only be performed inside a lens.";

// Milliseconds from the steady clock, so a change of the system time can't upset the double-click
// test. The cut to 32 bits wraps after about 49.7 days, but unsigned subtraction still gives the
// elapsed time: from 0xFFFFFFF0 to 0x10 is 32.
uint32_t paletteTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Has to hold before an id minus IDC_FIRST_SLOT is used as an index into the slot arrays.
bool isSlotId(UINT id) { return id >= CToolsPalette::IDC_FIRST_SLOT && id <= CToolsPalette::IDC_LAST_SLOT; }

// In the two-column layout the third column (slots 2, 5, 8, ...) is out of
// view.
bool slotHidden(int slot, bool narrow) { return narrow && (slot + 1) % 3 == 0; }

// The bounds of the group tables as the pop-ups report cells.
bool rectHas(const CRect &r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rejects the index of the closing 0 as well, since that index equals groupCount. A group outside
// 1..3 has a count of 0, so no index passes for it.
bool cellInGroup(int group, int index) { return index >= 0 && index < tool_table::groupCount(group); }

} // namespace

// ---- CToolButton

IMPLEMENT_DYNAMIC(CToolButton, CButton)

BEGIN_MESSAGE_MAP(CToolButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

WND_PEER *CToolButton::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Makes the button a window of its own at the place and with the style of the dialog item that has
// this id. Returns FALSE if the item's place can't be had. The border style is taken off because
// OnPaintDC draws the raised or sunken edge itself.
BOOL CToolButton::SubclassItem(UINT nID, CWnd *pParent)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID);
}

void CToolButton::SetToolBitmap(UINT nBitmapID)
{
    // The old picture is dropped before the load is tried, so a failed load can't leave the
    // previous tool's picture on the button.
    m_pBitmap = std::make_unique<CBitmap>();
    // A code without a picture shows a bare face; it still works as a tool.
    if (!m_pBitmap->LoadBitmap(nBitmapID & 0xFFFF))
        m_pBitmap.reset();
    if (IsWindow())
        UpdateWindow();
}

// The state is kept even when there is no window yet; only the repaint needs one. The check mark
// lasts until another call clears it, while the pushed state lasts only from press to release.
void CToolButton::SetChecked(BOOL bChecked)
{
    m_bChecked = bChecked ? 1 : 0;
    if (IsWindow())
        Invalidate();
}

void CToolButton::SetPushed(BOOL bPushed)
{
    m_bPushed = bPushed ? 1 : 0;
    if (IsWindow())
        Invalidate();
}

// Pushed and checked look the same: darker face, sunken edge and a picture moved by one pixel.
// Without a picture, painting ends after the face and edge.
void CToolButton::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    const bool down = m_bChecked != 0 || m_bPushed != 0;
    pDC->FillSolidRect(client, down ? RGB(212, 212, 212) : control_drawing::BUTTON_FACE);
    if (down)
        picture_drawing::drawSunkenEdge(pDC, client);
    else
        picture_drawing::drawRaisedEdge(pDC, client);
    if (m_pBitmap == nullptr || m_pBitmap->GetSafeHandle() == nullptr)
        return;
    // The device context is built over a non-const image, hence the cast. The picture is only the
    // source of the copy and isn't drawn on.
    auto &image = const_cast<CDIBSection &>(*m_pBitmap->GetSafeHandle());
    CDC source(image);
    // Centres the picture, then moves it right and down by one when the button is down. A 16-pixel
    // picture on a 24-pixel face starts at 4, or at 5 when down.
    const int shift = down ? 1 : 0;
    pDC->BitBlt((client.Width() - image.Width()) / 2 + shift, (client.Height() - image.Height()) / 2 + shift,
                image.Width(), image.Height(), &source, 0, 0, SRCCOPY);
}

// Ctrl, or a slot marked as opening its group, asks the parent for the group's pop-up instead of
// starting a click. That path sets neither the pushed state nor the capture, so the release that
// follows finds m_bPushed at 0 and does nothing.
void CToolButton::OnLButtonDown(UINT nFlags, CPoint)
{
    CWnd *parent = GetParent();
    if ((nFlags & MK_CONTROL) != 0 || m_bOpensGroup != 0) {
        if (parent != nullptr)
            parent->SendMessage(WM_TOOL_GROUP_POPUP, WPARAM(GetDlgCtrlID()), 0);
        return;
    }
    SetPushed(TRUE);
    // With the mouse captured, the release arrives here even when the pointer has left the button,
    // so the pushed look can't stay behind.
    SetCapture();
}

// The second press of a double click is a press like the first: the palette
// tells a double click by the time between the two.
void CToolButton::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

void CToolButton::OnLButtonUp(UINT, CPoint point)
{
    if (GetCapture() == this)
        ReleaseCapture();
    // A release without a press that began on this button is no click.
    if (m_bPushed == 0)
        return;
    SetPushed(FALSE);
    CRect client;
    GetClientRect(&client);
    // Letting go outside the button cancels the click; the pushed state has already been cleared.
    if (!rectHas(client, point))
        return;
    // An automatic radio button: it checks itself and the other slots go
    // out.
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    // Walks all slot ids of the parent; an item that is missing or isn't a CToolButton is skipped
    // by the cast.
    for (UINT id = CToolsPalette::IDC_FIRST_SLOT; id <= CToolsPalette::IDC_LAST_SLOT; ++id)
        if (auto *other = dynamic_cast<CToolButton *>(parent->GetDlgItem(int(id))); other != nullptr && other != this)
            other->SetChecked(FALSE);
    // The check mark is set before the parent hears of the click. If the palette then refuses the
    // tool, RequestTool has to take the mark off again.
    SetChecked(TRUE);
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(GetDlgCtrlID()), BN_CLICKED), LPARAM(this));
}

// Opens the group's pop-up on the press itself and leaves the pushed and checked states alone.
void CToolButton::OnRButtonDown(UINT, CPoint)
{
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_TOOL_GROUP_POPUP, WPARAM(GetDlgCtrlID()), 0);
}

// ---- CToolsPalette

IMPLEMENT_DYNAMIC(CToolsPalette, CDialog)

BEGIN_MESSAGE_MAP(CToolsPalette, CDialog)
    ON_CONTROL_RANGE(BN_CLICKED, CToolsPalette::IDC_FIRST_SLOT, CToolsPalette::IDC_LAST_SLOT, OnSlotClicked)
    ON_BN_CLICKED(CToolsPalette::IDC_EXPAND, OnExpand)
    ON_BN_CLICKED(CToolsPalette::IDC_SWITCH_COLORS, OnSwitchColors)
    ON_BN_CLICKED(CToolsPalette::IDC_SUSPEND, OnSuspend)
    ON_BN_CLICKED(CToolsPalette::IDC_RESUME, OnResume)
    ON_BN_CLICKED(CToolsPalette::IDC_REAL_MODE, OnRealMode)
    ON_BN_CLICKED(CToolsPalette::IDC_FAST_MODE, OnFastMode)
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_TOOL_GROUP_POPUP, OnGroupPopup)
    ON_MESSAGE(WM_BITMAP_GRID_PICK, OnGroupPick)
    ON_MESSAGE(WM_BITMAP_GRID_CLICK, OnStripClick)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

CToolsPalette::CToolsPalette() : CDialog(IDD, nullptr)
{
    // Copies each group's codes into the wider entries the pop-ups are given. The loop runs to
    // groupCount inclusive so that the closing 0 is copied too: n codes fill n + 1 entries. Going
    // through uint32_t keeps a code from being sign-extended when it is widened.
    for (int group = 1; group <= tool_table::GROUP_COUNT; ++group) {
        const int32_t *table = tool_table::groupTable(group);
        auto &entries = m_groupEntries[size_t(group - 1)];
        for (int i = 0; i <= tool_table::groupCount(group); ++i)
            entries[size_t(i)] = uintptr_t(uint32_t(table[i]));
    }
    // Gives each slot a valid code from the start, before LoadSettings puts the profile's choice
    // in its place.
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot)
        m_slotCodes[size_t(slot)] = tool_table::defaultSlotCode(slot);
}

CToolsPalette::~CToolsPalette()
{
    // Takes back the installed link only if it still points to this object, so a link to another
    // one is left in place.
    if (currentToolsPaletteLink() == this)
        installToolsPaletteLink(nullptr);
    // The pop-ups and strips were created with this palette as their parent, so they are destroyed
    // before its own window.
    for (auto &popup : m_popups)
        if (popup.IsWindow())
            popup.DestroyWindow();
    for (auto &strip : m_strips)
        if (strip.IsWindow())
            strip.DestroyWindow();
    if (IsWindow())
        DestroyWindow();
}

// Get(FALSE) only looks and may return null. Get(TRUE) makes the object but no window; that is
// left to Open.
CToolsPalette *CToolsPalette::Get(BOOL bCreate)
{
    if (theToolsPalette == nullptr && bCreate)
        theToolsPalette = std::make_unique<CToolsPalette>();
    return theToolsPalette.get();
}

void CToolsPalette::Destroy() { theToolsPalette.reset(); }

// Creates and shows the window if there is none. Called with the window already there, it only
// brings the redraw and mode buttons in line with the session; it doesn't show a hidden palette.
BOOL CToolsPalette::Open(CWnd *pOwner)
{
    // For a window that already exists, this makes OnSessionChange treat the current picture as
    // new. With the old pointer kept it would return early and leave the buttons as they were.
    m_pLastPicture = nullptr;
    if (!IsWindow()) {
        if (!Create(IDD, pOwner))
            return FALSE;
        ShowWindow(SW_SHOW);
    }
    OnSessionChange(0);
    return TRUE;
}

// ---- Settings

void CToolsPalette::LoadSettings()
{
    // Without an application object each read gives its fallback, so the palette still comes up
    // with default settings.
    CWinApp *app = AfxGetApp();
    CWnd *parent = GetParent();
    const CSize screen = AfxGetMaximizedSize();
    CRect origin{0, 0, 0, 0};
    if (parent != nullptr) {
        parent->GetClientRect(&origin);
        parent->ClientToScreen(&origin);
    }
    // The default place is taken from the parent's client area in screen coordinates: a client
    // corner at (100, 50) gives (99, 63). Without a parent the corner counts as (0, 0).
    const int defaultX = origin.left - 1, defaultY = origin.top + 13;
    auto read = [app](const char *name, int fallback) {
        return app != nullptr ? int(app->GetProfileInt(SECTION, name, fallback)) : fallback;
    };
    m_expand = read("Expand", 0);
    m_storedTool = read("CurrentTool", tool_table::DEFAULT_TOOL);
    // A code from the profile is outside input: only a tool of the table
    // can become current.
    if (tool_table::find(m_storedTool) == nullptr)
        m_storedTool = tool_table::DEFAULT_TOOL;
    m_positionX = read("PositionX", defaultX);
    m_positionY = read("PositionY", defaultY);
    // A place off the screen on either side would leave the palette out of
    // reach.
    if (m_positionX > screen.cx || m_positionX < 0)
        m_positionX = defaultX;
    if (m_positionY > screen.cy || m_positionY < 0)
        m_positionY = defaultY;
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot) {
        // The longest name, ToolLoc35, needs 10 bytes with its closing zero.
        char name[16];
        std::snprintf(name, sizeof name, "ToolLoc%d", slot);
        const int32_t fallback = tool_table::defaultSlotCode(slot);
        int32_t code = read(name, fallback);
        // Only the empty slot or a tool of the slot's own group: the
        // group's pop-up must be able to show and replace it.
        const tool_table::TOOL_ENTRY *entry = tool_table::find(code);
        // The empty slot is tested first because find returns null for it; otherwise a slot the
        // user had emptied would get its default tool back at each load.
        if (code != tool_table::EMPTY_SLOT &&
            (entry == nullptr || entry->group != tool_table::groupOfSlot(slot)))
            code = fallback;
        m_slotCodes[size_t(slot)] = code;
    }
}

// Place and width state are read from live windows, so without a window nothing is written and the
// profile keeps its earlier values.
void CToolsPalette::SaveSettings()
{
    if (!IsWindow())
        return;
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    const CRect placed = AfxGetPlacement(this);
    app->WriteProfileInt(SECTION, "Expand", IsExpanded() ? 1 : 0);
    app->WriteProfileInt(SECTION, "CurrentTool", m_nCurrentTool);
    app->WriteProfileInt(SECTION, "PositionX", placed.left);
    app->WriteProfileInt(SECTION, "PositionY", placed.top);
    // The names must match those LoadSettings builds, or a slot falls back to its default tool.
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "ToolLoc%d", slot);
        app->WriteProfileInt(SECTION, name, m_slotCodes[size_t(slot)]);
    }
}

// ---- Initialisation

BOOL CToolsPalette::OnInitDialog()
{
    m_pLastPicture = nullptr;
    EnableToolTips(TRUE);
    CDialog::OnInitDialog();
    // Each swatch lies 2 pixels inside its frame on all sides: a frame from 10 to 40 gives a well
    // from 12 to 38. A missing frame leaves an empty rectangle, which no click can hit.
    for (UINT id : {UINT(IDC_FOREGROUND), UINT(IDC_BACKGROUND)}) {
        CWnd *frame = GetDlgItem(int(id));
        CRect rect{0, 0, 0, 0};
        if (frame != nullptr) {
            rect = AfxGetPlacement(frame);
            rect = CRect{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
        }
        (id == IDC_FOREGROUND ? m_foregroundRect : m_backgroundRect) = rect;
    }
    // The foreground well is made last so that it lies over the overlap.
    m_backgroundWell.Create(this, m_backgroundRect, FALSE, FALSE);
    m_foregroundWell.Create(this, m_foregroundRect, TRUE, FALSE);
    ShowColors();
    LoadSettings();
    m_expandToggle.SubclassItem(IDC_EXPAND, this);
    // A toggle state of 1 stands for the narrow layout. FindToolSlot reads the state from the
    // toggle and not from m_expand, so it has to be set before the first CheckTool.
    m_expandToggle.SetBitmaps(151, 150, m_expand != 0 ? 1 : 0);
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot) {
        CToolButton &button = m_buttons[size_t(slot)];
        button.SubclassItem(IDC_FIRST_SLOT + UINT(slot), this);
        const int32_t code = m_slotCodes[size_t(slot)];
        button.SetToolBitmap(UINT(code));
        // An empty slot has no tool to choose, so a plain left press on it opens the pop-up.
        button.SetOpensGroup(code == tool_table::EMPTY_SLOT);
    }
    // ApplyWidth changes the present width by a fixed amount, so it is called only when the stored
    // state is narrow.
    if (m_expand != 0)
        ApplyWidth(TRUE);
    // Needs the buttons and the toggle in place: it looks up the visible slot and checks it.
    CheckTool(m_storedTool);
    // At start-up the tool goes straight to the session's switcher, with no request to the parent.
    // Without a session only the palette shows it.
    if (SESSION *session = SESSION::current(); session != nullptr && session->viewToolSwitcher() != nullptr) {
        session->viewToolSwitcher()->setTool(m_storedTool);
        color_drawing::reportPendingError();
    }
    // Read after ApplyWidth so that a narrow palette keeps its narrow width when it is moved to
    // the stored place.
    const CRect placed = AfxGetPlacement(this);
    MoveWindow(CRect{m_positionX, m_positionY, m_positionX + placed.Width(),
                     m_positionY + placed.Height() - CUT_HEIGHT});
    CheckDlgButton(int(IDC_RESUME), BST_CHECKED);
    // Does more than set the buttons: a current picture that is still suspended is resumed here.
    SetRedrawSuspended(FALSE);
    SetOperationMode(TRUE, FALSE);
    // SetOperationMode can return before it sets the radio index, for instance when there is no
    // picture. Setting it here makes the following UpdateData show real mode in each case.
    m_nRealFast = 0;
    UpdateData(FALSE);
    Invalidate();
    return TRUE;
}

// DDX_Radio counts from the first button of the group, so 0 stands for real mode and 1 for fast
// mode.
void CToolsPalette::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, int(IDC_REAL_MODE), m_nRealFast);
}

// The palette is only hidden by the Tools command; Escape goes to the view.
void CToolsPalette::OnCancel() {}

// ---- Tools

int CToolsPalette::FindToolSlot(int32_t code) const
{
    // The toggle holds the live layout, while m_expand is only the value read from the profile.
    // Before the toggle has a window the layout counts as wide.
    const bool narrow = m_expandToggle.IsWindow() && m_expandToggle.GetState() != 0;
    // The first slot with the code decides, and the search doesn't go on past a hidden one. With
    // the code on slot 5 in the narrow layout, (5 + 1) % 3 is 0, so the result is -1, the same as
    // for a code on no slot.
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot)
        if (m_slotCodes[size_t(slot)] == code)
            return slotHidden(slot, narrow) ? -1 : slot;
    return -1;
}

// Works only on strips that have been torn off. The strip of the tool's group marks its cell and
// the others lose their mark; a code that is no tool clears them all.
void CToolsPalette::HighlightInStrips(int32_t code)
{
    const tool_table::TOOL_ENTRY *entry = tool_table::find(code);
    for (int group = 1; group <= tool_table::GROUP_COUNT; ++group) {
        CBitmapGridPopup &strip = GroupStrip(group);
        if (!strip.IsWindow() || !strip.IsTornOff())
            continue;
        if (entry != nullptr && entry->group == group)
            strip.SetHotCell(entry->cell);
        else
            strip.ClearHotCell();
    }
}

// Makes the code current in the palette only; telling the session or the parent is left to the
// caller. FALSE means that no visible slot shows the tool, yet it has become current all the same.
BOOL CToolsPalette::CheckTool(int32_t code)
{
    // The old slot is found through m_nCurrentTool, so its mark must go before that field is
    // overwritten.
    if (int old = FindToolSlot(m_nCurrentTool); old >= 0 && m_buttons[size_t(old)].IsWindow())
        m_buttons[size_t(old)].SetChecked(FALSE);
    HighlightInStrips(code);
    m_nCurrentTool = code;
    const int slot = FindToolSlot(code);
    if (slot < 0 || !m_buttons[size_t(slot)].IsWindow())
        return FALSE;
    m_buttons[size_t(slot)].SetChecked(TRUE);
    return TRUE;
}

// Without a session nothing is refused. An error while asking is reported and counts as a refusal.
BOOL CToolsPalette::BucketFillRefused()
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    Boolean outside = FALSE;
    session->viewRegionLayerFlag(&outside);
    if (color_drawing::reportPendingError())
        return TRUE;
    return outside != FALSE;
}

// Returns FALSE only for a refused Bucket Fill. TRUE doesn't mean the tool is set: the request is
// posted, so the parent handles it after this call has returned. The flag is 1 for a double click
// on the current tool and 0 for a plain choice.
BOOL CToolsPalette::RequestTool(int32_t code, int flag)
{
    if (code == tool_table::BUCKET_FILL && BucketFillRefused()) {
        AfxMessageBox(LENS_OUTSIDE_MESSAGE, MB_OK);
        // The previous tool stays current and shown so.
        for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot)
            if (m_slotCodes[size_t(slot)] == code && m_buttons[size_t(slot)].IsWindow()) {
                // The clicked button checked itself before the palette was told, so its mark is
                // removed here and the current tool's slot is checked again.
                m_buttons[size_t(slot)].SetChecked(FALSE);
                m_buttons[size_t(slot)].SetPushed(FALSE);
            }
        if (int current = FindToolSlot(m_nCurrentTool); current >= 0)
            m_buttons[size_t(current)].SetChecked(TRUE);
        Invalidate();
        return FALSE;
    }
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_TOOL_REQUEST, WPARAM(code), LPARAM(flag));
    return TRUE;
}

// A click on another tool requests it and makes it current. A click on the current tool makes a
// request only as the second half of a double click; a later one just restarts the timing.
void CToolsPalette::OnSlotClicked(UINT nID)
{
    if (!isSlotId(nID))
        return;
    const int slot = int(nID - IDC_FIRST_SLOT);
    const int32_t code = m_slotCodes[size_t(slot)];
    const uint32_t now = paletteTickCount();
    if (code == m_nCurrentTool) {
        // The time isn't renewed after a double click. With a limit of 500 and a first click at
        // 1000, clicks at 1300 and 1450 both count as double clicks, while one at 1600 starts
        // afresh.
        if (now - m_nLastClickTime < GetDoubleClickTime()) {
            RequestTool(code, 1);
            return;
        }
    } else if (!RequestTool(code, 0)) {
        // After a refusal the click time and the current tool stay as they were.
        return;
    }
    m_nLastClickTime = now;
    if (code != m_nCurrentTool) {
        if (int old = FindToolSlot(m_nCurrentTool); old >= 0 && old != slot) {
            m_buttons[size_t(old)].SetChecked(FALSE);
            m_buttons[size_t(old)].SetPushed(FALSE);
        }
    }
    m_nCurrentTool = code;
    m_buttons[size_t(slot)].SetChecked(TRUE);
    HighlightInStrips(code);
}

// Expects a slot from 0 to 35 and doesn't check it. The code is stored first because FindToolSlot,
// used for the check mark below, must see the new layout.
void CToolsPalette::SetSlotCode(int slot, int32_t code)
{
    m_slotCodes[size_t(slot)] = code;
    CToolButton &button = m_buttons[size_t(slot)];
    if (!button.IsWindow())
        return;
    button.SetToolBitmap(UINT(code));
    button.SetOpensGroup(code == tool_table::EMPTY_SLOT);
    // Checked only if the code is current and this is the slot FindToolSlot picks, so two slots
    // with the same code don't both light up.
    button.SetChecked(code == m_nCurrentTool && FindToolSlot(code) == slot);
    button.UpdateWindow();
}

// Handles the request a slot button sends, with the slot's control id in wParam.
LRESULT CToolsPalette::OnGroupPopup(WPARAM wParam, LPARAM)
{
    const UINT id = UINT(wParam);
    if (!isSlotId(id) || GetDlgItem(int(id)) == nullptr)
        return 0;
    const int slot = int(id - IDC_FIRST_SLOT);
    const int group = tool_table::groupOfSlot(slot);
    // The pick message carries only a group and a cell, so OnGroupPick relies on this to know
    // which slot to change.
    m_nPopupSlot = slot;
    CWnd *button = GetDlgItem(int(id));
    CRect screen;
    button->GetClientRect(&screen);
    button->ClientToScreen(&screen);
    // Stays -1 when the current tool belongs to another group, so no cell is marked as current.
    int current = -1;
    if (const tool_table::TOOL_ENTRY *entry = tool_table::find(m_nCurrentTool); entry != nullptr && entry->group == group)
        current = entry->cell;
    CBitmapGridPopup &strip = GroupStrip(group);
    // A torn-off strip stays in use as a window of its own, so a second pop-up object serves the
    // slot in the meantime.
    const bool floating = strip.IsWindow() && strip.IsTornOff();
    CBitmapGridPopup &popup = floating ? GroupPopup(group) : strip;
    // The pop-up gets the button's size and its top right corner in screen coordinates. The
    // entries come from a member array, which lives as long as the palette.
    popup.Create("Tools", floating ? FALSE : TRUE, current, group, tool_table::groupColumns(group), screen.Width(),
                 screen.Height(), screen.right, screen.top, m_groupEntries[size_t(group - 1)].data(), this, TRUE);
    return 0;
}

// Puts the picked tool on the slot that opened the pop-up. A pick is dropped if its cell is out of
// range, if no pop-up has been opened, or if the remembered slot belongs to another group.
LRESULT CToolsPalette::OnGroupPick(WPARAM wParam, LPARAM lParam)
{
    const int group = int(wParam), index = int(lParam);
    if (!cellInGroup(group, index) || m_nPopupSlot < 0 || tool_table::groupOfSlot(m_nPopupSlot) != group)
        return 0;
    const int32_t code = tool_table::groupTable(group)[index];
    // A tool moves instead of being doubled: if the picked code stands on another slot of the
    // group, that slot becomes empty.
    for (int slot = 0; slot < tool_table::SLOT_COUNT; ++slot)
        if (slot != m_nPopupSlot && tool_table::groupOfSlot(slot) == group && m_slotCodes[size_t(slot)] == code)
            SetSlotCode(slot, tool_table::EMPTY_SLOT);
    SetSlotCode(m_nPopupSlot, code);
    // Picking the empty cell clears the slot but leaves the current tool as it is.
    if (code == tool_table::EMPTY_SLOT)
        return 0;
    if (group == 2) {
        // A refused Bucket Fill is not shown as current.
        if (RequestTool(code, 0))
            CheckTool(code);
    } else {
        // RequestTool can refuse only BUCKET_FILL, so for other codes the mark can be moved first
        // and the result ignored.
        CheckTool(code);
        RequestTool(code, 0);
    }
    return 0;
}

// Chooses a tool without changing the slots. If the tool is on no visible slot, CheckTool still
// makes it current and marks it in the torn-off strip.
LRESULT CToolsPalette::OnStripClick(WPARAM wParam, LPARAM lParam)
{
    const int group = int(wParam), index = int(lParam);
    if (!cellInGroup(group, index))
        return 0;
    const int32_t code = tool_table::groupTable(group)[index];
    if (code != tool_table::EMPTY_SLOT && RequestTool(code, 0))
        CheckTool(code);
    return 0;
}

// ---- Width

void CToolsPalette::ApplyWidth(BOOL bNarrow)
{
    // The change is relative to the present width, so each call must go with a real change of
    // layout; two calls with TRUE would narrow the palette twice. Left, top and bottom stay, and
    // the three group boxes follow by their own amount.
    const int change = bNarrow ? -NARROWER : NARROWER;
    const CRect placed = AfxGetPlacement(this);
    MoveWindow(CRect{placed.left, placed.top, placed.right + change, placed.bottom});
    const int groupChange = bNarrow ? -GROUP_NARROWER : GROUP_NARROWER;
    for (UINT id : {UINT(IDC_GROUP1), UINT(IDC_GROUP2), UINT(IDC_GROUP3)})
        if (CWnd *box = GetDlgItem(int(id)); box != nullptr) {
            CRect rect = AfxGetPlacement(box);
            rect.right += groupChange;
            box->MoveWindow(rect);
        }
}

void CToolsPalette::OnExpand()
{
    // SND_SYNC makes the call wait until the sound has ended, so the width changes after it.
    PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC);
    const BOOL narrow = m_expandToggle.GetState() != 0;
    ApplyWidth(narrow);
    // While the third column was out of view, FindToolSlot gave -1 for a tool there. Once wide
    // again, the slot can take its check mark.
    if (!narrow)
        CheckTool(m_nCurrentTool);
}

// ---- Colours

void CToolsPalette::ShowColors()
{
    // The wells take their colours with or without a window; only the repaint needs one. Colours
    // set before the palette opens are therefore kept.
    m_foregroundWell.SetColorRef(m_foregroundRGB);
    m_backgroundWell.SetColorRef(m_backgroundRGB);
    if (m_foregroundWell.IsWindow())
        m_foregroundWell.Invalidate();
    if (m_backgroundWell.IsWindow())
        m_backgroundWell.Invalidate();
}

void CToolsPalette::SetColors(COLORREF foreground, COLORREF background)
{
    // Keeps the three colour bytes and drops the top one: 0x01FF8040 becomes 0x00FF8040.
    m_foregroundRGB = foreground & 0xFFFFFF;
    m_backgroundRGB = background & 0xFFFFFF;
    ShowColors();
}

// Changes what the palette shows, not the session's colour. A null colour leaves the swatch as it
// is.
void CToolsPalette::SetForegroundColor(COLOR *pColor)
{
    if (pColor == nullptr)
        return;
    m_foregroundRGB = color_drawing::colorRefOf(pColor);
    ShowColors();
}

void CToolsPalette::SetBackgroundColor(COLOR *pColor)
{
    if (pColor == nullptr)
        return;
    m_backgroundRGB = color_drawing::colorRefOf(pColor);
    ShowColors();
}

void CToolsPalette::InvalidateSwatch(BOOL bForeground)
{
    CColorWell &well = bForeground ? m_foregroundWell : m_backgroundWell;
    if (well.IsWindow())
        well.Invalidate();
}

void CToolsPalette::Repaint()
{
    if (IsWindow())
        Invalidate();
}

void CToolsPalette::RefreshOptions() { COptionsHolder::instance().SyncSpreadColors(); }

void CToolsPalette::OnSwitchColors()
{
    // The palette's own pair is swapped first, so the button also works without a session.
    std::swap(m_foregroundRGB, m_backgroundRGB);
    SESSION *session = SESSION::current();
    if (session == nullptr) {
        ShowColors();
        return;
    }
    COLOR *foreground = nullptr;
    COLOR *background = nullptr;
    session->viewForegroundColor(&foreground);
    session->viewBackgroundColor(&background);
    if (color_drawing::reportPendingError() || foreground == nullptr || background == nullptr)
        return;
    // Both colours are copied before either is set, so the second set doesn't depend on what the
    // first did to the session. With red over white, a holds red and b holds white; white then
    // becomes the foreground and red the background.
    std::unique_ptr<RGB_COLOR> a = color_drawing::newRgbColor();
    std::unique_ptr<RGB_COLOR> b = color_drawing::newRgbColor();
    if (a == nullptr || b == nullptr) {
        color_drawing::reportPendingError();
        return;
    }
    a->setColor(foreground);
    b->setColor(background);
    m_backgroundWell.SetColor(a.get());
    m_foregroundWell.SetColor(b.get());
    m_foregroundWell.Invalidate();
    m_backgroundWell.Invalidate();
    session->setForegroundColor(b.get());
    session->setBackgroundColor(a.get());
    // The colour panel, if there is one, is given the same swapped pair so that it agrees with the
    // swatches.
    if (CColorPaletteDialog *colors = CColorPaletteDialog::ApplicationPanel(); colors != nullptr) {
        colors->SetForegroundColor(b.get());
        colors->SetBackgroundColor(a.get());
    }
    COptionsHolder::instance().SyncSpreadColors();
}

// The two swatches overlap and the foreground lies on top, so it is tested first.
void CToolsPalette::OnLButtonUp(UINT, CPoint point)
{
    if (rectHas(m_foregroundRect, point))
        PickSwatchColor(TRUE);
    else if (rectHas(m_backgroundRect, point))
        PickSwatchColor(FALSE);
}

void CToolsPalette::PickSwatchColor(BOOL bForeground)
{
    CColorPaletteDialog picker(nullptr);
    picker.m_bEditForeground = bForeground ? 1 : 0;
    CColorPaletteDialog *colors = CColorPaletteDialog::ApplicationPanel();
    // Records whether the panel was visible, so it is hidden during the modal picker and shown
    // again after OK and Cancel alike, but a panel that was already hidden stays so.
    const bool hidden = colors != nullptr && colors->IsWindow() && colors->IsWindowVisible();
    if (hidden)
        colors->ShowWindow(SW_HIDE);
    // The picker may return one colour or both; a null one leaves that side unchanged. The
    // swatches take the new colours even when there is no session.
    if (picker.DoModal() == IDOK) {
        if (SESSION *session = SESSION::current(); session != nullptr) {
            if (picker.m_pForeground != nullptr)
                session->setForegroundColor(picker.m_pForeground.get());
            if (picker.m_pBackground != nullptr)
                session->setBackgroundColor(picker.m_pBackground.get());
            color_drawing::reportPendingError();
        }
        if (picker.m_pForeground != nullptr)
            m_foregroundRGB = color_drawing::colorRefOf(picker.m_pForeground.get());
        if (picker.m_pBackground != nullptr)
            m_backgroundRGB = color_drawing::colorRefOf(picker.m_pBackground.get());
        ShowColors();
        Invalidate();
        COptionsHolder::instance().SyncSpreadColors();
    }
    if (hidden)
        colors->ShowWindow(SW_SHOW);
}

// ---- Redraw and operation mode

void CToolsPalette::SetRedrawBitmaps(BOOL bSuspended)
{
    CheckDlgButton(int(IDC_SUSPEND), bSuspended ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(int(IDC_RESUME), bSuspended ? BST_UNCHECKED : BST_CHECKED);
}

void CToolsPalette::SetModeBitmaps(BOOL) {}

// The buttons are set even when there is no picture to act on.
void CToolsPalette::SetRedrawSuspended(BOOL bSuspend)
{
    SetRedrawBitmaps(bSuspend);
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    // Remembering the picture lets OnSessionChange see that its state is already shown.
    m_pLastPicture = picture;
    if (picture == nullptr)
        return;
    // The isSuspended tests keep a suspend or resume from being issued twice for the same state.
    if (bSuspend) {
        if (picture->isSuspended())
            return;
        picture->suspendUpdate();
    } else {
        if (!picture->isSuspended())
            return;
        picture->resumeUpdate(0, nullptr, FALSE);
    }
    color_drawing::reportPendingError();
}

void CToolsPalette::OnSuspend()
{
    // Acts only if the click has left this button checked.
    if (IsDlgButtonChecked(int(IDC_SUSPEND)) != 0)
        SetRedrawSuspended(TRUE);
}

void CToolsPalette::OnResume()
{
    if (IsDlgButtonChecked(int(IDC_RESUME)) != 0)
        SetRedrawSuspended(FALSE);
}

// Switches between real and fast mode, asking first if bAsk is set. Start-up passes FALSE so that
// no question appears while the dialog is being built.
void CToolsPalette::SetOperationMode(BOOL bReal, BOOL bAsk)
{
    if (bAsk) {
        const int answer = AfxMessageBox(
            "Your Are About to Make A Change In The Operation Mode.\nThis May Take Some Time", MB_OKCANCEL);
        if (answer != IDOK) {
            CheckDlgButton(int(bReal ? IDC_REAL_MODE : IDC_FAST_MODE), BST_UNCHECKED);
            return;
        }
    }
    m_bRealMode = bReal ? 1 : 0;
    SetModeBitmaps(bReal);
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture == nullptr) {
        UpdateData(FALSE);
        return;
    }
    if (bReal)
        picture->restoreVersionStores();
    else
        picture->resetVersionState();
    if (color_drawing::reportPendingError())
        return;
    // Reached only when the picture's call has left no error. The values must match the button
    // order DDX_Radio counts by.
    m_nRealFast = bReal ? 0 : 1;
    UpdateData(FALSE);
}

// The mode in force is read from m_bRealMode and not from the radio button, so a click on the mode
// already set asks nothing.
void CToolsPalette::OnRealMode()
{
    if (m_bRealMode != 0)
        return;
    SetOperationMode(TRUE, TRUE);
}

void CToolsPalette::OnFastMode()
{
    if (m_bRealMode == 0)
        return;
    SetOperationMode(FALSE, TRUE);
}

void CToolsPalette::EnableModeButtons(BOOL bEnable)
{
    for (UINT id : {UINT(IDC_SUSPEND), UINT(IDC_RESUME), UINT(IDC_REAL_MODE), UINT(IDC_FAST_MODE)})
        if (CWnd *button = GetDlgItem(int(id)); button != nullptr)
            button->EnableWindow(bEnable);
}

// Works from the current session and doesn't use its argument. The four buttons are enabled only
// when there is both a picture and an editor.
void CToolsPalette::OnSessionChange(int32_t)
{
    if (!IsWindow())
        return;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    BRED *editor = nullptr;
    if (session != nullptr) {
        session->viewCurrentPicture(&picture);
        session->viewCurrentBred(&editor);
    }
    if (editor != nullptr && picture != nullptr) {
        // Calls that don't change the picture end here, so the buttons are left alone.
        if (picture == m_pLastPicture)
            return;
        m_pLastPicture = picture;
        SetRedrawBitmaps(picture->isSuspended() ? TRUE : FALSE);
        EnableModeButtons(TRUE);
        return;
    }
    // Forgetting the picture matters: if the same one comes back later, it counts as new and the
    // buttons are enabled again.
    EnableModeButtons(FALSE);
    m_pLastPicture = nullptr;
}

// ---- Keys

BOOL CToolsPalette::PreTranslateKey(UINT key, UINT modifiers)
{
    // Return, Shift, Ctrl, Alt, Escape and the arrows belong to the view, not to the palette.
    // VK_LEFT to VK_DOWN is an unbroken range that covers the four arrows.
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    const bool gateKey = key == VK_RETURN || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
                         key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN);
    if (gateKey) {
        if (view == nullptr)
            return FALSE;
        // A view can only have come from a shell, so shell isn't null here.
        shell->HandleReturnOrEscape(view, key);
        // Only Escape and the arrows are passed on to the view as key presses; the other gate keys
        // end with the shell's handler.
        if (key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN))
            view->PostMessage(WM_KEYDOWN, key, 0);
        // Pressing Ctrl moves the focus to the main frame, so the key that follows goes there and
        // not to the palette.
        if (key == VK_CONTROL && shell->MainFrame() != nullptr)
            shell->MainFrame()->SetFocus();
        return TRUE;
    }
    // The shell hears of the other keys too, but that doesn't use them up; they may still choose a
    // tool below.
    if (view != nullptr)
        shell->HandleReturnOrEscape(view, key);
    if ((modifiers & (MK_CONTROL)) != 0)
        return CDialog::PreTranslateKey(key, modifiers);
    return TakeToolKey(key) ? TRUE : CDialog::PreTranslateKey(key, modifiers);
}

// Returns TRUE if the key belongs to a tool and has been used up, and FALSE so that the caller can
// pass it on.
BOOL CToolsPalette::TakeToolKey(UINT key)
{
    const int32_t code = tool_table::toolForKey(key);
    if (code == 0)
        return FALSE;
    // A key makes its tool current at once, without asking the main frame:
    // Bucket Fill too, whatever the lens mode (only a click or a pick is
    // refused it outside the lenses).
    CheckTool(code);
    // Without a session or switcher only the palette's own mark changes, and the key still counts
    // as taken.
    if (SESSION *session = SESSION::current(); session != nullptr && session->viewToolSwitcher() != nullptr) {
        session->viewToolSwitcher()->setTool(code);
        color_drawing::reportPendingError();
    }
    return TRUE;
}

BOOL CToolsPalette::PreTranslateChar(UINT character, UINT modifiers)
{
    // Typed with Ctrl or Alt it is a command's, not a tool's.
    if ((modifiers & (MK_CONTROL | MK_ALT)) == 0 && TakeToolKey(character))
        return TRUE;
    return CDialog::PreTranslateChar(character, modifiers);
}

// Reports the release of the same gate keys to the shell, so it hears of both press and release.
// Nothing is posted to the view here, and without a view the base class gets the key.
BOOL CToolsPalette::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    const bool gateKey = key == VK_RETURN || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
                         key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN);
    if (!gateKey || view == nullptr)
        return CDialog::PreTranslateKeyUp(key, modifiers);
    shell->HandleReturnOrEscape(view, key);
    return TRUE;
}

// ---- Tooltips

BOOL CToolsPalette::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // With this flag idFrom identifies a window, used below as a CWnd pointer. Without it the
    // value would be a plain id and the cast would be wrong.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    const UINT id = UINT(reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID());
    UINT text = 0;
    if (isSlotId(id)) {
        // The text follows the code now on the slot, so it changes with a pick. The empty slot has
        // no entry, which leaves 0 and shows no tip.
        const tool_table::TOOL_ENTRY *entry = tool_table::find(m_slotCodes[id - IDC_FIRST_SLOT]);
        text = entry != nullptr ? entry->tooltip : 0;
    } else if (id == IDC_SUSPEND) {
        text = 6036;
    } else if (id == IDC_RESUME) {
        text = 6037;
    } else if (id == IDC_REAL_MODE) {
        text = 6038;
    } else if (id == IDC_FAST_MODE) {
        text = 6039;
    } else if (id == IDC_SWITCH_COLORS) {
        text = 6164;
    } else if (id == IDC_FOREGROUND || id == CColorWell::ID) {
        text = 6169;
    } else if (id == IDC_BACKGROUND) {
        text = 6170;
    }
    if (text == 0)
        return FALSE;
    // The text is given as a string resource id, so hinst must name the module that holds the
    // strings.
    tip->lpszText = MAKEINTRESOURCE(text);
    tip->hinst = AfxGetResourceHandle();
    return TRUE;
}

// ---- The Tools command

BEGIN_MESSAGE_MAP(CToolsPaletteCommands, CCmdTarget)
    ON_COMMAND(CToolsPaletteCommands::ID_WINDOW_TOOLS, OnTools)
    ON_UPDATE_COMMAND_UI(CToolsPaletteCommands::ID_WINDOW_TOOLS, OnUpdateTools)
END_MESSAGE_MAP()

BOOL CToolsPaletteCommands::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The first use creates the window; later uses hide or show the same one, so slots and the current
// tool last between them without a new load.
void CToolsPaletteCommands::OnTools()
{
    CToolsPalette *palette = CToolsPalette::Get(TRUE);
    if (!palette->IsWindow()) {
        PANEL_SHELL *shell = currentPanelShell();
        palette->Open(shell != nullptr ? shell->MainFrame() : nullptr);
        return;
    }
    if (palette->IsWindowVisible()) {
        // Saved when the palette is hidden, while its window can still give place and width.
        palette->SaveSettings();
        palette->ShowWindow(SW_HIDE);
        return;
    }
    palette->ShowWindow(SW_SHOW);
}

void CToolsPaletteCommands::OnUpdateTools(CCmdUI *pCmdUI)
{
    // Asks with FALSE so that updating the menu item doesn't create the palette.
    CToolsPalette *palette = CToolsPalette::Get(FALSE);
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(palette != nullptr && palette->IsWindow() && palette->IsWindowVisible() ? 1 : 0);
}
