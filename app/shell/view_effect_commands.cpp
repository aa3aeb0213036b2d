/*
 * Turns Effects menu commands into modal effect dialogs, driven by one constant table that gives a
 * command its prototype operation and its enabling rule. A message enters at OnCmdMsg, which finds
 * its row; an update goes on to IsEnabled, a command to Run, which gets its dialog from
 * MakeDialog. The operations outlive the dialogs: they come from the prototype table or, for the
 * bevel, from one object kept here. The pending error is shared state: the selection queries clear
 * it before they return, while Run shows what is left in it.
 */
#include "app/shell/view_effect_commands.h"

#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "app/effect_dialogs/wave_dialogs.h"
#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/shell/dialog_commands.h"
#include "editor/op_prototypes.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/wave_effect.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "paint/bevel_fill_op.h"
#include "paint/border_fill_op.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <iterator>

namespace {

enum : UINT {
    ID_COLOR_FILL = 32945,
    ID_BORDER_FILL = 32946,
    ID_ERASE = 32948,
    ID_COLOR_SPREAD = 32949,
    ID_THRESHOLD = 32998,
    ID_FETCH_IMAGE = 32996,
    ID_ALT_SOURCE_FILL = 33845,
    ID_WAVE = 33846,
    ID_WAVE_C = 33847,
    ID_BEVEL = 33848,
};

using R = CViewEffectCommands;

// For example, 32972 leads to PROTO_NEGATIVE under RULE_EFFECTS. The 0 in the bevel and Fetch
// Image rows is never used as a prototype row, because MakeDialog handles both commands before it
// looks one up. An id belongs here once, as FindRow stops at the first match.
constexpr R::ROW effectRows[] = {
    // Fill
    {ID_COLOR_FILL, 33, R::RULE_EFFECTS},
    {ID_BEVEL, 0, R::RULE_BEVEL},
    {ID_BORDER_FILL, BORDER_FILL_PROTO_ROW, R::RULE_BORDER},
    {ID_ALT_SOURCE_FILL, 34, R::RULE_ALWAYS},
    {ID_ERASE, PROTO_ERASE, R::RULE_EFFECTS},
    {ID_COLOR_SPREAD, PROTO_COLOR_SPREAD, R::RULE_EFFECTS},
    // Special
    {32952, PROTO_ADD_NOISE, R::RULE_EFFECTS},
    {32953, PROTO_AVERAGE, R::RULE_EFFECTS},
    {32954, PROTO_CRYSTALIZE, R::RULE_EFFECTS},
    {32955, PROTO_EMBOSS, R::RULE_EFFECTS},
    {32956, PROTO_PHOTOGRAIN, R::RULE_EFFECTS},
    {32957, PROTO_POINTILLIZE, R::RULE_EFFECTS},
    {32958, PROTO_MAGNIFY, R::RULE_EFFECTS},
    {32959, PROTO_MAXIMUM, R::RULE_EFFECTS},
    {32960, PROTO_MEDIAN, R::RULE_EFFECTS},
    {32961, PROTO_MINIMUM, R::RULE_EFFECTS},
    {32962, PROTO_MOSAIC, R::RULE_EFFECTS},
    {32963, PROTO_MOTION_BLUR, R::RULE_EFFECTS},
    {32964, PROTO_REDUCE, R::RULE_EFFECTS},
    // Color Correction
    {32966, PROTO_BRIGHTEN, R::RULE_EFFECTS},
    {32967, PROTO_DARKEN, R::RULE_EFFECTS},
    {32968, PROTO_CONTRAST, R::RULE_EFFECTS},
    {32969, PROTO_COLOR_BRUSH, R::RULE_EFFECTS},
    {32970, PROTO_EQUALIZE, R::RULE_EFFECTS},
    {32971, PROTO_POSTERIZE, R::RULE_EFFECTS},
    {32972, PROTO_NEGATIVE, R::RULE_EFFECTS},
    {32973, PROTO_END_POINTS, R::RULE_EFFECTS},
    {32974, PROTO_CONTRAST_MAP, R::RULE_EFFECTS},
    {32975, PROTO_SCC, R::RULE_EFFECTS},
    {32976, PROTO_TONE_CAST, R::RULE_EFFECTS},
    // Smooth
    {32977, PROTO_BLUR, R::RULE_EFFECTS},
    {32978, PROTO_DESPECKLE, R::RULE_EFFECTS},
    {32979, PROTO_DIFFUSE, R::RULE_EFFECTS},
    {32980, PROTO_GAUSSIAN_BLUR, R::RULE_EFFECTS},
    // Sharpen (Unsharp Mask, 32985, is CFindReplaceCommands')
    {32981, PROTO_SHARPEN, R::RULE_EFFECTS},
    {32982, PROTO_EDGE, R::RULE_EFFECTS},
    {32983, PROTO_ENHANCE_EDGE, R::RULE_EFFECTS},
    {32984, PROTO_TRACE_CONTOURS, R::RULE_EFFECTS},
    // Transform
    {32986, PROTO_RIPPLE, R::RULE_EFFECTS},
    {32987, PROTO_CYLINDER, R::RULE_EFFECTS},
    {32988, PROTO_SPHERE, R::RULE_EFFECTS},
    {32989, PROTO_TWIRL, R::RULE_EFFECTS},
    {32990, PROTO_SHIFT_EFFECT, R::RULE_EFFECTS},
    {32991, PROTO_SHEAR_EFFECT, R::RULE_EFFECTS},
    {32992, PROTO_ROTATE_EFFECT, R::RULE_EFFECTS},
    {32993, PROTO_SCALE_EFFECT, R::RULE_EFFECTS},
    {32994, PROTO_PERSPECTIVE_EFFECT, R::RULE_EFFECTS},
    {32995, PROTO_FLIP_EFFECT, R::RULE_EFFECTS},
    {ID_FETCH_IMAGE, 0, R::RULE_FETCH},
    {ID_WAVE, PROTO_WAVE, R::RULE_ALWAYS},
    {ID_WAVE_C, PROTO_WAVE_C, R::RULE_ALWAYS},
    // Convert to, Video
    {32997, PROTO_CONVERT_TO_GRAY, R::RULE_EFFECTS},
    {ID_THRESHOLD, PROTO_CONVERT_TO_BW, R::RULE_EFFECTS},
    {32999, PROTO_DE_INTERLACE, R::RULE_EFFECTS},
    {33000, PROTO_VIDEO_COLOR, R::RULE_EFFECTS},
};

// Null when there is no view, no picture or no selection. The error slots are cleared on the way
// out, so an error that must still be reported has to be shown before this is called.
SELECTION *selectionOf(CTessalyView *view)
{
    PICTURE *picture = view != nullptr ? view->GetPicture() : nullptr;
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    clearError();
    return selection;
}

// A missing selection reads as SELECTION_NONE, which spares the callers a null test.
int32_t selectionModeOf(CTessalyView *view)
{
    SELECTION *selection = selectionOf(view);
    return selection != nullptr ? selection->viewMode() : SELECTION_NONE;
}

bool selectsLensesOrGroups(int32_t mode)
{
    return mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL;
}

// A lens whose outline the bevel can follow: any shape but a pixel map.
bool hasVectorOutline(LENS *lens)
{
    // Starts null, so a null lens and a lens that yields no shape both end in false.
    GEOM_COMP *shape = nullptr;
    if (lens != nullptr)
        lens->viewShape(&shape);
    clearError();
    return shape != nullptr && shape->viewType() != SHAPE_CODE_PIX_MAP;
}

// Calls fn for each member of the list while it answers true; the list's
// walking position is kept.
template <class MEMBER, int32_t TYPE, class FN>
void walkList(TYPED_PERS_LIST<MEMBER, TYPE> *list, FN fn)
{
    if (list == nullptr)
        return;
    // The saved position lets a walk run while another walk of the same list is under way. The
    // break below leaves only the loop, so the matching popPosition is reached on an early stop
    // too.
    list->pushPosition();
    MEMBER *member = nullptr;
    Boolean found = FALSE;
    // An error already pending ends the walk before the first member. BevelOutlinesUsable
    // therefore depends on selectionOf having cleared the slots first.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found))
        if (!fn(member))
            break;
    list->popPosition();
}

bool editingLensSource()
{
    // No Fetch Image frame counts as not editing; the host can still answer yes on its own.
    FETCH_IMAGE_FRAME *fetch = FETCH_IMAGE_FRAME::current();
    return docviewHost().IsEditingLensSource() || (fetch != nullptr && fetch->IsEditingSource());
}

} // namespace

const CViewEffectCommands::ROW *CViewEffectCommands::Rows(int *count)
{
    *count = int(std::size(effectRows));
    return effectRows;
}

// Null means the command is not an effect, and OnCmdMsg then passes the message on.
const CViewEffectCommands::ROW *CViewEffectCommands::FindRow(UINT id)
{
    for (const ROW &row : effectRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Created on the first call that succeeds. The object stays owned here, so callers must not delete
// it, and they must expect null.
BEVEL_FILL_OP *CViewEffectCommands::BevelOp()
{
    // Kept for the whole process so that its settings carry over between
    // uses, as a prototype's do; the prototype table holds no bevel.
    static BEVEL_FILL_OP *bevel = nullptr;
    if (bevel == nullptr) {
        auto *made = new BEVEL_FILL_OP(BEVEL_FILL_OP::newArgs());
        // A bevel whose construction raised an error is dropped and the static stays null, so the
        // next call tries again.
        if (errorPending()) {
            delete made;
            return nullptr;
        }
        bevel = made;
        // Being a local static inside this branch, the keeper comes into being only once a bevel
        // exists, and its destructor frees the bevel at program exit.
        static struct BEVEL_KEEPER {
            ~BEVEL_KEEPER()
            {
                delete bevel;
                bevel = nullptr;
            }
        } keeper;
    }
    return bevel;
}

BOOL CViewEffectCommands::BevelOutlinesUsable(CTessalyView *view)
{
    SELECTION *selection = selectionOf(view);
    if (selection == nullptr || !selectsLensesOrGroups(selection->viewMode()))
        return FALSE;
    // Two flags are needed: usable holds the latest verdict, passed remembers that some lens had a
    // vector outline. With both lists empty usable is still true but passed is false, so the
    // answer is FALSE.
    bool passed = false;
    bool usable = true;
    walkList(&selection->viewLensList(), [&](LENS *lens) {
        usable = hasVectorOutline(lens);
        passed = passed || usable;
        return usable;
    });
    walkList(&selection->viewGroupList(), [&](GROUP *group) {
        bool holdsLens = false;
        // Only direct members are looked at: one that is not a lens is passed over without being
        // entered.
        walkList(group->viewMemberList(), [&](GRAPHIC *member) {
            auto *lens = dynamic_cast<LENS *>(member);
            if (lens == nullptr)
                return true;
            holdsLens = true;
            usable = hasVectorOutline(lens);
            passed = passed || usable;
            return usable;
        });
        // A group without a lens, met before any lens passed, leaves the
        // bevel nothing to start from.
        if (!holdsLens && !passed)
            usable = false;
        // Take a selected lens that passed, then a group holding no lens: passed is true, so
        // usable keeps its true and the bevel stays enabled.
        return usable;
    });
    // This runs for menu updates, so an error met while looking must not stay pending for a later
    // command to show.
    clearError();
    return usable && passed ? TRUE : FALSE;
}

// Passed by MakeDialog to the wave dialog: 1 for a selection of lenses, groups or several objects,
// 0 for any other or none.
int CViewEffectCommands::WaveSelectionFlag(CTessalyView *view)
{
    return selectsLensesOrGroups(selectionModeOf(view)) ? 1 : 0;
}

BOOL CViewEffectCommands::IsEnabled(const ROW &row, CTessalyView *view)
{
    switch (row.rule) {
    case RULE_EFFECTS:
        return CDialogCommands::EffectsAvailable();
    case RULE_BORDER:
        return selectsLensesOrGroups(selectionModeOf(view)) && CDialogCommands::EffectsAvailable();
    case RULE_BEVEL:
        // The order matters for cost: the selection's lists are walked only when effects are
        // available at all.
        return CDialogCommands::EffectsAvailable() && BevelOutlinesUsable(view);
    case RULE_FETCH: {
        const int32_t mode = selectionModeOf(view);
        return !editingLensSource() && mode != SELECTION_NONE && mode != SELECTION_RTOPS;
    }
    case RULE_ALWAYS:
        return TRUE;
    }
    // Reached only by a rule value outside the enumeration, which leaves the command disabled.
    return FALSE;
}

// The caller owns the dialog but not the operation behind it, which is the shared one. Null comes
// back for an unknown id, for Fetch Image and for failures; an error may be pending then, and Run
// shows it.
std::unique_ptr<CEffectDialogBase> CViewEffectCommands::MakeDialog(UINT id, CTessalyView *view)
{
    const ROW *row = FindRow(id);
    if (row == nullptr || id == ID_FETCH_IMAGE)
        return nullptr;
    if (id == ID_BEVEL) {
        BEVEL_FILL_OP *bevel = BevelOp();
        return bevel != nullptr ? std::make_unique<CBevelDialog>(bevel, view, TRUE, IDD_BEVEL_FILL, TRUE) : nullptr;
    }
    BRED_OP *op = OP_PROTOTYPES::viewOp(row->prototypeRow);
    if (op == nullptr)
        return nullptr;
    if (id == ID_WAVE) {
        // The cast checks that the row really holds a wave operation; otherwise no dialog is made.
        auto *wave = dynamic_cast<WAVE_OP *>(op);
        return wave != nullptr ? std::make_unique<CWaveDialog>(wave, view, TRUE, nullptr, WaveSelectionFlag(view))
                               : nullptr;
    }
    if (id == ID_THRESHOLD)
        if (auto *threshold = dynamic_cast<CONVERT_TO_BW_OP *>(op); threshold != nullptr)
            threshold->viewHistogram(TRUE);
    // Catches an error from the prototype lookup or the threshold's histogram before a dialog is
    // built on that operation.
    if (errorPending())
        return nullptr;
    return makeEffectDialog(op, view, TRUE, nullptr);
}

// The view must not be null, since its document is asked for without a test; CViewCommands turns a
// null view away earlier.
void CViewEffectCommands::Run(UINT id, CTessalyView *view)
{
    if (id == ID_FETCH_IMAGE) {
        // Repeats part of the RULE_FETCH test, so the command is refused here even if its item was
        // not updated beforehand.
        if (!editingLensSource())
            RunFetchImageCommand(view);
        showPendingDocviewError();
        return;
    }
    // An effect works on whole lenses: one half built is completed first,
    // its own step, or the effect is not run.
    if (CTessalyDoc *doc = view->GetTessalyDoc(); doc != nullptr && !doc->EnsureLensComplete(TRUE))
        return;
    std::unique_ptr<CEffectDialogBase> dialog = MakeDialog(id, view);
    if (dialog == nullptr) {
        showPendingDocviewError();
        return;
    }
    dialog->DoModal();
    // The dialog is destroyed before the shapes of its operation are cleared, so it cannot outlive
    // data it may still use.
    dialog.reset();
    // The band shapes the previews built are not kept between uses.
    BRED_OP *op = id == ID_BEVEL ? BevelOp() : id == ID_BORDER_FILL ? OP_PROTOTYPES::viewOp(BORDER_FILL_PROTO_ROW)
                                                                    : nullptr;
    // For other commands op is null, the cast gives null and nothing is cleared. The result of
    // DoModal is not consulted, so this happens after a cancel as well.
    if (auto *border = dynamic_cast<BORDER_FILL_OP *>(op); border != nullptr)
        border->_clearBorderShapes();
    showPendingDocviewError();
}

BOOL CViewEffectCommands::OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                                   AFX_CMDHANDLERINFO *pHandlerInfo)
{
    const ROW *row = FindRow(nID);
    if (row == nullptr)
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        // Declines the update, so these items are not enabled from here, though a CN_COMMAND
        // message for them is still answered with TRUE.
        if (row->rule == RULE_ALWAYS)
            return FALSE;
        // A non-null pHandlerInfo means the framework only asks whether a handler exists, so the
        // state is left alone and TRUE is the answer. For an update message pExtra carries the
        // CCmdUI.
        if (pHandlerInfo == nullptr)
            static_cast<CCmdUI *>(pExtra)->Enable(IsEnabled(*row, view));
        return TRUE;
    }
    if (nCode != CN_COMMAND)
        return FALSE;
    // The same query for a command must not open a dialog.
    if (pHandlerInfo == nullptr)
        Run(nID, view);
    return TRUE;
}
