// The Pattern Fill dialog keeps the user's Combine choice (Replace) apart
// from the code it stores (3 when Replace covers only some channels), as
// the colour fills do, and the channel sources in the group's order:
// 0 the colour, 1 the pattern, 2 the original.
#include "app/lens_dialogs/pattern_fill_dialog.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "paint/paint_op.h"
#include "paint/pattern_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/mirror_clips.h"
#include "pixels/raster.h"

#include <new>
#include <string>

// Lets the user edit a pattern fill and performs it on Apply or OK. Each control's handler reads
// the controls into the fields, has the replace-what group settle combinations that depend on each
// other, and ends in ParametersChanged, which writes the fields into the operation. The pattern
// itself takes another path: a pick in the strip arrives as a window message, and only
// MakeChosenPatternCurrent passes it on, as the session's current pattern, before the base class
// performs the operation. While m_filling is set the handlers that store settings do nothing, so
// filling the controls cannot count as an edit.
IMPLEMENT_DYNAMIC(CPatternFillDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CPatternFillDialog, CEffectDialogBase)
    ON_BN_CLICKED(IDC_EFFECT_APPLY, OnApplyButton)
    ON_COMMAND_RANGE(1130, 1135, OnChannelClicked)
    ON_COMMAND_RANGE(1152, 1154, OnChannelClicked)
    ON_CBN_SELCHANGE(IDC_PATTERN_REPLACE_WHAT, OnReplaceWhat)
    ON_CBN_SELCHANGE(IDC_PATTERN_COMBINE, OnCombine)
    ON_CBN_SELCHANGE(IDC_PATTERN_CONDITION, OnCondition)
    ON_CBN_SELCHANGE(IDC_PATTERN_LIBRARY, OnLibraryChange)
    ON_STN_CLICKED(IDC_PATTERN_SWATCH, OnSwatch)
    ON_BN_CLICKED(IDC_PATTERN_PRESERVE, OnPreserve)
    ON_COMMAND_RANGE(IDC_PATTERN_TILE_FIRST, IDC_PATTERN_TILE_LAST, OnTileMethod)
END_MESSAGE_MAP()

namespace {

const char W_PATTERN_CHOSEN[] = "CPatternFillDialog::MakeChosenPatternCurrent( )";

// The channel sources of the group.
constexpr int SOURCE_COLOR = 0, SOURCE_PATTERN = 1;

// Lives for the process: the session may point at it after every dialog
// has gone.
PIX_STORE *theChosenPattern = nullptr;

// A new raster holding the whole of a box of the store; null (error
// pending) on failure.
PIX_STORE *copyOfBox(PIX_STORE *source, const BBOX &box)
{
    // An empty box has no pixels to copy, so it is reported before any raster is made from it.
    if (box.isEmpty()) {
        reportInvalidInvocation(W_PATTERN_CHOSEN);
        return nullptr;
    }
    // The nothrow form returns null when memory runs out, so the failure goes into the error slots
    // like the others and no exception leaves the function.
    auto *copy = new (std::nothrow) RASTER(RASTER::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_PATTERN_CHOSEN);
        return nullptr;
    }
    // The box's edges are inclusive: left 0 and right 63 ask for 64 columns. The size requested is
    // the box's own size. Mind the order of the edges, top, left, right, bottom.
    copy->createFromBBox(source, box.top, box.left, box.right, box.bottom, box.right - box.left + 1,
                         box.bottom - box.top + 1, FALSE);
    if (errorPending()) {
        // The raster is deleted inside a NESTED_LEVEL scope, because the caller still has to find
        // the first error pending and show it.
        NESTED_LEVEL cleanup;
        delete copy;
        return nullptr;
    }
    return copy;
}

// The same of the whole store, which is read for the copy (a stored store
// has its geometry only while it is acquired).
PIX_STORE *copyOfStore(PIX_STORE *source)
{
    // Once this succeeds, each way out below releases the source exactly once. When it fails there
    // is nothing to release.
    source->acquire();
    if (errorPending())
        return nullptr;
    BBOX box;
    source->viewBBox(box);
    PIX_STORE *copy = copyOfBox(source, box);
    if (copy == nullptr) {
        NESTED_LEVEL cleanup;
        source->release();
        return nullptr;
    }
    source->release();
    // A release that fails also discards the finished copy, so the caller gets either a copy with
    // no error pending or null with an error.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return nullptr;
    }
    return copy;
}

std::unique_ptr<COLOR> newPatternColor()
{
    return std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
}

} // namespace

// Null until a pattern has been made current. The next successful MakeChosenPatternCurrent deletes
// this store, so a caller must not hold the pointer across one.
PIX_STORE *CPatternFillDialog::ChosenPattern() { return theChosenPattern; }

// Takes the starting values from the operation and saves them for OnCancel before anything is
// written back. The operation is held by a plain pointer and must outlive the dialog.
CPatternFillDialog::CPatternFillDialog(PATTERN_OP *op, CWnd *pParent, BOOL bApplyAllowed)
    : CEffectDialogBase(op, IDD_PATTERN_FILL, pParent, 0, 0, bApplyAllowed, nullptr, nullptr), m_patternOp(op),
      m_fillColor(newPatternColor())
{
    COLOR *color = op->viewPaintColor();
    SESSION *session = SESSION::current();
    // An operation with no colour of its own starts from the session's foreground colour.
    if (color == nullptr && session != nullptr)
        session->viewForegroundColor(&color);
    if (color != nullptr && !errorPending())
        m_fillColor->setColor(color);
    m_tileMethod = op->viewMirrorMode();
    op->viewReplaceBytes(m_savedBytes);
    m_savedFlags = op->viewPaintFlags();
    m_savedMirror = m_tileMethod;
    // The saved colour stays null when the operation has none of its own. The foreground colour
    // borrowed above is not counted as a saved setting.
    if (COLOR *own = op->viewPaintColor(); own != nullptr && !errorPending()) {
        m_savedColor = newPatternColor();
        m_savedColor->setColor(own);
    }
    if (errorPending())
        showPendingDocviewError();
}

CPatternFillDialog::~CPatternFillDialog() = default;

void CPatternFillDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_PATTERN_COMBINE, m_combine);
    DDX_CBIndex(pDX, IDC_PATTERN_CONDITION, m_condition);
    DDX_Radio(pDX, IDC_PATTERN_HUE, m_hueSource);
    DDX_Radio(pDX, IDC_PATTERN_SATURATION, m_saturationSource);
    DDX_Radio(pDX, IDC_PATTERN_BRIGHTNESS, m_brightnessSource);
    DDX_CBIndex(pDX, IDC_PATTERN_LIBRARY, m_libraryIndex);
    // This reads the box whichever way the exchange runs, so UpdateData(FALSE) changes the field
    // too. The box must therefore be set before the fields are written out, as OnInitDialog does.
    m_preserveTransparency = IsDlgButtonChecked(IDC_PATTERN_PRESERVE) == BST_CHECKED;
}

BOOL CPatternFillDialog::OnInitDialog()
{
    // Stays set until the end, and also on the early returns, so picks and notifications sent by
    // the set-up do not reach the operation.
    m_filling = TRUE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    // The list is subclassed before fillBehaviorLists puts its entries in.
    if (!m_replaceList.SubclassDlgItem(IDC_PATTERN_REPLACE_WHAT, this))
        return FALSE;
    fillBehaviorLists(this, IDC_PATTERN_COMBINE, IDC_PATTERN_CONDITION, IDC_PATTERN_REPLACE_WHAT);
    m_strip.SubclassItem(IDC_PATTERN_STRIP, this, 3, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, 0, 0, TRUE, FALSE);
    // The picker needs the strip before a library is opened, since opening one selects a pattern
    // there.
    m_picker.m_strip = m_strip.IsWindow() ? &m_strip : nullptr;

    // The first listed library that reports a pattern is opened; opening
    // selects its first pattern, which comes here as a pick.
    int candidate = -1;
    if (auto *libraries = dynamic_cast<CComboBox *>(GetDlgItem(IDC_PATTERN_LIBRARY));
        libraries != nullptr && m_picker.FillLibraryCombo(libraries, FALSE)) {
        // The search stops at the first library that opens with patterns. If entry 0 reports 0
        // patterns and entry 1 reports 12, entry 1 is selected and stays open.
        for (int i = 0; i < libraries->GetCount(); ++i) {
            std::string name;
            libraries->GetLBText(i, name);
            if (m_picker.OpenLibrary(name.c_str(), 0) > 0) {
                libraries->SetCurSel(i);
                m_libraryIndex = i;
                m_strip.SetScrollIndex(0);
                candidate = 0;
                break;
            }
        }
        // If opening the library brought no pick, its first pattern is loaded directly.
        if (candidate == 0 && m_pattern == nullptr)
            m_picker.LoadClip(0, &m_pattern, nullptr, CLIP_DISPLAY, nullptr);
    }
    // With no library pattern to show, the dialog falls back on the session's current one.
    if (m_pattern == nullptr) {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewCurrentPattern(&m_pattern);
    }
    // A pattern picked while the library opened has the example already.
    if (m_pattern != nullptr && !m_example.IsWindow())
        m_example.SubclassItem(this, IDC_PATTERN_EXAMPLE, nullptr, FALSE, FALSE, nullptr);
    ShowExample();

    // The source previews are built from m_pattern, so this must come after the choice above.
    m_group.InitPreviewsFromStore(m_picture, this, m_pattern);
    if (m_group.IsActive()) {
        m_group.SetColor(m_fillColor.get());
        m_group.LoadFromOp(m_patternOp, TRUE, TRUE);
    }
    m_group.GetSettings(&m_hueSource, &m_saturationSource, &m_brightnessSource, &m_replaceWhat, &m_combine,
                        &m_condition);
    if (m_group.IsActive()) {
        m_group.LayoutLinkLines(this, m_hueSource, m_saturationSource, m_brightnessSource);
        // The replace-what controls are enabled only for Combine entry 0, Replace.
        CReplaceWhatGroup::EnableControls(this, m_combine == 0);
    }
    m_preserveTransparency = (m_patternOp->viewPaintFlags() & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0;
    CheckDlgButton(IDC_PATTERN_PRESERVE, m_preserveTransparency ? BST_CHECKED : BST_UNCHECKED);
    // Preserving transparency needs what lies below an overlay.
    enableDialogItem(this, IDC_PATTERN_PRESERVE, m_picture != nullptr && m_picture->isOverlay() ? TRUE : FALSE);
    UpdateData(FALSE);
    // Called directly and not through ParametersChanged, so that opening the dialog stores the
    // settings without marking a change.
    StoreParameters();
    m_replaceList.SetCurSel(m_replaceWhat);
    // The tile method is not part of DoDataExchange. Its button is the first identifier plus the
    // method: method 2 checks 2207 + 2 = 2209.
    CheckRadioButton(int(IDC_PATTERN_TILE_FIRST), int(IDC_PATTERN_TILE_LAST),
                     int(IDC_PATTERN_TILE_FIRST) + m_tileMethod);
    // The candidate is 0 when a library was opened and -1 otherwise. If IsRecorded() holds, the
    // index keeps its initial -1, and MakeChosenPatternCurrent then copies m_pattern itself
    // instead of loading a clip by index.
    if (!IsRecorded())
        m_patternIndex = candidate;
    if (errorPending())
        showPendingDocviewError();
    m_filling = FALSE;
    return TRUE;
}

LRESULT CPatternFillDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The strip reports a pick with the pattern's index in wParam. It is handled here and does not
    // go on to the base class.
    if (message == WM_THUMBNAIL_SELECT) {
        OnPatternPicked(int(wParam));
        return 0;
    }
    return CEffectDialogBase::WindowProc(message, wParam, lParam);
}

// Also runs while OnInitDialog opens a library. The pattern, the example and the previews are then
// updated, but the index and the operation are left alone.
void CPatternFillDialog::OnPatternPicked(int nIndex)
{
    PIX_STORE *store = nullptr;
    // A clip that cannot be loaded leaves the previous pattern and index in place.
    if (!m_picker.LoadClip(nIndex, &store, nullptr, CLIP_DISPLAY, nullptr) || store == nullptr)
        return;
    m_pattern = store;
    if (!m_example.IsWindow())
        m_example.SubclassItem(this, IDC_PATTERN_EXAMPLE, nullptr, FALSE, FALSE, nullptr);
    ShowExample();
    if (m_group.IsActive())
        m_group.UpdateSourcePreviews(m_pattern);
    if (m_filling)
        return;
    m_patternIndex = nIndex;
    ParametersChanged();
}

// Stores nothing itself: opening a library selects its first pattern, and that pick runs
// OnPatternPicked, which updates the display and the operation.
void CPatternFillDialog::OnLibraryChange()
{
    UpdateData(TRUE);
    auto *libraries = dynamic_cast<CComboBox *>(GetDlgItem(IDC_PATTERN_LIBRARY));
    if (libraries == nullptr || m_libraryIndex < 0)
        return;
    std::string name;
    libraries->GetLBText(m_libraryIndex, name);
    m_picker.OpenLibrary(name.c_str(), 0);
    m_patternIndex = 0;
}

// One change in the group can move several of its settings, so all six are read back. The
// replace-what list is set by hand because DoDataExchange leaves it out.
void CPatternFillDialog::TakeGroupSettings()
{
    m_group.GetSettings(&m_hueSource, &m_saturationSource, &m_brightnessSource, &m_replaceWhat, &m_combine,
                        &m_condition);
    UpdateData(FALSE);
    m_replaceList.SetCurSel(m_replaceWhat);
    Invalidate();
}

void CPatternFillDialog::OnChannelClicked(UINT)
{
    if (m_filling)
        return;
    UpdateData(TRUE);
    m_group.SetChannelSources(m_hueSource, m_saturationSource, m_brightnessSource, m_patternOp, m_fillColor.get(),
                              TRUE, TRUE);
    TakeGroupSettings();
    ParametersChanged();
}

void CPatternFillDialog::OnReplaceWhat()
{
    if (m_filling)
        return;
    UpdateData(TRUE);
    m_replaceWhat = m_replaceList.GetCurSel();
    m_group.SelectPreset(m_replaceWhat, m_patternOp, TRUE, TRUE);
    TakeGroupSettings();
    ParametersChanged();
}

void CPatternFillDialog::OnCombine()
{
    if (m_filling)
        return;
    UpdateData(TRUE);
    // Leaving Replace disables the replace-what controls, and returning to it enables them again.
    CReplaceWhatGroup::EnableControls(this, m_combine == 0);
    m_group.SetCombineMode(m_combine, m_patternOp, TRUE, TRUE);
    TakeGroupSettings();
    ParametersChanged();
}

void CPatternFillDialog::OnCondition()
{
    if (m_filling)
        return;
    UpdateData(TRUE);
    m_group.SetCondition(m_condition, m_patternOp, TRUE, TRUE);
    ParametersChanged();
}

void CPatternFillDialog::OnSwatch()
{
    if (m_filling)
        return;
    COLOR *picked = m_group.PickColor();
    // No colour was picked, so the fill colour and the operation stay as they were.
    if (picked == nullptr)
        return;
    m_fillColor->setColor(picked);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    m_group.SetColor(m_fillColor.get());
    ParametersChanged();
}

void CPatternFillDialog::OnPreserve()
{
    if (m_filling)
        return;
    UpdateData(TRUE);
    ParametersChanged();
}

void CPatternFillDialog::OnTileMethod(UINT nID)
{
    // Identifiers 2207 to 2210 give methods 0 to 3. Clicking the method already in use is not a
    // change.
    const int method = int(nID - IDC_PATTERN_TILE_FIRST);
    if (m_filling || method == m_tileMethod)
        return;
    m_tileMethod = method;
    ShowExample();
    ParametersChanged();
}

// Builds a mirrored store for methods 1 to 3 and shows the plain pattern for method 0. If the
// mirrored store cannot be made, the error is shown and the plain pattern stands in.
void CPatternFillDialog::ShowExample()
{
    if (!m_example.IsWindow())
        return;
    std::unique_ptr<PIX_STORE> laid;
    if (m_pattern != nullptr && m_tileMethod != 0) {
        laid.reset(m_tileMethod == 1   ? createTopBottomMirrorClip(m_pattern)
                   : m_tileMethod == 2 ? createLeftRightMirrorClip(m_pattern)
                                       : createFourWayMirrorClip(m_pattern));
        if (errorPending()) {
            showPendingDocviewError();
            laid.reset();
        }
    }
    PIX_STORE *shown = laid != nullptr ? laid.get() : m_pattern;
    if (shown != nullptr)
        m_example.SetPixStore(shown, FALSE, FALSE, nullptr);
    else
        m_example.Clear(COLORREF(-1));
    // The old mirrored store is freed only here, after the preview has been given its new one, so
    // the preview is not left with a deleted store in between.
    m_exampleStore = std::move(laid);
}

void CPatternFillDialog::ParametersChanged()
{
    StoreParameters();
    MarkChanged(FALSE);
}

void CPatternFillDialog::StoreParameters()
{
    const int sources[3] = {m_hueSource, m_saturationSource, m_brightnessSource};
    uint8_t mask = 0;
    // Bits 0 to 2 mark channels taken from the pattern and bits 3 to 5 those taken from the
    // colour; an original channel sets neither. Hue from the pattern, saturation from the colour
    // and brightness kept give 1 + 16 = 17.
    for (int channel = 0; channel < 3; ++channel) {
        if (sources[channel] == SOURCE_PATTERN)
            mask |= uint8_t(1u << channel);
        else if (sources[channel] == SOURCE_COLOR)
            mask |= uint8_t(1u << (channel + 3));
    }
    // With combine, condition and replace-what all 0 these bytes are stored as they stand, without
    // the mask.
    uint8_t bytes[4] = {1, 0, 0, 0};
    if (m_combine != 0 || m_condition != 0 || m_replaceWhat != 0) {
        bytes[0] = 0;
        // Mask 17 has only one of the three pattern bits, so Replace is stored as 3. Mask 7 has
        // all three and Replace stays 0. Other combine modes are stored under their own index.
        bytes[1] = uint8_t(m_combine == 0 && (mask & 7) != 7 ? 3 : m_combine);
        bytes[2] = uint8_t(m_condition);
        bytes[3] = mask;
    }
    m_patternOp->setReplaceBytes(bytes);
    // The flags are read first so that the operation's other flags survive. Each setter below runs
    // only while no error is pending, so the first failure ends the writing.
    uint32_t flags = m_patternOp->viewPaintFlags();
    flags = m_preserveTransparency ? flags | PAINT_FLAG_PRESERVE_TRANSPARENCY : flags & ~PAINT_FLAG_PRESERVE_TRANSPARENCY;
    if (!errorPending())
        m_patternOp->setPaintFlags(flags);
    if (!errorPending())
        m_patternOp->setColor(m_fillColor.get());
    if (!errorPending())
        m_patternOp->setMirrorMode(m_tileMethod);
    if (errorPending())
        showPendingDocviewError();
}

BOOL CPatternFillDialog::MakeChosenPatternCurrent()
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    PIX_STORE *pattern = m_pattern;
    // The strip's pattern was loaded with CLIP_DISPLAY for showing. For painting the same index is
    // loaded again with CLIP_PATTERN.
    if (m_patternIndex >= 0) {
        pattern = nullptr;
        if (!m_picker.LoadClip(m_patternIndex, &pattern, nullptr, CLIP_PATTERN, nullptr))
            return FALSE;
    }
    // With no pattern at all the session keeps its current one, and the caller may go on.
    if (pattern == nullptr)
        return TRUE;
    // The library's store goes with the library: the session is given a
    // copy that outlives the dialog.
    PIX_STORE *copy = copyOfStore(pattern);
    if (copy == nullptr) {
        showPendingDocviewError();
        return FALSE;
    }
    // The session is switched to the new copy before the old one is deleted, so it does not point
    // at a deleted store in between.
    session->setCurrentPattern(copy);
    delete theChosenPattern;
    theChosenPattern = copy;
    return TRUE;
}

void CPatternFillDialog::OnApplyButton()
{
    // If the pattern cannot be made current nothing is performed and the dialog stays open. OnOK
    // keeps to the same rule.
    if (MakeChosenPatternCurrent())
        OnApply();
}

// The operation was changed while the user worked, so cancelling has to write the saved settings
// back. The dialog closes even if one of these writes fails.
void CPatternFillDialog::OnCancel()
{
    m_patternOp->setReplaceBytes(m_savedBytes);
    if (!errorPending())
        m_patternOp->setPaintFlags(m_savedFlags);
    if (!errorPending() && m_savedColor != nullptr)
        m_patternOp->setColor(m_savedColor.get());
    if (!errorPending())
        m_patternOp->setMirrorMode(m_savedMirror);
    if (errorPending())
        showPendingDocviewError();
    CEffectDialogBase::OnCancel();
}

void CPatternFillDialog::OnOK()
{
    if (!MakeChosenPatternCurrent())
        return;
    CEffectDialogBase::OnOK();
}
