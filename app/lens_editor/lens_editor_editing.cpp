// The lens editor's editing of recorded operations: the editor a kind
// gets (a stroke operation is opened through the operation it paints,
// except smudge and water, which are the stroke), the brush panels, the
// effect dialogs in edit mode (the stroke under edit handed to them), the
// plug-in's own dialog with a missing module told once, and recording a
// changed operation again.
#include "app/lens_editor/lens_editor.h"
#include "app/lens_editor/lens_editor_editing.h"

#include "app/controls/message_dialog.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/lens_dialogs/edit_lens_setup_dialog.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/lens_dialogs/highlighted_texture_dialog.h"
#include "app/lens_dialogs/pattern_fill_dialog.h"
#include "app/lens_editor/lens_editor_lists.h"
#include "app/panels/dialogs/rasterize_dialog.h"
#include "app/panels/options/bucket_fill_options_panel.h"
#include "app/panels/options/clone_options_panel.h"
#include "app/panels/options/color_change_options_panel.h"
#include "app/panels/options/dodge_burn_options_panel.h"
#include "app/panels/options/erase_options_panel.h"
#include "app/panels/options/line_options_panel.h"
#include "app/panels/options/neon_options_panel.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/paint_options_panel.h"
#include "app/panels/options/posterize_options_panel.h"
#include "app/panels/options/reveal_options_panel.h"
#include "app/panels/options/sharpen_blur_options_panel.h"
#include "app/panels/options/smudge_options_panel.h"
#include "app/panels/options/threshold_options_panel.h"
#include "app/panels/options/water_options_panel.h"
#include "editor/picture_state_ops.h"
#include "effects/plug_in_effect_op.h"
#include "effects/texture_paper_op.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_interp.h"
#include "paint/pattern_op.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "transforms/lens_transform_effect_op.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

constexpr int32_t EDIT_STROKE_KIND = 56;
constexpr int32_t EDIT_SMUDGE_KIND = 31;
constexpr int32_t EDIT_WATER_KIND = 52;
constexpr int32_t EDIT_PLUG_IN_KIND = 48;
constexpr int32_t EDIT_PAINT_KIND = 39;
constexpr int32_t EDIT_FETCH_KIND = 99;
constexpr int32_t EDIT_HIGHEST_KIND = 108;
constexpr int32_t EDIT_INTERP_SLOT = 3;
constexpr int32_t EDIT_INNER_SLOT = 5;
constexpr int32_t EDIT_AREA_LIMIT = 800;
constexpr int16_t EDIT_PLUG_IN_MISSING_RESULT = -43;
constexpr int32_t EDIT_PLUG_IN_MISSING_ERROR = 1521;
constexpr UINT EDIT_PLUG_IN_SKIPPED = 4074;

// Effect dialogs when applied to an area or painted by a stroke,
// otherwise the brush panel.
constexpr int32_t EITHER_KINDS[] = {1, 2, 3, 6, 7, 9, 10, 12, 53};
constexpr int32_t PANEL_KINDS[] = {4, 8, 31, 52, 54, 55, 88};
constexpr int32_t NOTHING_KINDS[] = {28, 40, 41, 43, 49, 81, 90, 91, 98};

// A panel of the table, in edit mode without a parent.
template <typename PANEL>
CToolOptionsPanel *editPanel()
{
    return new PANEL(1, nullptr);
}

const BRUSH_PANEL_ENTRY BRUSH_PANELS[] = {
    {1, 175, "Erase Brush Options", editPanel<CEraseOptionsPanel>},
    {2, 177, "Sharpen & Blur Brush Options", editPanel<CSharpenBlurOptionsPanel>},
    {3, 177, "Sharpen & Blur Brush Options", editPanel<CSharpenBlurOptionsPanel>},
    {4, 205, "Clone Image Clip Brush Options", editPanel<CCloneOptionsPanel>},
    {6, 189, "Dodge & Burn Brush Options", editPanel<CDodgeBurnOptionsPanel>},
    {7, 189, "Dodge & Burn Brush Options", editPanel<CDodgeBurnOptionsPanel>},
    {8, 209, "Reveal Image Clip Brush Options", editPanel<CRevealOptionsPanel>},
    {9, 185, "Posterize Brush Options", editPanel<CPosterizeOptionsPanel>},
    {12, 20488, "Threshold Brush Options", editPanel<CThresholdOptionsPanel>},
    {31, 174, "Smudge Brush Options", editPanel<CSmudgeOptionsPanel>},
    {39, 167, "Paint Brush Options", editPanel<CPaintOptionsPanel>},
    {52, 176, "Water Brush Options", editPanel<CWaterOptionsPanel>},
    {53, 186, "Color Change Brush Options", editPanel<CColorChangeOptionsPanel>},
    {54, 6305, "Neon Brush Options", editPanel<CNeonOptionsPanel>},
    {55, 211, "Bucket Fill Tool Options", editPanel<CBucketFillOptionsPanel>},
    {88, 178, "Line Tool Options", editPanel<CLineOptionsPanel>},
};

// Kinds whose effect dialog this program does not open from the list:
// they have none (painting tools, selections, moves) or are opened
// otherwise.
constexpr int32_t NO_EFFECT_DIALOG_KINDS[] = {4, 8, 17, 28, 31, 40, 41, 43, 48, 49, 52, 54, 55, 81, 88, 90, 91, 98};

template <size_t N>
bool editListed(const int32_t (&kinds)[N], int32_t kind)
{
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

BRED_OP *editRefOp(BRED_OP *op, int32_t slot)
{
    if (op == nullptr || op->viewAllRefCount() < slot)
        return nullptr;
    PERS_OBJECT *ref = op->viewRef(slot);
    return isPersObjectRef(ref) ? dynamic_cast<BRED_OP *>(ref) : nullptr;
}

// Whether the operation's interpreter fills a whole area.
bool editAppliedToArea(BRED_OP *op)
{
    if (op == nullptr || op->viewAllRefCount() < EDIT_INTERP_SLOT)
        return false;
    PERS_OBJECT *ref = op->viewRef(EDIT_INTERP_SLOT);
    auto *interp = isPersObjectRef(ref) ? dynamic_cast<GEOM_INTERP *>(ref) : nullptr;
    return interp != nullptr && interp->viewKind() == EDIT_AREA_LIMIT;
}

PICTURE *editCurrentPicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

bool editHolds(GRAPHIC *graphic, BRED_OP *op)
{
    for (BRED_OP *held : listedMembers<BRED_OP>(graphic->viewOpList()))
        if (held == op)
            return true;
    return false;
}

// The member of the graphic's operations that the operation is, or that
// carries it (a stroke painting it, perhaps inside another stroke); null
// when the graphic does not record it.
BRED_OP *editRecordedHolder(GRAPHIC *graphic, BRED_OP *op)
{
    for (BRED_OP *held : listedMembers<BRED_OP>(graphic->viewOpList())) {
        BRED_OP *carried = held;
        for (int depth = 0; depth < 3 && carried != nullptr; ++depth) {
            if (carried == op)
                return held;
            carried = carried->viewKind() == EDIT_STROKE_KIND ? editRefOp(carried, EDIT_INNER_SLOT) : nullptr;
        }
    }
    return nullptr;
}

// The box the graphic's recorded operation covers now; empty when the
// graphic does not record it.
BBOX editRenderedBox(GRAPHIC *graphic, BRED_OP *op)
{
    BBOX box;
    PICTURE *picture = editCurrentPicture();
    BRED_OP *recorded = picture != nullptr && graphic != nullptr ? editRecordedHolder(graphic, op) : nullptr;
    if (recorded != nullptr)
        graphic->viewOpRenderedBBox(picture, recorded, box);
    if (errorPending()) {
        clearError();
        box.makeEmpty();
    }
    return box;
}

// The first graphic (lens or other) of the current picture whose
// operation list holds the operation.
GRAPHIC *editGraphicOf(BRED_OP *op)
{
    PICTURE *picture = editCurrentPicture();
    if (picture == nullptr || op == nullptr)
        return nullptr;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        LENS_LIST *lenses = nullptr;
        layer->viewLensList(&lenses);
        for (LENS *lens : listedMembers<LENS>(lenses))
            if (editHolds(lens, op))
                return lens;
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
            if (editHolds(graphic, op))
                return graphic;
    }
    return nullptr;
}

BRED_OP *editFirstOp(GRAPHIC *graphic) { return listMemberAt<BRED_OP>(graphic->viewOpList(), 0); }

CWnd *editMainWindow()
{
    OPERATION_EDIT_HOST *host = OPERATION_EDIT_HOST::current();
    return host != nullptr ? host->MainWindow() : nullptr;
}

// Shows a pending library failure (not a silent one) and clears it.
void editReportFailure()
{
    if (!errorPending())
        return;
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->handleError();
    resetErrorState();
}

} // namespace

OP_EDITOR ChooseOperationEditor(int32_t kind, bool wrapped, bool area, int32_t innerKind)
{
    if (kind < 1 || kind > EDIT_HIGHEST_KIND)
        return OP_EDITOR::NONE;
    if (editListed(EITHER_KINDS, kind))
        return wrapped || area ? OP_EDITOR::EFFECT_DIALOG : OP_EDITOR::BRUSH_PANEL;
    if (editListed(PANEL_KINDS, kind))
        return OP_EDITOR::BRUSH_PANEL;
    if (kind == EDIT_PAINT_KIND)
        return area ? OP_EDITOR::EFFECT_DIALOG : OP_EDITOR::BRUSH_PANEL;
    if (kind == EDIT_PLUG_IN_KIND)
        return OP_EDITOR::PLUG_IN;
    if (kind == EDIT_STROKE_KIND)
        return innerKind == EDIT_SMUDGE_KIND || innerKind == EDIT_WATER_KIND ? OP_EDITOR::BRUSH_PANEL
                                                                             : OP_EDITOR::NONE;
    if (editListed(NOTHING_KINDS, kind) || (kind >= 57 && kind <= 79) || (kind >= 100 && kind <= 104))
        return OP_EDITOR::NONE;
    return OP_EDITOR::EFFECT_DIALOG;
}

const BRUSH_PANEL_ENTRY *FindBrushPanel(int32_t kind)
{
    for (const BRUSH_PANEL_ENTRY &panel : BRUSH_PANELS)
        if (panel.kind == kind)
            return &panel;
    return nullptr;
}

void CLensEditor::EditItem(INT_OBJECT *object)
{
    if (object == nullptr || dynamic_cast<OP_LAYER *>(object) != nullptr)
        return;
    if (auto *lens = dynamic_cast<LENS *>(object); lens != nullptr) {
        OPERATION_EDIT_HOST *host = OPERATION_EDIT_HOST::current();
        CEditLensSetupDialog setup(lens, host != nullptr ? host->MainWindow() : nullptr);
        setup.DoModal();
        return;
    }
    if (auto *op = dynamic_cast<BRED_OP *>(object); op != nullptr) {
        EditOperation(op, nullptr);
        return;
    }
    if (auto *graphic = dynamic_cast<GRAPHIC *>(object); graphic != nullptr) {
        BRED_OP *first = editFirstOp(graphic);
        clearError();
        if (first != nullptr)
            EditOperation(first, graphic);
    }
}

void CLensEditor::EditOperation(BRED_OP *op, GRAPHIC *graphic)
{
    if (op == nullptr)
        return;
    if (graphic == nullptr) {
        graphic = editGraphicOf(op);
        clearError();
    }
    m_pStrokeOpUnderEdit = nullptr;
    BRED_OP *target = op;
    int32_t kind = op->viewKind();
    bool wrapped = false;
    int32_t innerKind = 0;
    if (kind == EDIT_STROKE_KIND) {
        BRED_OP *inner = editRefOp(op, EDIT_INNER_SLOT);
        if (inner == nullptr)
            return;
        kind = inner->viewKind();
        wrapped = true;
        if (kind == EDIT_SMUDGE_KIND || kind == EDIT_WATER_KIND) {
            // Smudge and water are the stroke itself: their panel edits it.
        } else {
            target = inner;
            m_pStrokeOpUnderEdit = op;
        }
        if (kind == EDIT_STROKE_KIND) {
            BRED_OP *innermost = editRefOp(inner, EDIT_INNER_SLOT);
            innerKind = innermost != nullptr ? innermost->viewKind() : 0;
        }
    }
    switch (ChooseOperationEditor(kind, wrapped, editAppliedToArea(target), innerKind)) {
    case OP_EDITOR::NONE:
        return;
    case OP_EDITOR::BRUSH_PANEL:
        EditBrushOperation(kind == EDIT_STROKE_KIND ? innerKind : kind, target, graphic);
        return;
    case OP_EDITOR::EFFECT_DIALOG:
        EditEffectOperation(kind, target);
        return;
    case OP_EDITOR::PLUG_IN:
        break;
    }
    // The plug-in's own dialog.
    auto *plugIn = dynamic_cast<PLUG_IN_EFFECT_OP *>(target);
    PICTURE *picture = editCurrentPicture();
    if (plugIn == nullptr || picture == nullptr)
        return;
    picture->softCommit();
    clearError();
    int16_t result = 0;
    plugIn->openPlugIn();
    if (!errorPending())
        plugIn->acquireParams(&result);
    if (errorPending()) {
        // A module that can no longer be found is told once, in its own
        // words, and no error box follows.
        if (result == EDIT_PLUG_IN_MISSING_RESULT && errorCode[errorLevel] == EDIT_PLUG_IN_MISSING_ERROR) {
            errorCode[errorLevel] = ERR_SILENT_ABORT;
            CMessageDialog(EDIT_PLUG_IN_SKIPPED, plugIn->viewPlugInName(), editMainWindow()).DoModal();
            resetErrorState();
        } else {
            editReportFailure();
        }
    } else if (result == EDIT_PLUG_IN_MISSING_RESULT) {
        // The module is gone: the operation is told of and skipped until
        // it can be found again.
        CMessageDialog(EDIT_PLUG_IN_SKIPPED, plugIn->viewPlugInName(), editMainWindow()).DoModal();
        SkipObject(target, TRUE);
    } else if (result == 0) {
        RecordEditedOperation(target, graphic);
    }
    NESTED_LEVEL cleanup;
    plugIn->closePlugIn();
}

namespace {

// What a panel asks of the lens editor while it runs: the operation it
// changed recorded again in its graphic.
class EDIT_PANEL_RERENDER : public PANEL_RERENDER {
public:
    explicit EDIT_PANEL_RERENDER(CLensEditor &editor) : m_editor(editor) {}
    void UpdateObject(BRED_OP *pOp, void *pContext) override
    {
        m_editor.RecordEditedOperation(pOp, static_cast<GRAPHIC *>(pContext));
    }

private:
    CLensEditor &m_editor;
};

} // namespace

void CLensEditor::EditBrushOperation(int32_t kind, BRED_OP *op, GRAPHIC *graphic)
{
    const BRUSH_PANEL_ENTRY *panel = FindBrushPanel(kind);
    OPERATION_EDIT_HOST *host = OPERATION_EDIT_HOST::current();
    if (op == nullptr || panel == nullptr || (host == nullptr && panel->create == nullptr))
        return;
    if (PICTURE *picture = editCurrentPicture(); picture != nullptr)
        picture->softCommit();
    clearError();
    if (host != nullptr) {
        host->RunBrushPanel(*panel, op, graphic);
        editReportFailure();
        return;
    }
    std::unique_ptr<CToolOptionsPanel> dialog(panel->create());
    dialog->m_pEditOp = op;
    dialog->m_editContext = graphic;
    EDIT_PANEL_RERENDER rerender(*this);
    PANEL_RERENDER *previous = PANEL_RERENDER::current();
    PANEL_RERENDER::install(&rerender);
    m_pEditedOp = op;
    m_editedBox = editRenderedBox(graphic, op);
    dialog->DoModal();
    m_pEditedOp = nullptr;
    m_editedBox.makeEmpty();
    PANEL_RERENDER::install(previous);
    editReportFailure();
}

void CLensEditor::EditEffectOperation(int32_t kind, BRED_OP *op)
{
    if (op == nullptr || kind < 1 || kind > EDIT_HIGHEST_KIND || editListed(NO_EFFECT_DIALOG_KINDS, kind) ||
        (kind >= 56 && kind <= 79) || (kind >= 100 && kind <= 104))
        return;
    CWnd *parent = editMainWindow();
    if (kind == EDIT_FETCH_KIND) {
        if (auto *fetch = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(op); fetch != nullptr)
            EditFetchImageOperation(fetch, parent);
        return;
    }
    if (kind == 5 || kind == 80) {
        if (auto *raster = dynamic_cast<GRAPHIST_GI_OP *>(op); raster != nullptr) {
            CRasterizeClipDialog dialog(raster, kind == 5 ? CRasterizeDialogBase::MODE_CLIP
                                                          : CRasterizeDialogBase::MODE_REVEAL,
                                        TRUE, parent);
            dialog.DoModal();
        }
        return;
    }
    if (auto *pattern = dynamic_cast<PATTERN_OP *>(op); pattern != nullptr) {
        CPatternFillDialog dialog(pattern, parent, TRUE);
        dialog.DoModal();
        return;
    }
    if (auto *paper = dynamic_cast<TEXTURE_PAPER_OP *>(op); paper != nullptr) {
        CHighlightedTextureDialog dialog(paper, parent, TRUE);
        dialog.DoModal();
        return;
    }
    std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op, parent, TRUE, m_pStrokeOpUnderEdit);
    if (dialog != nullptr)
        dialog->DoModal();
}

void CLensEditor::RecordEditedOperation(BRED_OP *op, GRAPHIC *graphic)
{
    SESSION *session = SESSION::current();
    if (op == nullptr || session == nullptr)
        return;
    PICTURE *picture = editCurrentPicture();
    clearError();
    BRED_OP *recorded = picture != nullptr && graphic != nullptr ? editRecordedHolder(graphic, op) : nullptr;
    clearError();
    if (recorded == nullptr) {
        // Not recorded by the graphic: it is a new operation.
        session->performOp(op);
        editReportFailure();
        return;
    }
    // A recorded operation changes in place: the graphic replays over what
    // the operation covered and covers now.  Performing it anew would
    // record a second copy.
    MODIFY_OP_OP update;
    update.setTarget(picture, graphic, recorded);
    session->beginProgress(0, op->viewName());
    if (!errorPending())
        session->performOp(&update);
    // The update redraws where the operation draws now; where it drew
    // before its editor changed it is redrawn as well.
    if (!errorPending() && op == m_pEditedOp) {
        if (!m_editedBox.isEmpty())
            picture->noteDamage(m_editedBox, m_editedBox);
        if (!errorPending())
            m_editedBox = editRenderedBox(graphic, op);
    }
    {
        NESTED_LEVEL closing;
        session->closeProgress();
        if (errorPending())
            session->resetCursors();
    }
    editReportFailure();
}

void CLensEditor::RefreshObject(INT_OBJECT *object)
{
    if (object == nullptr || dynamic_cast<LENS *>(object) != nullptr || dynamic_cast<OP_LAYER *>(object) != nullptr)
        return;
    if (auto *op = dynamic_cast<BRED_OP *>(object); op != nullptr) {
        GRAPHIC *graphic = editGraphicOf(op);
        clearError();
        if (graphic != nullptr)
            RecordEditedOperation(op, graphic);
        return;
    }
    if (auto *graphic = dynamic_cast<GRAPHIC *>(object); graphic != nullptr) {
        BRED_OP *first = editFirstOp(graphic);
        clearError();
        if (first != nullptr)
            RecordEditedOperation(first, graphic);
    }
}
