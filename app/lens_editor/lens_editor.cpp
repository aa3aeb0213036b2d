/*
 * Fills the Operation List palette from the current picture, either one object per idle call or
 * all at once in RebuildOpList. An idle step reads the layer list and current layer afresh, then
 * tries the layer, graphic and operation phases in that order; the cursors kept between calls say
 * where to go on, and a phase that has run out lets the next one start within the same call.
 * Layers come first, then graphics, then operations, because an operation is listed only when its
 * lens already has an item. Library errors stay pending until ReportFailure hands them to the
 * session, so code that needs a good result tests errorPending first.
 */
#include "app/lens_editor/lens_editor.h"

#include "app/lens_editor/lens_editor_lists.h"
#include "editor/clipboard_ops.h"
#include "editor/operation_names.h"
#include "foundation/listed_members.h"
#include "foundation/error_slots.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "app/afx/afx_thread.h"
#include "app/afx/afx_wnd.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CLensEditor, CObject)

namespace {

constexpr int32_t FORCE_REBUILD = CHANGE_FLATTENED;  // 'FRCc'

} // namespace

CLensEditor *LensEditor()
{
    // Made on first use and kept to the end of the run, so that every
    // caller, early or late, reaches the same editor.
    static CLensEditor theEditor;
    return &theEditor;
}

// The trailing parentheses zero the buffer, so GetNameBuffer gives an empty string until the first
// name is loaded.
CLensEditor::CLensEditor() : m_pNameBuffer(new char[INT_OBJECT_NAME_SIZE]())
{
}

CLensEditor::~CLensEditor() = default;

// Asked of the shell at each use and not stored, because the palette window can come and go while
// the editor lives on.
OP_LIST_PALETTE *CLensEditor::Palette() const
{
    return m_pShell != nullptr ? m_pShell->viewOpListPalette() : nullptr;
}

PICTURE *CLensEditor::CurrentPicture()
{
    // Null without a session or a picture. The read can also leave an error pending, which
    // DoIdleStep tests straight after the call.
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

bool CLensEditor::ReportFailure()
{
    // Clears the pending error one way or the other: the session handles it, or without a session
    // it is simply reset. Callers take a true result as the signal to stop.
    if (!errorPending())
        return false;
    if (SESSION *session = SESSION::current())
        session->handleError();
    else
        resetErrorState();
    return true;
}

void CLensEditor::ClearCursors()
{
    // Zero makes a phase start again from its first layer, while -1 in the layer or graphic-layer
    // cursor means that phase is finished. The list snapshots and the lens waiting for a new label
    // belong to the old positions, so they are dropped along with them.
    m_nLayerCursor = m_nGraphicLayerCursor = m_nOpLayerCursor = 0;
    m_nGraphicCursor = m_nLensCursor = m_nOpCursor = 0;
    m_pRelabelLens = nullptr;
    m_layers.forget();
    m_graphics.forget();
    m_lenses.forget();
    m_ops.forget();
}

void CLensEditor::ResetPalette()
{
    if (OP_LIST_PALETTE *palette = Palette())
        palette->Reset();
    // Once the tree is emptied, the handles the objects hold refer to items that are gone, so they
    // must be cleared before the scan lists anything.
    ClearItemHandles();
    ClearCursors();
    m_bScanActive = TRUE;
}

void CLensEditor::RestartIdleScan(int32_t code)
{
    // With any other code the items stay, and ListObject then finds them and only renews their
    // text.
    if (code == FORCE_REBUILD) {
        if (OP_LIST_PALETTE *palette = Palette())
            palette->Reset();
        ClearItemHandles();
    }
    ClearCursors();
    m_bScanActive = TRUE;
}

void CLensEditor::RefreshOpList()
{
    RestartIdleScan(FORCE_REBUILD);
    // Any message wakes the loop, which then runs its idle work again.
    ::PostThreadMessage(::GetCurrentThreadId(), WM_MOUSEMOVE, 0, 0);
}

void CLensEditor::ClearItemHandles()
{
    PICTURE *picture = CurrentPicture();
    if (picture == nullptr)
        return;
    PERS_LINKED_LIST *layers = layerListOf(picture);
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        layer->setListItem(nullptr);
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphicListOf(layer))) {
            graphic->setListItem(nullptr);
            for (BRED_OP *op : listedMembers<BRED_OP>(graphic->viewOpList()))
                op->setListItem(nullptr);
        }
    }
    // Handles are only cleared: nothing here is worth a message.
    resetErrorState();
}

void CLensEditor::LoadName(INT_OBJECT *object)
{
    std::string name = shownObjectName(object, CurrentPicture());
    // strncpy writes no terminator when the name fills the whole count, so the last byte is set by
    // hand. A longer name is cut to INT_OBJECT_NAME_SIZE - 1 characters.
    std::strncpy(m_pNameBuffer.get(), name.c_str(), INT_OBJECT_NAME_SIZE - 1);
    m_pNameBuffer[INT_OBJECT_NAME_SIZE - 1] = '\0';
}

bool CLensEditor::ListObject(INT_OBJECT *object, INT_OBJECT *parent, int32_t depth, bool makeVisible,
                             ITEM_KNOWN known)
{
    OP_LIST_PALETTE *palette = Palette();
    LoadName(object);
    if (errorPending())
        return false;
    std::string label = FormatItemLabel(m_pNameBuffer.get(), depth);
    // The palette is asked only when the caller did not pass the answer. A wrong ITEM_ABSENT would
    // add an item for an object that has one already.
    const bool listed = known == ITEM_UNKNOWN ? palette->HasItem(object) : known == ITEM_PRESENT;
    if (listed) {
        // An item that exists keeps its place and visibility: parent and makeVisible count only
        // for a new one.
        palette->SetItemText(object, label.c_str());
        return true;
    }
    palette->AddItem(object, parent, label.c_str(), makeVisible);
    // Asked again after adding, so that callers mark the object only if the palette really took
    // it.
    return palette->HasItem(object);
}

void CLensEditor::SetCheck(INT_OBJECT *object)
{
    // Relies on the palette being there, which DoIdleStep has tested before any phase runs.
    Palette()->SetItemChecked(object, object->viewSelectionMark() == 1);
}

void CLensEditor::MarkListed(INT_OBJECT *object, OP_LAYER *layer)
{
    Palette()->SetItemCurrent(object, layer == m_pCurrentLayer);
}

// ---- The idle step.

BOOL CLensEditor::DoIdleStep()
{
    if (!m_bScanActive)
        return FALSE;
    OP_LIST_PALETTE *palette = Palette();
    if (palette == nullptr || !m_pShell->isActiveFrameVisible())
        return FALSE;
    PICTURE *picture = CurrentPicture();
    if (ReportFailure())
        return FALSE;
    if (picture == nullptr) {
        // The flag makes the emptying happen once, not at each idle call while no picture is open.
        // The scan stays active, so a picture opened later is picked up without a restart.
        if (!m_bPaletteEmptied) {
            palette->Reset();
            ClearCursors();
            palette->SyncItemStates();
            palette->EnableControls(false);
            m_bPaletteEmptied = TRUE;
            // The tree is gone: the picture, when it comes back, is listed
            // from nothing.
            m_pScannedPicture = nullptr;
        }
        return FALSE;
    }
    // Must come before the two assignments below, which overwrite the very values it tests.
    if (m_bPaletteEmptied || picture != m_pScannedPicture)
        palette->EnableControls(true);
    m_bPaletteEmptied = FALSE;
    if (picture != m_pScannedPicture) {
        m_pScannedPicture = picture;
        ResetPalette();
    }
    // The picture's root is read once a step (a read through the file's
    // pages): the layers and the current layer both come from it.
    m_pCurrentLayer = nullptr;
    m_pStepLayers = nullptr;
    if (PICTURE_ROOT *root = pictureRootOf(picture); root != nullptr) {
        OP_LAYER_LIST *layers = nullptr;
        root->viewCurrOpLayerList(&layers);
        m_pStepLayers = layers;
        if (!errorPending())
            root->viewCurrOpLayer(&m_pCurrentLayer);
    }
    // Leaving here keeps the cursors, so the next step reads the root again and goes on from the
    // same object.
    if (ReportFailure())
        return FALSE;
    bool done = false;
    BOOL worked = FALSE;
    // With two layers, the first two calls list them and move the cursor to 2. The third finds 2
    // >= 2, sets the cursor to -1 and goes straight on to the first graphic.
    if (m_nLayerCursor >= 0) {
        worked = LayerPhase(picture, &done);
        if (done)
            return worked;
    }
    if (m_nGraphicLayerCursor >= 0) {
        worked = GraphicPhase(picture, &done);
        if (done)
            return worked;
    }
    if (m_nOpLayerCursor >= 0) {
        worked = OperationPhase(picture, &done);
        if (done)
            return worked;
    }
    FinalStep(picture);
    ReportFailure();
    return FALSE;
}

// Each phase answers through `done` whether the step ends with it, and
// with what.  A failure ends the step with FALSE and the cursors as they
// were.
BOOL CLensEditor::LayerPhase(PICTURE *picture, bool *done)
{
    PERS_LINKED_LIST *layers = m_pStepLayers;
    if (layers == nullptr)
        return FALSE;
    // The cast is sound because DoIdleStep enters this phase only with a cursor of zero or more.
    if (uint32_t(m_nLayerCursor) >= listCount(layers)) {
        m_nLayerCursor = -1;
        return FALSE;
    }
    auto *layer = m_layers.at<OP_LAYER>(layers, uint32_t(m_nLayerCursor), nullptr);
    if (layer != nullptr) {
        if (ListObject(layer, nullptr, LABEL_LAYER, false) && !errorPending())
            MarkListed(layer, layer);
    }
    *done = true;
    if (ReportFailure())
        return FALSE;
    // Reached also when no layer was found at this position, so that a gap cannot hold up the
    // scan.
    ++m_nLayerCursor;
    return TRUE;
}

BOOL CLensEditor::GraphicPhase(PICTURE *picture, bool *done)
{
    PERS_LINKED_LIST *layers = m_pStepLayers;
    if (layers == nullptr || uint32_t(m_nGraphicLayerCursor) >= listCount(layers)) {
        m_nGraphicLayerCursor = -1;
        return FALSE;
    }
    *done = true;
    auto *layer = m_layers.at<OP_LAYER>(layers, uint32_t(m_nGraphicLayerCursor), nullptr);
    PERS_LINKED_LIST *graphics = layer != nullptr ? graphicListOf(layer) : nullptr;
    if (ReportFailure())
        return FALSE;
    uint32_t count = listCount(graphics);
    // A layer without graphics to list (none, or no list at all) is passed
    // over; the next step takes the next layer.
    if (m_nGraphicCursor >= count) {
        m_nGraphicCursor = 0;
        ++m_nGraphicLayerCursor;
        return TRUE;
    }
    auto *graphic = m_graphics.at<GRAPHIC>(graphics, m_nGraphicCursor, layer);
    // Other graphics get no item here, but passing one still takes up a whole step. RebuildOpList
    // differs: it adds an item for each graphic.
    if (graphic != nullptr && (graphic->isLens() || graphic->isRtop())) {
        if (ListObject(graphic, graphic->viewRef1(), LABEL_GRAPHIC, true) && !errorPending()) {
            SetCheck(graphic);
            MarkListed(graphic, layer);
        }
    }
    if (ReportFailure())
        return FALSE;
    // Moves on to the next layer along with the last graphic, which saves an empty step. With
    // three graphics the cursor runs 0, 1, 2 and is back at 0 as the layer cursor goes up.
    if (++m_nGraphicCursor >= count) {
        m_nGraphicCursor = 0;
        ++m_nGraphicLayerCursor;
    }
    return TRUE;
}

void CLensEditor::RelabelLens()
{
    INT_OBJECT *lens = m_pRelabelLens;
    // Cleared before the tests, so that an early return leaves no old pointer for a later lens.
    // The lens may have been deleted or lost its item since it was noted, as idle steps lie
    // between.
    m_pRelabelLens = nullptr;
    OP_LIST_PALETTE *palette = Palette();
    if (lens == nullptr || !INT_OBJECT::isLive(lens) || !palette->HasItem(lens))
        return;
    LoadName(lens);
    if (!errorPending())
        palette->SetItemText(lens, FormatItemLabel(m_pNameBuffer.get(), LABEL_GRAPHIC).c_str());
}

void CLensEditor::AdvanceLens(int32_t lensCount)
{
    // Must run before the cursors move on, while the noted lens is still the one being left; by
    // now its new operations are listed and can be counted in its name.
    RelabelLens();
    m_nOpCursor = 0;
    if (++m_nLensCursor >= uint32_t(lensCount)) {
        m_nLensCursor = 0;
        ++m_nOpLayerCursor;
    }
}

BOOL CLensEditor::OperationPhase(PICTURE *picture, bool *done)
{
    PERS_LINKED_LIST *layers = m_pStepLayers;
    // Unlike the other two phases this one sets no -1: the layer cursor stays at the end, and
    // returning without done sends the step on to FinalStep.
    if (layers == nullptr || uint32_t(m_nOpLayerCursor) >= listCount(layers))
        return FALSE;
    *done = true;
    auto *layer = m_layers.at<OP_LAYER>(layers, uint32_t(m_nOpLayerCursor), nullptr);
    PERS_LINKED_LIST *lenses = layer != nullptr ? lensListOf(layer) : nullptr;
    if (ReportFailure())
        return FALSE;
    uint32_t lensCount = listCount(lenses);
    if (m_nLensCursor >= lensCount) {
        m_nLensCursor = m_nOpCursor = 0;
        ++m_nOpLayerCursor;
        return TRUE;
    }
    auto *lens = m_lenses.at<LENS>(lenses, m_nLensCursor, layer);
    PERS_LINKED_LIST *ops = lens != nullptr ? lens->viewOpList() : nullptr;
    if (ReportFailure())
        return FALSE;
    uint32_t opCount = listCount(ops);
    // A lens without operations (or without a list) is passed over.
    if (m_nOpCursor >= opCount) {
        AdvanceLens(int32_t(lensCount));
        return TRUE;
    }
    auto *op = m_ops.at<BRED_OP>(ops, m_nOpCursor, lens);
    OP_LIST_PALETTE *palette = Palette();
    // An operation is shown only under its lens's item.
    if (op != nullptr && palette->HasItem(lens)) {
        bool listed;
        if (!palette->HasItem(op)) {
            listed = ListObject(op, lens, LABEL_OPERATION, palette->IsItemOpen(lens), ITEM_ABSENT);
            // The lens's default name counts its operations: its label is
            // refreshed once its new operations are listed.
            m_pRelabelLens = lens;
        } else {
            // Makes no relabel note, since refreshing an item that is already there adds nothing
            // to the lens.
            listed = ListObject(op, lens, LABEL_OPERATION, false, ITEM_PRESENT);
        }
        if (listed && !errorPending()) {
            SetCheck(op);
            MarkListed(op, layer);
        }
    }
    // Tested before the cursor moves, so an operation that failed is tried again and not left out.
    if (ReportFailure())
        return FALSE;
    if (++m_nOpCursor >= opCount)
        AdvanceLens(int32_t(lensCount));
    return TRUE;
}

void CLensEditor::FinalStep(PICTURE *picture)
{
    OP_LIST_PALETTE *palette = Palette();
    Boolean maskOut = FALSE;
    if (SESSION *session = SESSION::current())
        session->viewRegionLayerFlag(&maskOut);
    int state = maskOut ? 1 : 0;
    // The button is touched only when its state differs from the session's flag.
    if (palette->GetMaskOutState() != state)
        palette->SetMaskOutState(state);
    palette->SyncItemStates();
    UpdatePaletteControls();
    // Returning here leaves the scan active. The cursors already stand at their ends, so the next
    // step comes back to this last step and does not list the tree again.
    if (errorPending())
        return;
    // Each item was marked current or not as the scan listed it: the
    // whole tree is not walked again in one step.
    palette->SetCurrentLayerItem(m_pCurrentLayer);
    PlaceCurtain(m_pCurrentLayer);
    m_bScanActive = FALSE;
}

void CLensEditor::PlaceCurtain(OP_LAYER *layer)
{
    // The picture keeps the curtain as its layer's freeze marker; the tree
    // only shows it, and a rebuilt tree has forgotten it.
    GRAPHIC *marker = nullptr;
    if (layer != nullptr)
        layer->viewFreezeMarker(&marker);
    if (errorPending()) {
        // A marker that cannot be read counts as no marker: the error is dropped without a message
        // and the palette is given null.
        resetErrorState();
        marker = nullptr;
    }
    Palette()->PlaceCurtain(marker);
}

// ---- Rebuilding at once.

void CLensEditor::RebuildOpList(BOOL allVisible)
{
    OP_LIST_PALETTE *palette = Palette();
    PICTURE *picture = CurrentPicture();
    if (palette == nullptr || picture == nullptr)
        return;
    ResetPalette();
    // Without this the next idle step would take the picture for a new one and empty the tree just
    // built. The scan is left active by ResetPalette, so idle steps still go over these items and
    // refresh them.
    m_pScannedPicture = picture;
    PERS_LINKED_LIST *layers = layerListOf(picture);
    int32_t layerCount = int32_t(listCount(layers));
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        ListObject(layer, nullptr, LABEL_LAYER, false);
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphicListOf(layer))) {
            // A break leaves only the innermost loop, so the error is tested again at each level
            // on the way out.
            if (errorPending())
                break;
            LoadName(graphic);
            // With allVisible false, only graphics whose selection mark is 1 are asked to be
            // brought into view; the others still get their items.
            bool visible = allVisible || graphic->viewSelectionMark() == 1;
            palette->AddItem(graphic, graphic->viewRef1(),
                             FormatItemLabel(m_pNameBuffer.get(), LABEL_GRAPHIC).c_str(), visible);
            if (!graphic->isLens())
                continue;
            for (BRED_OP *op : listedMembers<BRED_OP>(graphic->viewOpList())) {
                if (errorPending())
                    break;
                LoadName(op);
                palette->AddItem(op, graphic, FormatItemLabel(m_pNameBuffer.get(), LABEL_OPERATION).c_str(),
                                 false);
            }
        }
        if (errorPending())
            break;
    }
    if (ReportFailure())
        return;
    UpdatePaletteControls();
    palette->SyncItemStates();
    if (layerCount > 1)
        MarkCurrentLayer();
    if (ReportFailure())
        return;
    // The emptied tree has lost its curtain, so it is put back from the current layer once the
    // items exist.
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    if (!ReportFailure())
        PlaceCurtain(current);
}

// ---- The current layer.

void CLensEditor::MarkCurrentLayer()
{
    OP_LIST_PALETTE *palette = Palette();
    PICTURE *picture = CurrentPicture();
    if (palette == nullptr || picture == nullptr)
        return;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    // The error is left pending for the caller; RebuildOpList reports it right after this call.
    if (errorPending())
        return;
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layerListOf(picture))) {
        // Graphics and operations take the state of the layer that holds them, so one comparison
        // per layer decides for all of its items.
        bool inCurrent = layer == current;
        palette->SetItemCurrent(layer, inCurrent);
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphicListOf(layer))) {
            palette->SetItemCurrent(graphic, inCurrent);
            if (graphic->isLens())
                for (BRED_OP *op : listedMembers<BRED_OP>(graphic->viewOpList()))
                    palette->SetItemCurrent(op, inCurrent);
        }
    }
    if (!errorPending())
        palette->SetCurrentLayerItem(current);
}
