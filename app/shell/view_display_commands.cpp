#include "app/shell/view_display_commands.h"

#include "app/docview/crop.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_keyframes.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <iterator>

namespace {

// The canvas display modes 1 to 12 and their commands.
constexpr UINT displayModeCommands[12] = {32936, 32938, 32939, 32940, 32941, 32942,
                                          32943, 32944, 32817, 32818, 32819, 32937};
// The mode without an item: its command stays disabled.
constexpr UINT ID_UNLISTED_MODE = 32937;

// Revert's question and its caption.
constexpr int32_t MSG_REVERT = 3034;
constexpr int32_t STR_REVERT = 5297;
// The kind of the Bezier selection tool, whose curve under construction
// Revert ends first.
constexpr int32_t BEZIER_SELECT_KIND = 98;

// The toggles' item texts.  Their numbers in the string table would be
// those of the Zoom In, Zoom Out and Get Info commands, whose status-bar
// prompts they would become, so they are kept here.
constexpr const char *TEXT_SHOW_GRID = "Show &Grid";
constexpr const char *TEXT_HIDE_GRID = "Hide &Grid";
constexpr const char *TEXT_SHOW_MASKING = "Show &Masking";
constexpr const char *TEXT_HIDE_MASKING = "Hide &Masking";
constexpr const char *TEXT_SHOW_REVEAL = "Show Reveal &Layer";
constexpr const char *TEXT_HIDE_REVEAL = "Hide Reveal &Layer";

BRED *currentEditor()
{
    BRED *editor = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentBred(&editor);
    return editor;
}

PICTURE *currentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// The opacity of an overlay whose transparency preference is `percent`.
// Divided rather than multiplied by 0.01f, which is not exact in float:
// 80 x 0.01f lands below 0.8 and the overlay one level too light.
float overlayOpacity(int32_t percent) { return float(100 - percent) / 100.0f; }

bool revealTargetsCurrentPicture()
{
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->isRevealDefined())
        return false;
    const REVEAL_RECORD &reveal = session->viewRevealSourceTarget();
    return reveal.sourcePicture != nullptr && reveal.targetPicture != nullptr &&
           reveal.targetPicture == currentPicture();
}

} // namespace

int32_t CViewDisplayCommands::DisplayModeOf(UINT id)
{
    for (size_t i = 0; i < std::size(displayModeCommands); ++i)
        if (displayModeCommands[i] == id)
            return int32_t(i + 1);
    return 0;
}

// The polygon and curve tools with an outline half built between clicks.
static bool isClickByClickOutline(BRED_OP *tool)
{
    return (tool->viewKind() == 68 || tool->viewKind() == 70) && tool->isConstructing();
}

// Revert ends a shape built click by click first: it becomes a step of its
// own, which the revert then discards with the rest, instead of landing
// after it.
void CViewDisplayCommands::Revert(CTessalyView *view)
{
    const char *text = loadString(MSG_REVERT), *caption = loadString(STR_REVERT);
    if (view->MessageBox(text != nullptr ? text : "", caption, MB_ICONWARNING | MB_OKCANCEL) != IDOK)
        return;
    SESSION *session = SESSION::current();
    TOOL_SWITCHER *switcher = session != nullptr ? session->viewToolSwitcher() : nullptr;
    if (BRED_OP *tool = switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
        tool != nullptr && (tool->viewKind() == BEZIER_SELECT_KIND || isClickByClickOutline(tool))) {
        tool->finishConstruction();
        if (errorPending()) {
            showPendingDocviewError();
            return;
        }
    }
    // An animation entry applied: the main frame takes the picture back to
    // its stored version.
    CWinApp *app = AfxGetApp();
    if (auto *frame = app != nullptr ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr;
        frame != nullptr && frame->IsAnimationMode()) {
        frame->SendMessage(WM_KEYFRAME_LEAVE_REVIEW, 0, 0);
        return;
    }
    if (CTessalyDoc *document = view->GetTessalyDoc(); document != nullptr)
        document->RevertPicture();
}

void CViewDisplayCommands::Run(UINT id, CTessalyView *view)
{
    if (id == ID_REVERT) {
        Revert(view);
        return;
    }
    if (id == ID_CROP) {
        CCrop::PerformCrop();
        showPendingDocviewError();
        return;
    }
    BRED *editor = currentEditor();
    if (editor == nullptr)
        return;
    SESSION *session = SESSION::current();
    PICTURE *picture = currentPicture();
    switch (id) {
    case ID_SHOW_GRID:
        if (editor->isGridShown())
            editor->hideGrid();
        else
            editor->showGrid();
        break;
    case ID_SHOW_MASKING:
        if (editor->isMaskLayerShown()) {
            editor->hideMaskLayer();
        } else {
            if (picture != nullptr)
                picture->setMaskLayerOpacity(overlayOpacity(session->viewMaskLayer()));
            editor->showMaskLayer();
        }
        break;
    case ID_SHOW_REVEAL_LAYER:
        if (editor->isRevealLayerShown()) {
            editor->hideRevealLayer();
        } else {
            if (picture != nullptr)
                picture->setRevealLayerOpacity(overlayOpacity(session->viewRevealLayer()));
            editor->showRevealLayer();
        }
        break;
    default:
        if (const int32_t mode = DisplayModeOf(id); mode != 0 && editor->viewCanvas() != nullptr)
            editor->viewCanvas()->setDisplayMode(mode);
        break;
    }
    showPendingDocviewError();
}

void CViewDisplayCommands::Update(UINT id, CTessalyView *view, CCmdUI *pCmdUI)
{
    BRED *editor = currentEditor();
    switch (id) {
    case ID_REVERT: {
        CTessalyDoc *document = view->GetTessalyDoc();
        pCmdUI->Enable(document != nullptr && document->HasUnsavedChanges());
        return;
    }
    case ID_CLOSE:
        pCmdUI->Enable(view->GetPicture() != nullptr && view->IsAtWorkingCheckpoint() && view->m_nMode != 1);
        return;
    case ID_SHOW_GRID:
        pCmdUI->Enable(TRUE);
        if (editor != nullptr && pCmdUI->m_pMenu != nullptr)
            pCmdUI->SetText(editor->isGridShown() ? TEXT_HIDE_GRID : TEXT_SHOW_GRID);
        return;
    case ID_SHOW_MASKING:
        pCmdUI->Enable(TRUE);
        if (editor != nullptr && pCmdUI->m_pMenu != nullptr)
            pCmdUI->SetText(editor->isMaskLayerShown() ? TEXT_HIDE_MASKING : TEXT_SHOW_MASKING);
        return;
    case ID_SHOW_REVEAL_LAYER:
        pCmdUI->Enable(revealTargetsCurrentPicture());
        if (editor != nullptr && pCmdUI->m_pMenu != nullptr)
            pCmdUI->SetText(editor->isRevealLayerShown() ? TEXT_HIDE_REVEAL : TEXT_SHOW_REVEAL);
        return;
    default: {
        // Without an editor there is no mode to switch.
        V787_CANVAS *canvas = editor != nullptr ? editor->viewCanvas() : nullptr;
        pCmdUI->Enable(canvas != nullptr && id != ID_UNLISTED_MODE && canvas->viewDisplayMode() != DisplayModeOf(id));
        return;
    }
    }
}

BOOL CViewDisplayCommands::OnCmdMsg(CTessalyView *view, UINT nID, int nCode, void *pExtra,
                                    AFX_CMDHANDLERINFO *pHandlerInfo)
{
    const bool known = nID == ID_REVERT || nID == ID_CROP || nID == ID_SHOW_GRID || nID == ID_SHOW_MASKING ||
                       nID == ID_SHOW_REVEAL_LAYER || nID == ID_CLOSE || DisplayModeOf(nID) != 0;
    if (!known)
        return FALSE;
    if (nCode == CN_COMMAND) {
        // Close is the document's; Crop's item the application's.
        if (nID == ID_CLOSE)
            return FALSE;
        if (pHandlerInfo == nullptr)
            Run(nID, view);
        return TRUE;
    }
    if (nCode != CN_UPDATE_COMMAND_UI || nID == ID_CROP)
        return FALSE;
    if (pHandlerInfo == nullptr)
        Update(nID, view, static_cast<CCmdUI *>(pExtra));
    return TRUE;
}
