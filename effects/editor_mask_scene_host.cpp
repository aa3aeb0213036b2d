/*
 * Answers what a mask scene asks of its surroundings, using the editor the host was built with,
 * the prototype table and the current session. The static entry point makes the host and then the
 * scene, ties the two together once the scene exists, and from then on the scene's closing call
 * deletes the host. The paint maker and the paint test form a pair: the settings that the test
 * looks at must match those that the maker gives, or a fresh scene would not count as untouched.
 * Failures are left as pending errors, and the outputs of the two makers stay null.
 */
#include "effects/editor_mask_scene_host.h"

#include <memory>
#include <new>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "picture/objects/lens.h"
#include "picture/libraries/picture_directory.h"
#include "pixels/color.h"
#include "tools/select_op.h"

namespace {

const char W_CREATE_MASK_SCENE[] =
    "EDITOR_MASK_SCENE_HOST::createMaskScene( PICTURE_DIRECTORY *, char *, MASK_SCENE **, BRED *, LENS * )";
const char W_BLACK_PAINT[] = "EDITOR_MASK_SCENE_HOST::makeBlackPaintOp( BRED_OP ** )";
const char W_SELECT_SCENE_LENS[] = "EDITOR_MASK_SCENE_HOST::selectLens( PICTURE *, LENS * )";
const char MSG_NO_PAINT_PROTOTYPE[] = "Painting a mask needs the paint operation, which is not part of this program";
const char MSG_SCENE_NOT_CURRENT[] = "The mask picture is not the picture of the current editor";

// The three fractions start at white, so a color that leaves them unset does not pass for black.
// The comparison is exact: 0.001 in one channel is enough to return false.
bool isPlainBlack(COLOR *color)
{
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    color->viewRGB(&red, &green, &blue);
    return red == 0.0f && green == 0.0f && blue == 0.0f;
}

} // namespace

void EDITOR_MASK_SCENE_HOST::createMaskScene(PICTURE_DIRECTORY *directory, const char *file_name,
                                             MASK_SCENE **scene_ptr, BRED *editor, LENS *lens)
{
    CALL_GUARD guard;
    // This test has to come before the output is cleared, because clearing it writes through the
    // pointer.
    if (scene_ptr == nullptr) {
        reportInvalidInvocation(W_CREATE_MASK_SCENE);
        return;
    }
    *scene_ptr = nullptr;
    // The lens is not looked at here; it goes on to the directory's call as it was given.
    if (directory == nullptr || editor == nullptr || editor->viewPicture() == nullptr) {
        reportInvalidInvocation(W_CREATE_MASK_SCENE);
        return;
    }
    // The nothrow form gives null when memory runs out, so the shortage becomes a reported error
    // instead of an exception.
    std::unique_ptr<EDITOR_MASK_SCENE_HOST> host(new (std::nothrow) EDITOR_MASK_SCENE_HOST(editor));
    if (host == nullptr) {
        reportOutOfMemory(W_CREATE_MASK_SCENE);
        return;
    }
    // Until the scene is made the host stays ours: a scene deleted on the
    // way out does not take it.
    MASK_SCENE *made = nullptr;
    // During this call the host's own scene pointer is still null. If a half-made scene is closed
    // on the way out, sceneClosed finds no match and leaves the host alone, and the unique_ptr
    // frees it on the early return below.
    directory->createMaskScene(file_name, &made, host.get(), lens);
    if (made == nullptr)
        return;
    // Once the scene is recorded, sceneClosed will delete the host, so the unique_ptr must give it
    // up here; otherwise it would be deleted on return while the scene still uses it.
    host->scene = made;
    host.release();
    *scene_ptr = made;
}

// The picture is asked of the editor on each call and not kept, so the answer follows the editor.
// It is null without an editor.
PICTURE *EDITOR_MASK_SCENE_HOST::viewSourcePicture() { return editor != nullptr ? editor->viewPicture() : nullptr; }

// The search returns the table's own object, not a copy. A caller that wants other settings must
// duplicate it first, as makeBlackPaintOp does.
PAINT_OP *EDITOR_MASK_SCENE_HOST::viewFirstPaintPrototype()
{
    // Rows are numbered from 1, so the last one is PROTOTYPE_ROW_COUNT itself.
    for (int32_t number = 1; number <= PROTOTYPE_ROW_COUNT; ++number) {
        const PROTOTYPE_ROW *row = OP_PROTOTYPES::viewRow(number);
        if (row == nullptr || row->type != PAINT_OP_TYPE || row->kind != PAINT_OP_KIND)
            continue;
        // Casting a null pointer gives null, so a matching row with nothing built yet does not end
        // the search. The object is asked for its kind as well, since a class derived from
        // PAINT_OP would pass the cast.
        auto *paint = dynamic_cast<PAINT_OP *>(OP_PROTOTYPES::viewOp(number));
        if (paint != nullptr && paint->viewKind() == PAINT_OP_KIND)
            return paint;
    }
    return nullptr;
}

// The caller must pass a valid pointer, which is written at once without a test, and owns the
// operation it receives.
void EDITOR_MASK_SCENE_HOST::makeBlackPaintOp(BRED_OP **op_ptr)
{
    CALL_GUARD guard;
    *op_ptr = nullptr;
    PAINT_OP *prototype = viewFirstPaintPrototype();
    if (prototype == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_NO_PAINT_PROTOTYPE, W_BLACK_PAINT);
        return;
    }
    BRED_OP *copy = nullptr;
    prototype->duplicate(nullptr, &copy);
    // The copy is owned before anything is tested, so each return below deletes it. The PAINT_OP
    // pointer is only a second view of the same object.
    std::unique_ptr<BRED_OP> owned(copy);
    auto *paint = dynamic_cast<PAINT_OP *>(copy);
    // An error from duplicate is kept as it is; the missing-prototype message is only for a copy
    // that came without an error but is no PAINT_OP.
    if (errorPending())
        return;
    if (paint == nullptr) {
        reportError(ERR_INVALID_INVOCATION, MSG_NO_PAINT_PROTOTYPE, W_BLACK_PAINT);
        return;
    }
    // The user's settings of the paint tool stay with the tool: the mask
    // is filled flat, so that an untouched scene reads back as the region
    // it was made from.
    const PAINT_OP plain(PAINT_OP::newArgs());
    // The bytes are read from a newly built operation, so they are the class's defaults and not
    // what the user last set on the tool.
    uint8_t replace[4] = {};
    plain.viewReplaceBytes(replace);
    paint->setReplaceBytes(replace);
    paint->setPaintFlags(0);
    paint->setDarken(FALSE);
    paint->releaseMask();
    paint->setOpacity(1.0f);
    RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    black.setRGB(0.0f, 0.0f, 0.0f);
    paint->setColor(&black);
    if (!errorPending())
        paint->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    // One test here covers the setters above. On failure the half-set copy is deleted and the
    // output is still null.
    if (errorPending())
        return;
    *op_ptr = owned.release();
}

// A null operation or one of another class fails the cast and gives FALSE. A single changed
// setting is enough too: an opacity of 0.99, or a shape of its own, makes the paint count as
// edited.
Boolean EDITOR_MASK_SCENE_HOST::isBlackPaintOp(BRED_OP *op)
{
    auto *paint = dynamic_cast<PAINT_OP *>(op);
    if (paint == nullptr || paint->viewKind() != PAINT_OP_KIND)
        return FALSE;
    GEOM_INTERP *interp = paint->viewInterp();
    // Starting at 0 means that an opacity left unset cannot match the 1.0 required below.
    float opacity = 0.0f;
    paint->viewOpacity(&opacity);
    COLOR *color = paint->viewPaintColor();
    GEOM_COMP *shape = nullptr;
    paint->viewShape(&shape);
    // No shape of its own: it fills the whole lens.
    const bool solid = shape == nullptr && interp != nullptr && interp->viewKind() == FILL_INTERP_KIND &&
                       opacity == 1.0f &&
                       !paint->viewDarken() && paint->viewBuildUpEffect() == nullptr &&
                       paint->attenuatorPtr() == nullptr;
    // The null test must stand before isPlainBlack, which uses the color without checking it.
    return solid && color != nullptr && isPlainBlack(color) ? TRUE : FALSE;
}

void EDITOR_MASK_SCENE_HOST::selectLens(PICTURE *scene_picture, LENS *lens)
{
    CALL_GUARD guard;
    // Without a session, current stays null and the picture test below refuses the call. That is
    // why session can be used at the end without a test of its own.
    SESSION *session = SESSION::current();
    BRED *current = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&current);
    if (scene_picture == nullptr || lens == nullptr) {
        reportInvalidInvocation(W_SELECT_SCENE_LENS);
        return;
    }
    // Performed elsewhere, the lens would be added to another picture's
    // selection.
    if (current == nullptr || current->viewPicture() != scene_picture) {
        reportError(ERR_INVALID_INVOCATION, MSG_SCENE_NOT_CURRENT, W_SELECT_SCENE_LENS);
        return;
    }
    SELECT_OP select;
    select.setLensMode(TRUE);
    select.setSelectMode(SELECT_MODE_ADD);
    select.setItem(lens);
    session->performOp(&select);
}

// The host deletes itself here, so it must have been made with new, and nothing may use it after
// this call. A null argument is ruled out first because a host not yet tied to a scene also holds
// null.
void EDITOR_MASK_SCENE_HOST::sceneClosed(MASK_SCENE *closed)
{
    if (closed != nullptr && closed == scene)
        delete this;
}
