/*
 * Turns data pasted from another program into editor operations. An image becomes a new operation,
 * built by whatever builder is registered for its stored type, while a text is set into the shared
 * prototype, which is returned itself rather than copied. On failure both methods return null with
 * an error pending.
 */
#include "effects/foreign_paste_host.h"

#include "editor/op_prototypes.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/ty_text.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/raster_op.h"
#include "text/define_text_op.h"
#include "text/text_op.h"

namespace {

constexpr int32_t IMAGE_CLIP_TYPE = 5;
constexpr int32_t IMAGE_CLIP_BODY = 256;
constexpr int32_t IMAGE_CLIP_REF_BYTES = 36;
// The clip operation's flag byte that marks it as holding pasted pixels.
constexpr int32_t IMAGE_CLIP_PASTED_FLAG = 40;
constexpr int32_t PASTED_TEXT_SIZE = 48;
const char PASTED_TEXT_FACE[] = "Times New Roman";
const char PASTED_TEXT_STYLE[] = "\"";
const char W_PASTE_IMAGE_CLIP[] = "PASTE_OP::SetInternalClipboard( BRED *, long, long, unsigned long * )";
const char W_PASTE_TEXT_OP[] = "PASTE_OP::pasteSystemClipboard( BRED * ): text";
const char MSG_NO_IMAGE_CLIP[] = "Pasting an image needs the clip operation, which is not part of this program";
const char MSG_NO_TEXT_OP[] = "Pasting a text needs the text-defining operation, which is not part of this program";

} // namespace

BRED_OP *LIBRARY_PASTE_HOST::makeImageClipOp(OP_RASTER_MGR *mgr, char *pixels, const BBOX &box,
                                             GEOM_COMP *rectangle, COLOR *color)
{
    CALL_GUARD guard;
    // The builder is looked up at run time, so a program without the clip operation ends in a
    // reported error.
    PERS_BUILDER builder = viewPersBuilder(IMAGE_CLIP_TYPE);
    if (builder == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_NO_IMAGE_CLIP, W_PASTE_IMAGE_CLIP);
        return nullptr;
    }
    PERS_OBJECT *made = builder(newPersArgs(IMAGE_CLIP_TYPE, IMAGE_CLIP_BODY, IMAGE_CLIP_REF_BYTES));
    if (made == nullptr) {
        reportOutOfMemory(W_PASTE_IMAGE_CLIP);
        return nullptr;
    }
    // The factory hands back only the general object type, so the cast proves that it can take
    // pixels. An error already pending from the constructor is kept in place of this one.
    auto *clip = dynamic_cast<RASTER_OP *>(made);
    if (clip == nullptr && !errorPending())
        reportError(ERR_INVALID_INVOCATION, MSG_NO_IMAGE_CLIP, W_PASTE_IMAGE_CLIP);
    // A failed cast has left an error pending by now, so clip is not null inside this branch.
    if (!errorPending()) {
        clip->viewBody()[IMAGE_CLIP_PASTED_FLAG] = 1;
        clip->setPixelBuffer(mgr, pixels, box, OTYPE_RGBA, 1.0f, rectangle, GRAPHIST_GI_OP::globalFillInterp(), 0,
                             0);
    }
    if (!errorPending() && color != nullptr)
        clip->setColor(color);
    // Deletes through made, because clip is null when the cast failed. The nested level lets the
    // cleanup run while the first error is still pending.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return nullptr;
    }
    return clip;
}

BRED_OP *LIBRARY_PASTE_HOST::viewTextOp(const char *text, int32_t length, Boolean anti_alias)
{
    CALL_GUARD guard;
    auto *op = dynamic_cast<TEXT_OP *>(OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT));
    if (op == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_NO_TEXT_OP, W_PASTE_TEXT_OP);
        return nullptr;
    }
    TY_FONT font = TY_FONT::zeroed();
    font.setFaceName(PASTED_TEXT_FACE);
    font.setStyleName(PASTED_TEXT_STYLE);
    font.setSize(PASTED_TEXT_SIZE);
    // Places the base point one text size (48) along its second coordinate.
    const LONG_POINT base(0, PASTED_TEXT_SIZE);
    op->setParams(text, length, 0, TEXT_NO_ALIGNMENT, 0, anti_alias, &font, 0, nullptr, &base);
    // The prototype keeps the mode of the text tool's last press; a pasted
    // text is always a new lens, whatever was selected with Shift then.
    if (auto *define = dynamic_cast<DEFINE_TEXT_OP *>(op)) define->setMode(DEFINE_TEXT_NEW);
    return errorPending() ? nullptr : op;
}
