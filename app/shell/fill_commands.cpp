/*
 * Opens two effect dialogs and decides when their menu items are enabled. Each command fetches the
 * shared prototype of its operation, runs the dialog modally on it, and then shows any library
 * error left pending by that run. The update handlers combine the session's current picture with
 * the Operation List's state.
 */
#include "app/shell/fill_commands.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/image_clip_picker.h"
#include "app/lens_dialogs/highlighted_texture_dialog.h"
#include "app/lens_dialogs/pattern_fill_dialog.h"
#include "app/shell/dialog_commands.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "effects/texture_paper_op.h"
#include "paint/pattern_op.h"

BEGIN_MESSAGE_MAP(CFillCommands, CCmdTarget)
    ON_COMMAND(ID_EFFECTS_PATTERN_FILL, OnPatternFill)
    ON_COMMAND(ID_EFFECTS_HIGHLIGHTED_TEXTURE, OnHighlightedTexture)
    ON_UPDATE_COMMAND_UI(ID_EFFECTS_PATTERN_FILL, OnUpdatePatternFill)
    ON_UPDATE_COMMAND_UI(ID_EFFECTS_HIGHLIGHTED_TEXTURE, OnUpdateHighlightedTexture)
END_MESSAGE_MAP()

namespace {

bool hasCurrentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture != nullptr;
}

} // namespace

// The cast gives null both for an absent prototype and for one of another type; the command then
// does nothing, without a message.
void CFillCommands::OnPatternFill()
{
    auto *prototype = dynamic_cast<PATTERN_OP *>(OP_PROTOTYPES::viewOp(PATTERN_PROTO_ROW));
    if (prototype == nullptr)
        return;
    CPatternFillDialog dialog(prototype, nullptr, TRUE);
    dialog.DoModal();
    showPendingDocviewError();
}

void CFillCommands::OnHighlightedTexture()
{
    auto *prototype = dynamic_cast<TEXTURE_PAPER_OP *>(OP_PROTOTYPES::viewOp(PROTO_TEXTURE_PAPER));
    if (prototype == nullptr)
        return;
    CHighlightedTextureDialog dialog(prototype, nullptr, TRUE);
    dialog.DoModal();
    showPendingDocviewError();
}

void CFillCommands::OnUpdatePatternFill(CCmdUI *pCmdUI)
{
    // The tests run left to right and stop at the first failure, so the clip picker is built only
    // when there is a picture.
    pCmdUI->Enable(hasCurrentPicture() && CImageClipPicker().AnyClipAvailable() && CDialogCommands::EffectsAvailable());
}

void CFillCommands::OnUpdateHighlightedTexture(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(hasCurrentPicture() && CDialogCommands::EffectsAvailable());
}
