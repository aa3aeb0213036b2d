/*
 * Holds a set of text settings, makes text shapes from them, and reads them from or applies them
 * to the text lens selected in a picture. Such a lens is found through the picture's selection,
 * and regionTextShape then decides whether its region still carries text. For an edit, view()
 * copies the shape's settings into the operation, setParams() can replace them, and performOn()
 * writes them back and has the picture replayed over the old and new areas. Errors travel through
 * shared error slots, so most steps check for a pending error and stop early.
 */
#include "text/text_op.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/float_guard.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "shapesets/poly_gc.h"
#include "text/atm_font_mgr.h"

namespace {

const char W_TEXT_SET[] = "TEXT_OP::setParams( char *, int, int, int, Boolean, TY_FONT*,int )";
const char W_TEXT_CREATE[] = "TEXT_OP::_createTextShape( GEOM_COMP**, const  ANALYTIC_SHAPE * base_curve_ptr)";
const char W_MODIFY_VIEW[] = "MODIFY_TEXT_OP::view( TY_FONT **, char **,\t\t\t\t       int *, int *, int * )";
const char W_MODIFY_EDITOR[] = "MODIFY_TEXT_OP::performOn( BRED * )";
const char W_MODIFY_LENS[] = "MODIFY_TEXT_OP::performOn( LENS *lens_ptr, Boolean )";

void showSessionMessage(int32_t id)
{
    if (SESSION *session = SESSION::current())
        session->showMessage(id, -1, 0);
}

// Lenses and nothing else: our selection reports several lenses as mode 4,
// which the text operations take as the lens mode when it holds no group.
bool selectsLensesOnly(SELECTION *selection)
{
    // Two lenses without a group pass in the several mode, while one lens beside one group does
    // not.
    const int32_t mode = selection->viewMode();
    return mode == SELECTION_LENS || (mode == SELECTION_SEVERAL && selection->viewGroupList().viewCount() == 0 &&
                                      selection->viewLensList().viewCount() > 0);
}

// The first selected lens of the session's picture when lenses are
// selected; null otherwise.
LENS *firstSelectedLens(PICTURE *picture)
{
    if (picture == nullptr)
        return nullptr;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    // An error, no selection and an unsuitable selection all come back as null, so a caller that
    // must tell them apart has to check the error slots or the selection itself.
    if (errorPending() || selection == nullptr || !selectsLensesOnly(selection))
        return nullptr;
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    return found ? lens : nullptr;
}

PICTURE *sessionPicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

BBOX truncatedBox(const FLOAT_BBOX &f)
{
    // An empty box becomes (0, 0, -1, -1), the form of an empty BBOX used throughout this code,
    // with right below left. The arguments run top, left, right, bottom.
    if (f.isEmpty())
        return BBOX(0, 0, -1, -1);
    return BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

} // namespace

// Accepts null, so callers can pass on a missing region untested. A POLY_GC that has lost its text
// and keeps only outlines is refused as well, which is why the type code alone is not enough.
POLY_GC *regionTextShape(REGION *region)
{
    if (region == nullptr)
        return nullptr;
    GEOM_COMP *shape = region->viewShape();
    if (shape == nullptr || shape->viewType() != SHAPE_CODE_POLY_GC)
        return nullptr;
    POLY_GC *poly = dynamic_cast<POLY_GC *>(shape);
    return poly != nullptr && poly->hasText() ? poly : nullptr;
}

// ---------------------------------------------------------------------------
// TEXT_OP

TEXT_OP::TEXT_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), font(TY_FONT::zeroed()) {}

TEXT_OP::~TEXT_OP() { delete[] text; }

// The caller's characters are counted by length and need no terminator. They must not lie in this
// operation's own text, which viewParams hands out, because that buffer is freed before the copy
// is made. A null font, vertical or start leaves the present value alone.
void TEXT_OP::setParams(const char *chars, int32_t length, int32_t new_angle, int32_t new_alignment,
                        int32_t letter_spacing, Boolean anti_alias, const TY_FONT *new_font, int32_t line_spacing,
                        const int32_t *new_vertical, const LONG_POINT *new_start)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    antiAlias = anti_alias;
    alignment = new_alignment;
    // The remainder keeps the sign of the angle: 450 becomes 90, while -30 stays -30.
    angle = new_angle % 360;
    letterSpacing = letter_spacing;
    lineSpacing = line_spacing;
    delete[] text;
    // The pointer is cleared before the allocation. If that fails, the destructor finds null and
    // not the freed buffer, and the operation is left without text but with the new numbers.
    text = nullptr;
    // A length of zero or less gives an empty string, and chars is then not read, so it may be
    // null.
    const size_t n = length > 0 ? size_t(length) : 0;
    text = new (std::nothrow) char[n + 1];
    if (text == nullptr) {
        reportOutOfMemory(W_TEXT_SET);
        return;
    }
    if (n > 0)
        std::memcpy(text, chars, n);
    text[n] = 0;
    if (new_font != nullptr)
        font.copyFrom(*new_font);
    if (new_vertical != nullptr)
        vertical = *new_vertical != 0 ? TRUE : FALSE;
    if (new_start != nullptr)
        start = *new_start;
}

// The font and text pointers lead into this operation. The text pointer goes stale when the text
// is next replaced or the operation is destroyed, so callers that need it longer must copy it.
void TEXT_OP::viewParams(const TY_FONT **font_ptr, const char **text_ptr, int32_t *angle_ptr, int32_t *alignment_ptr,
                         int32_t *letter_spacing, Boolean *anti_alias, int32_t *line_spacing,
                         Boolean *vertical_ptr) const
{
    if (font_ptr != nullptr) *font_ptr = &font;
    if (text_ptr != nullptr) *text_ptr = text;
    if (angle_ptr != nullptr) *angle_ptr = angle;
    if (alignment_ptr != nullptr) *alignment_ptr = alignment;
    if (letter_spacing != nullptr) *letter_spacing = letterSpacing;
    if (anti_alias != nullptr) *anti_alias = antiAlias;
    if (line_spacing != nullptr) *line_spacing = lineSpacing;
    if (vertical_ptr != nullptr) *vertical_ptr = vertical;
}

void TEXT_OP::_createTextShape(GEOM_COMP **shape_ptr, const ANALYTIC_SHAPE *)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    TY_TEXT *made = new (std::nothrow)
        TY_TEXT(text != nullptr ? text : "", &font, start, angle, alignment, letterSpacing, lineSpacing, vertical);
    if (made == nullptr) {
        reportOutOfMemory(W_TEXT_CREATE);
        return;
    }
    GEOM_COMP *shape = nullptr;
    // Constructing the text may itself leave an error, in which case no shape is attempted but the
    // text is still deleted below.
    if (!errorPending()) {
        ATM_FONT_MGR manager;
        manager.createTextShape(made, &shape, nullptr);
    }
    {
        // The temporary text is deleted on success and on failure alike, so this stands before the
        // error check and has a nested level of its own.
        NESTED_LEVEL cleanup;
        delete made;
    }
    if (errorPending())
        return;
    *shape_ptr = shape;
    // Null without an error means that the text gave no shape. The user gets a message, no error
    // is raised, and the caller must be ready for null.
    if (shape == nullptr) {
        showSessionMessage(TEXT_FONT_TOO_SMALL_MESSAGE);
        return;
    }
    shape->setAntiAlias(antiAlias);
}

BBOX TEXT_OP::zoomedBox(const BBOX &box, int32_t zoom_level)
{
    // Scaling must not touch an empty box: at half size its -1 edges would be cut to 0 and the
    // mark of emptiness would be lost.
    if (box.isEmpty())
        return box;
    // Level 0 is actual size, 1 is double and 3 is fourfold. Negative levels shrink: -1 gives 1/2
    // and -3 gives 1/4, so edges at 10 and 30 become 5 and 15 at level -1.
    const double z = zoom_level >= 0 ? double(zoom_level) + 1.0 : -1.0 / (double(zoom_level) - 1.0);
    return BBOX(truncToInt32(box.top * z), truncToInt32(box.left * z), truncToInt32(box.right * z),
                truncToInt32(box.bottom * z));
}

// The result points at the shape's own string and is null when no text lens is selected. The box
// is set to empty first, so it is defined in that case too.
const char *TEXT_OP::viewSelectedText(BBOX *box)
{
    CALL_GUARD guard;
    if (box != nullptr)
        *box = BBOX(0, 0, -1, -1);
    LENS *lens = firstSelectedLens(sessionPicture());
    POLY_GC *shape = lens != nullptr ? regionTextShape(lens->viewRegion()) : nullptr;
    if (shape == nullptr)
        return nullptr;
    if (box != nullptr) {
        BBOX lens_box;
        shape->viewBBox(lens_box);
        BRED *editor = nullptr;
        if (SESSION *session = SESSION::current())
            session->viewCurrentBred(&editor);
        // The editor's magnification, as a zoom level.
        int32_t level = 0;
        if (editor != nullptr) {
            const float m = editor->viewMagnification();
            // The inverse of the factor in zoomedBox, rounded to the nearest whole step: 4.0 gives
            // level 3 and 0.25 gives 1 - 4 = -3. Without an editor the level stays 0 and the box
            // is not scaled.
            level = m >= 1.0f ? truncToInt32(m + 0.5f) - 1 : 1 - truncToInt32(1.0f / m + 0.5f);
        }
        *box = zoomedBox(lens_box, level);
    }
    return shape->viewTextString();
}

LENS *TEXT_OP::viewSelectedTextLens(PICTURE *picture)
{
    LENS *lens = firstSelectedLens(picture);
    return lens != nullptr && regionTextShape(lens->viewRegion()) != nullptr ? lens : nullptr;
}

void TEXT_OP::handleTextClick(const FLOAT_POINT &point, int16_t phase, BRED *editor)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    const int32_t x = truncatedCoordinate(point.x), y = truncatedCoordinate(point.y);
    if (editor == nullptr) {
        if (SESSION *session = SESSION::current())
            session->viewCurrentBred(&editor);
    }
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    LENS *lens = viewSelectedTextLens(picture);
    if (errorPending() || lens == nullptr)
        return;
    // Needs no null test, because viewSelectedTextLens has just made the same call on this lens
    // and got a shape.
    POLY_GC *shape = regionTextShape(lens->viewRegion());
    BBOX box;
    shape->viewBBox(box);
    if (errorPending())
        return;
    // The edges count as inside: with left 10 and right 20, x = 20 is still a hit. Only this test
    // uses the truncated coordinates, and the glyph tracking below gets the exact point.
    const bool inside = !box.isEmpty() && box.left <= x && x <= box.right && box.top <= y && y <= box.bottom;
    if (inside) {
        shape->trackGlyphRange(point, phase);
        if (errorPending())
            return;
        // Phase 0 only notes that editing is wanted. The other phases can change the glyph range,
        // so the selection's box is brought up to date after them.
        if (phase == 0) {
            editRequest = TRUE;
        } else {
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            if (!errorPending() && selection != nullptr)
                selection->updateBBox();
        }
    } else if (phase == 0) {
        // A phase 0 click outside passes -1 in place of the phase. Later phases outside are
        // ignored, so a drag that leaves the box keeps the range it had.
        shape->trackGlyphRange(point, -1);
    }
}

// ---------------------------------------------------------------------------
// MODIFY_TEXT_OP

void MODIFY_TEXT_OP::view(LENS *lens, const TY_FONT **font_ptr, const char **text_ptr, int32_t *angle_ptr,
                          int32_t *alignment_ptr, int32_t *letter_spacing, Boolean *anti_alias, int32_t *line_spacing,
                          Boolean *vertical_ptr)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    POLY_GC *shape = regionTextShape(region);
    if (shape == nullptr) {
        reportError(ERR_TEXT_NOT_TEXT_REGION, "Selection is not a text region", W_MODIFY_VIEW);
        return;
    }
    const char *chars = nullptr;
    const TY_FONT *region_font = nullptr;
    // The numbers go straight into this operation's fields, while the string and font are only
    // borrowed from the shape and are copied below.
    shape->viewTextParams(&chars, &region_font, &angle, &alignment, &letterSpacing, &lineSpacing, &vertical);
    font.copyFrom(*region_font);
    const size_t n = std::strlen(chars);
    char *copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr) {
        reportOutOfMemory(W_MODIFY_VIEW);
        return;
    }
    std::memcpy(copy, chars, n + 1);
    // The old text is freed only once the copy exists, so a failed allocation leaves a valid
    // string here. The other fields have already changed by then.
    delete[] text;
    text = copy;
    // Anti-aliasing is taken from the region, as the shape's text parameters do not include it.
    antiAlias = region->isAntiAliased();
    viewParams(font_ptr, text_ptr, angle_ptr, alignment_ptr, letter_spacing, anti_alias, line_spacing, vertical_ptr);
}

void MODIFY_TEXT_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    if (errorPending() || editor == nullptr)
        return;
    PICTURE *picture = editor->viewPicture();
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    if (errorPending())
        return;
    // A missing picture or selection counts as nothing selected, so it gets the request to select
    // the text and not the one about selecting only text.
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    if (mode == SELECTION_NONE) {
        reportError(ERR_TEXT_NOT_SELECTED, "Please select the text to be edited", W_MODIFY_EDITOR);
        return;
    }
    if (!selectsLensesOnly(selection)) {
        reportError(ERR_TEXT_NOT_SELECTED, "Please select only the text region", W_MODIFY_EDITOR);
        return;
    }
    LENS *lens = firstSelectedLens(picture);
    if (lens != nullptr)
        performOn(lens, FALSE);
}

void MODIFY_TEXT_OP::performOn(LENS *lens, Boolean rebuild_all)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (text == nullptr || text[0] == 0) {
        showSessionMessage(TEXT_EMPTY_LENS_MESSAGE);
        // Empty text is refused before anything is changed. The silent error carries no text of
        // its own, since the message above has informed the user, but it still stops callers that
        // check for errors.
        reportError(ERR_SILENT_ABORT, "", W_MODIFY_LENS);
        return;
    }
    PICTURE *picture = sessionPicture();
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    POLY_GC *shape = regionTextShape(region);
    if (shape == nullptr) {
        reportError(ERR_TEXT_NOT_TEXT_REGION, "Selection is not or no longer a text region", W_MODIFY_LENS);
        return;
    }
    FLOAT_BBOX old_box, new_box;
    const Boolean changed = shape->changeTYTextParams(&font, angle, alignment, letterSpacing, lineSpacing, vertical,
                                                      text, &old_box, &new_box, fit != 0 ? TRUE : FALSE, FALSE);
    // An unchanged shape ends the work here, so no replay is spent on it. Otherwise the two boxes
    // now say where the text was and where it is.
    if (errorPending() || !changed)
        return;
    // Choosing between these two values is the only effect of rebuild_all. It has to be set before
    // the replay below.
    if (BRED_OP *shadow = region->viewShadowOp())
        shadow->setReplayValue(rebuild_all ? 8 : 7);
    // The shape has already been changed at this point. Without a current picture there is just
    // nothing to replay.
    if (picture == nullptr)
        return;
    SESSION *session = SESSION::current();
    if (session != nullptr) {
        session->beginProgressStep();
        session->reportProgress(0.3f);
    }
    replayChangedText(picture, lens, region, old_box, new_box);
    if (session != nullptr) {
        // The progress step is closed even when the replay left an error, so that each begin has
        // its end. Hence there is no error check before it.
        NESTED_LEVEL cleanup;
        session->endProgressStep();
    }
}

void MODIFY_TEXT_OP::replayChangedText(PICTURE *picture, LENS *lens, REGION *region, const FLOAT_BBOX &old_box,
                                       const FLOAT_BBOX &new_box)
{
    // Both areas are needed. If text shrinks from 10..90 to 10..50, the new box alone would leave
    // the old letters between 50 and 90 standing.
    BBOX damage = unionOf(truncatedBox(old_box), truncatedBox(new_box));
    // The region's own boxes still describe the old text. They are renewed before the affected
    // area is asked for, which is then joined to the damage.
    region->updateCenter();
    region->updateAffectedBBox();
    BBOX affected;
    region->viewAffectedBBox(damage, affected);
    damage = unionOf(damage, affected);
    lens->invalidateCacheFor(region);
    // The region layer is told of the region's own damage, before the lens gets to expand it for
    // the replay.
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->noteAreaChanged(damage, FALSE);
    lens->expandDamageBBox(damage);
    if (errorPending())
        return;
    BBOX roi, clip;
    picture->replayFromEdit(lens, this, damage, &roi, &clip, FALSE);
    // The two boxes come from the replay, so they are passed on only if it went through without an
    // error.
    if (!errorPending())
        picture->noteDamage(roi, clip);
    if (!errorPending())
        picture->selectGraphic(lens, TRUE);
}

// Accepts any TEXT_OP, not just another modification. Anti-aliasing and the start point are left
// out, so operations that differ only in these count as equal.
Boolean MODIFY_TEXT_OP::isEquivalent(BRED_OP *other)
{
    TEXT_OP *op = dynamic_cast<TEXT_OP *>(other);
    if (op == nullptr)
        return FALSE;
    const TY_FONT *f = nullptr;
    const char *t = nullptr;
    int32_t a = 0, al = 0, ls = 0, lsp = 0;
    Boolean v = FALSE;
    op->viewParams(&f, &t, &a, &al, &ls, nullptr, &lsp, &v);
    // Two missing texts match, but a missing text and an empty one do not.
    const bool same_text = (t == nullptr && text == nullptr) ||
                           (t != nullptr && text != nullptr && std::strcmp(t, text) == 0);
    // The fonts are compared byte by byte, so leftovers behind the end of a face name would make
    // equal fonts differ. The orientation is compared as true or false, whatever the nonzero
    // value.
    return (std::memcmp(f, &font, sizeof font) == 0 && same_text && a == angle && al == alignment &&
            ls == letterSpacing && lsp == lineSpacing && (v != 0) == (vertical != 0))
               ? TRUE
               : FALSE;
}

void MODIFY_TEXT_OP::copyParamsFrom(TEXT_OP *other)
{
    CALL_GUARD guard;
    if (errorPending() || other == nullptr)
        return;
    // The nulls keep the other operation's own orientation and start point. If this one has no
    // text, the length 0 gives the other an empty string, not null.
    other->setParams(text, text != nullptr ? int32_t(std::strlen(text)) : 0, angle, alignment, letterSpacing,
                     antiAlias, &font, lineSpacing, nullptr, nullptr);
    if (!errorPending())
        _copyTo(other);
}
