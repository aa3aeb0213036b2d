/*
 * Keeps a text as a row of glyph shapes and lets it be moved, mapped, filled and copied as one
 * shape. With a text in ref 3, the stored list in ref 2 holds point placeholders that carry the
 * glyphs' transforms, and the cache holds the outlines, built when viewActiveList first needs
 * them; without a text the stored list holds the outlines themselves. A change runs on the active
 * list and then on the placeholders, so that a rebuilt cache can take up their transforms. In step
 * with the cache, places records where glyph forms stand, which lets a fill use kept masks instead
 * of outlines.
 */
#include "shapesets/poly_gc.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/polycur.h"
#include "geometry/polypoint.h"
#include "geometry/shape_services.h"
#include "geometry/text_shaper.h"
#include "kernels/float_guard.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/shape_list.h"

namespace {

const char W_POLY_GC_CONSTRUCT[] = "POLY_GC::POLY_GC( ImplConstr )";
const char W_POLY_GC_TEXT[] = "POLY_GC::POLY_GC( TY_TEXT * )";
const char W_POLY_GC_CHANGE[] = "POLY_GC::changeTYTextParams()";
const char W_POLY_GC_RANGE[] = "POLY_GC::setGCIdx (short start_gc_idx, short end_gc_idx)";
const char W_POLY_GC_DUPLICATE[] = "POLY_GC::duplicate( GEOM_COMP ** )";
const char W_POLY_GC_BILINEAR[] =
    "POLY_GC::bilinear( const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )";

PERS_TYPE_REGISTRAR polyGcRegistrar(POLY_GC_TYPE, buildPersObject<POLY_GC>);

// Index of the glyph last picked alone, -1 for none. One value serves all shapes, so it outlives a
// change of shape unless resetPickAnchor is called.
int16_t pickAnchor = -1;

// Copies the pointers out first, so that callers can change the list while they loop. An error
// ends the walk early and leaves a partial result, so a caller that needs every member checks
// errorPending() afterwards.
std::vector<GEOM_COMP *> membersOf(SHAPE_LIST *list)
{
    std::vector<GEOM_COMP *> out;
    if (list == nullptr)
        return out;
    GEOM_COMP *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found))
        out.push_back(member);
    return out;
}

// A null list counts as empty, so callers can compare counts without testing the pointer.
int32_t countOf(SHAPE_LIST *list) { return list == nullptr ? 0 : list->viewCount(); }

// Takes every member out of the list (without deleting it) and hands them
// on in order.
template <class PUT> void moveMembers(SHAPE_LIST *from, PUT put)
{
    // The pointers must be taken before removeAll empties the list. If that walk fails, the list
    // is left as it was and still holds its members.
    std::vector<GEOM_COMP *> members = membersOf(from);
    if (errorPending() || from == nullptr)
        return;
    from->removeAll();
    for (GEOM_COMP *member : members) {
        if (errorPending()) {
            // What could not be handed on is no one's: delete it.
            NESTED_LEVEL cleanup;
            delete member;
            continue;
        }
        // From here the member belongs to put. An error raised inside it makes the following turns
        // delete the members that are left.
        put(member);
    }
}

FLOAT_POINT centreOf(const FLOAT_BBOX &b) { return FLOAT_POINT((b.left + b.right) / 2, (b.top + b.bottom) / 2); }
// An empty box counts as 0 wide rather than as the negative difference of its edges; rebuildCache
// relies on this to skip scaling by such a width.
float widthOfBox(const FLOAT_BBOX &b) { return b.isEmpty() ? 0.0f : b.right - b.left; }
float heightOfBox(const FLOAT_BBOX &b) { return b.isEmpty() ? 0.0f : b.bottom - b.top; }

// The part of a window a glyph can cover: its box, a pixel wider on each
// side for the edge smoothing; empty when they do not meet.
BBOX glyphWindow(GEOM_COMP *glyph, const BBOX &window)
{
    FLOAT_BBOX f;
    glyph->viewBBox(f);
    // Bounds are inclusive, so right and bottom one below left and top make an empty box.
    if (f.isEmpty() || window.isEmpty())
        return BBOX(0, 0, -1, -1);
    // The extra pixel is added in 64 bits and the result then cut to the window. A glyph from 10.3
    // to 20.2 in a window from 0 to 100 gives 9 to 22: floor 10 less 1, ceiling 21 plus 1.
    const BBOX sub(int32_t(std::max<int64_t>(window.top, int64_t(std::floor(f.top)) - 1)),
                   int32_t(std::max<int64_t>(window.left, int64_t(std::floor(f.left)) - 1)),
                   int32_t(std::min<int64_t>(window.right, int64_t(std::ceil(f.right)) + 1)),
                   int32_t(std::min<int64_t>(window.bottom, int64_t(std::ceil(f.bottom)) + 1)));
    return sub.isEmpty() ? BBOX(0, 0, -1, -1) : sub;
}

FLOAT_POINT floatOf(const LONG_POINT &p) { return FLOAT_POINT(float(p.x), float(p.y)); }

// The places of glyphs [first, last] (last -1: to the end) after the
// glyphs took the affine map m (x' = m0 x + m1 y + m2, y' = m3 x + m4 y +
// m5), as the glyph kinds build it for their steps.
void followAffine(std::vector<GLYPH_PLACE> &places, int32_t first, int32_t last, const float m[9])
{
    // Must come before the next line, where size() - 1 of an empty vector would wrap to a huge
    // index.
    if (places.empty())
        return;
    const size_t end = last < 0 ? places.size() - 1 : std::min(size_t(last), places.size() - 1);
    for (size_t i = size_t(std::max(first, 0)); i <= end; ++i) {
        GLYPH_PLACE &p = places[i];
        // The old values are copied first, because each new entry is made from two or three old
        // ones.
        const float a = p.m[0], b = p.m[1], c = p.m[2], d = p.m[3], x = p.tx, y = p.ty;
        // The map is applied after the place's own matrix, with m read row by row. A place with
        // m[0] = 2 and tx = 5, under a map that doubles x (m0 = 2, m2 = 0), becomes m[0] = 4 and
        // tx = 10; under a shift by 3 it keeps m[0] = 2 and gets tx = 8.
        p.m[0] = m[0] * a + m[1] * c;
        p.m[1] = m[0] * b + m[1] * d;
        p.m[2] = m[3] * a + m[4] * c;
        p.m[3] = m[3] * b + m[4] * d;
        p.tx = m[0] * x + m[1] * y + m[2];
        p.ty = m[3] * x + m[4] * y + m[5];
    }
}

// The places of a list's glyphs after each was mapped by its own 3 x 3
// transform (a copy of transforms maps the glyphs by them): followed where
// the transform is affine, all dropped where one is not.
void followOwnTransforms(SHAPE_LIST *glyphs, std::vector<GLYPH_PLACE> &places, int32_t first, int32_t last)
{
    if (places.empty() || glyphs == nullptr)
        return;
    std::vector<GEOM_COMP *> members = membersOf(glyphs);
    // Places and glyphs are paired by index alone. With differing counts there is no telling which
    // place belongs to which glyph, so all are dropped.
    if (members.size() != places.size()) {
        places.clear();
        return;
    }
    const size_t end = last < 0 ? places.size() - 1 : std::min(size_t(last), places.size() - 1);
    for (size_t i = size_t(std::max(first, 0)); i <= end; ++i) {
        float *m = nullptr;
        members[i]->viewTransform(&m);
        // A place holds a 2 x 2 matrix and a translation, so the bottom row must be exactly 0 0 1.
        // All places go when one fails the test, since they must cover the whole cache or nothing.
        if (m == nullptr || m[6] != 0.0f || m[7] != 0.0f || m[8] != 1.0f) {
            places.clear();
            return;
        }
        // The range is a single glyph here, as each glyph follows its own matrix.
        followAffine(places, int32_t(i), int32_t(i), m);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

POLY_GC::POLY_GC(const TY_TEXT *text) : GEOM_COMP(newArgs())
{
    CALL_GUARD guard;
    typeCode = SHAPE_CODE_POLY_GC;
    if (errorPending())
        return;
    initLists();
    // Set before any early return, so that the object is a valid shape without a text if the rest
    // is not reached.
    setRef(3, nullptr);
    if (errorPending() || text == nullptr)
        return;
    const char *chars = nullptr;
    const TY_FONT *font = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean vertical = FALSE;
    // The shape gets a text of its own, built from the values of the given one, which stays with
    // the caller.
    text->viewParams(&chars, &font, &angle, &alignment, &letter, &line, &vertical);
    TY_TEXT *own = new (std::nothrow) TY_TEXT(chars, font, text->viewStartPoint(), angle, alignment, letter, line, vertical);
    if (own == nullptr) {
        reportOutOfMemory(W_POLY_GC_TEXT);
        return;
    }
    if (errorPending()) {
        // The clean-up level lets the delete run while the error stays pending for the caller.
        NESTED_LEVEL cleanup;
        delete own;
        return;
    }
    setRef(3, own);
}

POLY_GC::POLY_GC(const ImplConstr &args) : GEOM_COMP(args)
{
    CALL_GUARD guard;
    typeCode = SHAPE_CODE_POLY_GC;
    if (errorPending())
        return;
    // Tested before anything relies on the body or on refs 2 and 3; a shorter object is reported
    // as damaged and left without its lists.
    if (viewBodyBytes() < POLY_GC_BODY_BYTES || refCount < 3) {
        reportError(ERR_DAMAGED_OBJECT, "The stored text shape is damaged", W_POLY_GC_CONSTRUCT);
        return;
    }
    // With no file or no object id there is nothing to load, so the object starts as an empty
    // shape without a text.
    if (file == nullptr || objectId < 0) {
        initLists();
        setRef(3, nullptr);
        return;
    }
    upgradeLevel(POLY_GC_TYPE, POLY_GC_BODY_BYTES, 3);
    // viewStoredList and viewText cast the refs without a check, so their kinds have to be proved
    // here once.
    checkLoaded();
}

// Returns null with the error reported when the list cannot be made, so callers test
// errorPending() rather than the pointer.
SHAPE_LIST *POLY_GC::newList()
{
    SHAPE_LIST *list = new (std::nothrow) SHAPE_LIST(SHAPE_LIST::newArgs());
    if (list == nullptr) {
        reportOutOfMemory(W_POLY_GC_CONSTRUCT);
        return nullptr;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete list;
        return nullptr;
    }
    return list;
}

// The stored list is a ref of the object, while the cache is a plain member that checkLoaded
// creates anew and the destructor deletes even during an unload. A failed stored list leaves the
// cache alone.
void POLY_GC::initLists()
{
    setRef(2, newList());
    if (!errorPending())
        cache = newList();
}

void POLY_GC::checkLoaded()
{
    PERS_OBJECT *stored = viewRef(2);
    PERS_OBJECT *text = viewRef(3);
    // A ref that is not set passes this test; a missing list is replaced by an empty one further
    // down.
    if (isPersObjectRef(stored) && dynamic_cast<SHAPE_LIST *>(stored) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A text shape's glyph list is of another kind", W_POLY_GC_CONSTRUCT);
        return;
    }
    if (isPersObjectRef(text) && dynamic_cast<TY_TEXT *>(text) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A text shape's text is of another kind", W_POLY_GC_CONSTRUCT);
        return;
    }
    if (stored == nullptr) {
        setRef(2, newList());
        if (errorPending())
            return;
    }
    // The text counts only over placeholders: a list of outlines is the
    // shape itself.
    SHAPE_LIST *list = viewStoredList();
    std::vector<GEOM_COMP *> members = membersOf(list);
    if (errorPending())
        return;
    // The loops elsewhere call members without testing them for null, so a null entry has to be
    // caught here.
    for (GEOM_COMP *member : members) {
        if (member == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A text shape's glyph list holds an empty entry", W_POLY_GC_CONSTRUCT);
            return;
        }
    }
    // The first member decides for the whole list. An empty list counts as having no placeholders,
    // so it loses its text as well.
    if (members.empty() || members.front()->viewType() != SHAPE_CODE_POLYPOINT)
        setRef(3, nullptr);
    // Left empty on purpose: the first viewActiveList finds no glyphs in it and shapes the text
    // then.
    cache = newList();
}

POLY_GC::~POLY_GC()
{
    CALL_GUARD guard;
    // The layer holds a pointer to the highlight, so it must let go of it before the delete.
    if (highlight != nullptr) {
        if (rbandLayer != nullptr)
            rbandLayer->removeShape(highlight, 1);
        delete highlight;
        highlight = nullptr;
    }
    if (cache != nullptr) {
        cache->deleteAll();
        delete cache;
        cache = nullptr;
    }
    // During an unload the list and the text behind the refs are left alone; the highlight and the
    // cache are not refs and are already gone by now.
    if (isUnloading() || refCount < 3)
        return;
    SHAPE_LIST *stored = viewStoredList();
    if (stored != nullptr) {
        stored->deleteAll();
        // The ref is cleared before the delete, so the shape does not refer to a deleted list in
        // between.
        setRef(2, nullptr);
        delete stored;
    }
    PERS_OBJECT *text = viewRef(3);
    // The text may have been deleted before its shape, hence the question whether it is still
    // live.
    if (isPersObjectRef(text) && PERS_OBJECT::isLive(text)) {
        setRef(3, nullptr);
        delete text;
    }
}

// ---------------------------------------------------------------------------
// Lists and text

SHAPE_LIST *POLY_GC::viewStoredList() const
{
    // The plain cast rests on the check in checkLoaded, or on initLists having made the list.
    // Fewer than two refs give null.
    PERS_OBJECT *list = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(list) ? static_cast<SHAPE_LIST *>(list) : nullptr;
}

TY_TEXT *POLY_GC::viewText() const
{
    PERS_OBJECT *text = refCount >= 3 ? viewRef(3) : nullptr;
    return isPersObjectRef(text) ? static_cast<TY_TEXT *>(text) : nullptr;
}

const char *POLY_GC::viewTextString() const
{
    TY_TEXT *text = viewText();
    return text != nullptr ? text->viewString() : nullptr;
}

void POLY_GC::viewTextParams(const char **text, const TY_FONT **font, int32_t *angle, int32_t *alignment,
                             int32_t *letter_spacing, int32_t *line_spacing, Boolean *vertical) const
{
    // Without a text the outputs stay untouched, so callers must give them values beforehand.
    TY_TEXT *own = viewText();
    if (own != nullptr)
        own->viewParams(text, font, angle, alignment, letter_spacing, line_spacing, vertical);
}

// Picks the list whose members have the real outlines. Reading through it can build pending glyphs
// or shape the whole text, so even a plain query may change the cache, raise an error or, through
// a rebuild, reset the glyph range.
SHAPE_LIST *POLY_GC::viewActiveList()
{
    SHAPE_LIST *stored = viewStoredList();
    if (viewText() == nullptr || cache == nullptr)
        return stored;
    // Pending glyphs come first: they fill the cache, and shaping the text again would replace
    // them.
    if (glyphsPending)
        buildPendingGlyphs();
    if (countOf(cache) == 0)
        rebuildCache();
    // When nothing could be built, for example because no shaper is set, callers get the
    // placeholders instead.
    return countOf(cache) > 0 ? cache : stored;
}

int32_t POLY_GC::viewGlyphCount() { return countOf(viewActiveList()); }

// Shapes the text into a temporary shape, gives the new glyphs the transforms of the placeholders,
// fits them into the box this shape has stored and then moves them into the cache. A missing
// shaper or text returns without an error.
void POLY_GC::rebuildCache()
{
    CALL_GUARD guard;
    TEXT_SHAPER *shaper = currentTextShaper();
    TY_TEXT *text = viewText();
    if (errorPending() || shaper == nullptr || text == nullptr)
        return;
    GEOM_COMP *made = nullptr;
    shaper->createTextShape(text, &made, nullptr);
    POLY_GC *temp = dynamic_cast<POLY_GC *>(made);
    // A result of another kind leaves temp null, so the delete goes through made.
    if (errorPending() || temp == nullptr) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    SHAPE_LIST *glyphs = temp->viewActiveList();
    SHAPE_LIST *stored = viewStoredList();
    // The made glyphs' places follow them through the fit below.
    std::vector<GLYPH_PLACE> made_places = temp->places;
    if (glyphs != nullptr && countOf(stored) > 0) {
        // The placeholders remember what was done to each glyph. Copying their transforms repeats
        // it on the fresh outlines, and the places then follow the same matrices.
        glyphs->copyTransforms(stored);
        followOwnTransforms(glyphs, made_places, 0, -1);
    }
    if (!errorPending())
        temp->copyAttributes(this);
    FLOAT_BBOX own;
    // The base version is called because the one of this class answers an empty box by asking for
    // the active list, which would lead back into this method.
    GEOM_COMP::viewBBox(own);
    if (!errorPending() && glyphs != nullptr && !own.isEmpty()) {
        FLOAT_BBOX made_box;
        glyphs->viewBoundingBox(&made_box);
        const FLOAT_POINT c_own = centreOf(own), c_made = centreOf(made_box);
        const float dx = c_own.x - c_made.x, dy = c_own.y - c_made.y;
        // Shifts of up to 0.001 are ignored. A box centred at 50 against glyphs centred at 47
        // moves them by 3.
        if (std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f) {
            glyphs->moveBy(dx, dy);
            for (GLYPH_PLACE &place : made_places) {
                place.tx += dx;
                place.ty += dy;
            }
            // The placeholders get the same shift, to stay in step with the outlines.
            if (!errorPending() && stored != nullptr && stored != glyphs)
                stored->moveBy(dx, dy);
        }
        // A glyph set that is a line or a point has no size to fit.
        const float made_w = widthOfBox(made_box), made_h = heightOfBox(made_box);
        // The sizes come from the box before the shift, which does not alter them. An own box 30
        // wide around glyphs 20 wide gives a factor of 1.5.
        const float sx = made_w > 0.0f ? widthOfBox(own) / made_w : 1.0f;
        const float sy = made_h > 0.0f ? heightOfBox(own) / made_h : 1.0f;
        if (!errorPending() && (sx != 1.0f || sy != 1.0f)) {
            // After the shift both centres agree, so scaling about the centre of the own box makes
            // the glyphs fill it.
            glyphs->scale(sx, sy, c_own);
            for (GLYPH_PLACE &place : made_places) {
                // The first row of the matrix gives x and the second y, hence sx on entries 0 and
                // 1 and sy on 2 and 3. The translation is scaled about the centre: centre 10, tx
                // 14 and factor 1.5 give 16.
                place.m[0] *= sx;
                place.m[1] *= sx;
                place.m[2] *= sy;
                place.m[3] *= sy;
                place.tx = c_own.x + (place.tx - c_own.x) * sx;
                place.ty = c_own.y + (place.ty - c_own.y) * sy;
            }
        }
    }
    if (!errorPending() && glyphs != nullptr) {
        // This also empties places and drops the glyph range, so the new places are kept in a
        // local until the glyphs have moved in.
        _clearGCCache();
        moveMembers(glyphs, [&](GEOM_COMP *glyph) { cache->addAtEnd(glyph); });
        // Places are taken over when there is exactly one for each glyph; otherwise they stay
        // empty and fills use the outlines.
        if (!errorPending() && made_places.size() == size_t(countOf(cache)))
            places = std::move(made_places);
    }
    NESTED_LEVEL cleanup;
    delete temp;
}

// A point placeholder with the attributes of `from` at the end of a stored
// list, standing for a glyph of the cache; null after a failure (reported,
// nothing added).
POLYPOINT *POLY_GC::addPlaceholder(SHAPE_LIST *stored, GEOM_COMP *from, const char *where)
{
    POLYPOINT *placeholder = new (std::nothrow) POLYPOINT(POLYPOINT::newArgs());
    if (placeholder == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    if (!errorPending())
        placeholder->copyAttributes(from);
    if (!errorPending())
        stored->addAtEnd(placeholder);
    // One exit for a failed construction, copy or link: the placeholder goes and the error stays.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete placeholder;
        return nullptr;
    }
    return placeholder;
}

// A default place still takes up an entry, so the count of places goes on matching the cache.
void POLY_GC::addGC(GEOM_COMP **shape) { addGC(shape, GLYPH_PLACE()); }

// Takes over the glyph by setting the caller's pointer to null; from then on a failure deletes it
// here. When the first test returns, the glyph still belongs to the caller.
void POLY_GC::addGC(GEOM_COMP **shape, const GLYPH_PLACE &place)
{
    CALL_GUARD guard;
    if (errorPending() || shape == nullptr || *shape == nullptr)
        return;
    GEOM_COMP *glyph = *shape;
    *shape = nullptr;
    // Pending glyphs stand earlier in the text, so they must enter the cache before this one.
    buildPendingGlyphs();
    setGCIdx(-1, -1);
    // An empty stored box is the sign for viewBBox to measure the glyphs again.
    storeBBox(FLOAT_BBOX());
    SHAPE_LIST *stored = viewStoredList();
    // With a text the outline goes to the cache and a placeholder to the stored list; without one
    // the outline itself is stored and the method ends after adding it.
    SHAPE_LIST *target = hasText() ? cache : stored;
    if (target == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete glyph;
        return;
    }
    // The places cover every glyph of the cache or none.
    const bool placed_all = places.size() == size_t(countOf(cache));
    glyph->copyAttributes(this);
    target->addAtEnd(glyph);
    if (errorPending() || target == stored)
        return;
    // An empty cache passes the test with 0 places for 0 glyphs, so the first glyph starts the
    // row. Once the counts differ, the places are dropped and stay away until the cache is
    // emptied.
    if (placed_all)
        places.push_back(place);
    else
        places.clear();
    POLYPOINT *placeholder = addPlaceholder(stored, this, "POLY_GC::addGC( GEOM_COMP ** )");
    if (placeholder == nullptr)
        return;
    // The placeholder takes over its glyph's transform (a point
    // placeholder has no geometry for it to move).
    float *matrix = nullptr;
    glyph->viewTransform(&matrix);
    // The reset comes first so that the multiplication leaves the glyph's matrix alone in the
    // placeholder.
    placeholder->resetTransform();
    if (matrix != nullptr)
        placeholder->multiplyTransform(matrix);
}

// Appends a glyph without building its outline: the place and a placeholder are enough until
// something needs the curve. Fills can work from the form's masks, so the outline may not be
// needed at all.
void POLY_GC::addGlyphForm(const GLYPH_PLACE &place)
{
    CALL_GUARD guard;
    if (errorPending() || place.form == nullptr)
        return;
    SHAPE_LIST *stored = viewStoredList();
    // Waiting is possible while the cache is empty and the places noted so far are all pending.
    // Otherwise built and pending glyphs would mix and their indexes would no longer pair.
    if (!hasText() || cache == nullptr || stored == nullptr || countOf(cache) > 0 ||
        (!glyphsPending && !places.empty())) {
        // Glyphs already built: this one is built now as well.
        const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        GEOM_COMP *glyph = place.form->build(identity, FLOAT_POINT(place.tx, place.ty));
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete glyph;
            return;
        }
        addGC(&glyph, place);
        return;
    }
    setGCIdx(-1, -1);
    storeBBox(FLOAT_BBOX());
    POLYPOINT *placeholder = addPlaceholder(stored, this, "POLY_GC::addGlyphForm( const GLYPH_PLACE & )");
    if (placeholder == nullptr)
        return;
    // A glyph built at its pen carries no transform yet.
    placeholder->resetTransform();
    // Place and placeholder are added together, so both rows keep the same order and length.
    places.push_back(place);
    glyphsPending = true;
}

// The glyphs appended by form, built as addGC would have taken them: the
// shape's attributes copied, and the window a fill prepared meanwhile.
void POLY_GC::buildPendingGlyphs()
{
    if (!glyphsPending)
        return;
    CALL_GUARD guard;
    // Cleared before the work starts, so that a call coming back through viewActiveList does not
    // begin it again.
    glyphsPending = false;
    const bool window_set = pendingWindowSet;
    pendingWindowSet = false;
    std::vector<GLYPH_PLACE> pending;
    // The places are taken out for the duration. If a glyph fails they stay empty, and the glyphs
    // already built fill through their outlines.
    pending.swap(places);
    if (errorPending() || cache == nullptr)
        return;
    const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::vector<GLYPH_PLACE> built;
    built.reserve(pending.size());
    for (const GLYPH_PLACE &place : pending) {
        GEOM_COMP *glyph = place.form->build(identity, FLOAT_POINT(place.tx, place.ty));
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete glyph;
            break;
        }
        // A form without an outline gives no glyph; its place is left out as well, which keeps the
        // two rows paired.
        if (glyph == nullptr)
            continue;
        glyph->copyAttributes(this);
        if (window_set) {
            // Makes up for setInteriorBBox, which noted the window without reaching glyphs that
            // did not exist yet. If the shape's own window is idle by now, the glyph is set idle
            // too.
            glyph->setInteriorBBox(glyphWindow(glyph, viewWindow(INTERIOR_WINDOW)));
            if (isWindowIdle(INTERIOR_WINDOW))
                glyph->endLoadInterior();
        }
        cache->addAtEnd(glyph);
        if (errorPending())
            break;
        built.push_back(place);
    }
    // Restored when every built glyph has its place, which is what loadPlacedGlyphs counts on.
    if (!errorPending() && built.size() == size_t(countOf(cache)))
        places.swap(built);
}

// For changes that a 2 x 2 matrix and a translation cannot follow. Fills then go through the
// outlines, which is slower but needs no places.
void POLY_GC::dropPlaces() { places.clear(); }

void POLY_GC::followPlaces(int32_t first, int32_t last, const float m[9])
{
    // Glyphs that keep their knots do not move.
    if (!keepKnots)
        followAffine(places, first, last, m);
}

// Clears the ref without deleting the text, so the caller becomes its owner.
TY_TEXT *POLY_GC::takeText()
{
    TY_TEXT *text = viewText();
    setRef(3, nullptr);
    return text;
}

// With a text given, the shape takes it over and shapes it at the next use. With none, the cached
// outlines become the stored list and the text is deleted, so the shape is turned into plain
// outlines.
void POLY_GC::setText(TY_TEXT **text_ptr)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    TY_TEXT *given = text_ptr != nullptr ? *text_ptr : nullptr;
    if (text_ptr != nullptr)
        *text_ptr = nullptr;
    if (given != nullptr) {
        TY_TEXT *own = viewText();
        // The existing text object stays and receives the new contents, so pointers to it remain
        // good; the given one is then no longer needed.
        if (own != nullptr && own != given) {
            given->copyTo(own);
            NESTED_LEVEL cleanup;
            delete given;
        } else {
            setRef(3, given);
        }
        if (errorPending())
            return;
        _clearGCCache();
        SHAPE_LIST *stored = viewStoredList();
        std::vector<GEOM_COMP *> members = membersOf(stored);
        // A shape that held outlines until now keeps showing them: they are copied to the cache,
        // which viewActiveList would otherwise fill by shaping the text.
        if (!members.empty() && members.front()->viewType() != SHAPE_CODE_POLYPOINT)
            stored->copyInto(cache, this);
        return;
    }
    // The outlines are about to become the shape itself, so waiting glyphs have to be built now.
    buildPendingGlyphs();
    // With no outlines at hand the text stays, since dropping it would leave nothing to draw.
    if (countOf(cache) == 0)
        return;
    _clearStoredGCs();
    SHAPE_LIST *stored = viewStoredList();
    moveMembers(cache, [&](GEOM_COMP *glyph) { stored->addAtEnd(glyph); });
    if (errorPending())
        return;
    _clearGCCache();
    // Removed last, so that a failure while moving the outlines still leaves the text in place.
    TY_TEXT *old = takeText();
    delete old;
}

void POLY_GC::_clearGCCache()
{
    setGCIdx(-1, -1);
    dropLoopCache();
    // This set holds pointers to glyphs about to be deleted. A later glyph at the same address
    // would otherwise count as prepared and its pass would not be opened.
    preparedGlyphs.clear();
    places.clear();
    glyphsPending = false;
    pendingWindowSet = false;
    if (cache != nullptr)
        cache->deleteAll();
    // setGCIdx returns at once while an error is pending, so the range is also reset directly
    // here.
    rangeStart = 0;
    rangeEnd = -1;
}

void POLY_GC::_clearStoredGCs()
{
    // Without a text the prepared glyphs are those of the stored list, so their pointers must go
    // before the glyphs do.
    preparedGlyphs.clear();
    if (SHAPE_LIST *stored = viewStoredList())
        stored->deleteAll();
}

void POLY_GC::_clearGCs()
{
    _clearStoredGCs();
    _clearGCCache();
}

Boolean POLY_GC::changeTYTextParams(const TY_TEXT *text)
{
    const char *chars = nullptr;
    const TY_FONT *font = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean vertical = FALSE;
    text->viewParams(&chars, &font, &angle, &alignment, &letter, &line, &vertical);
    const TY_FONT copy = *font;
    FLOAT_BBOX before, after;
    // The last argument forces the change, so the glyphs are remade even when no value differs;
    // the size is not kept.
    return changeTYTextParams(&copy, angle, alignment, letter, line, vertical, chars, &before, &after, FALSE, TRUE);
}

// Has the shaper make the new text in a temporary shape, carries the placeholders' transforms over
// by index and refills this shape through addGC. Returns TRUE when the glyphs were replaced and
// FALSE when nothing differed or something failed.
Boolean POLY_GC::changeTYTextParams(const TY_FONT *font, int32_t angle, int32_t alignment, int32_t letter_spacing,
                                    int32_t line_spacing, Boolean vertical, const char *text, FLOAT_BBOX *old_box,
                                    FLOAT_BBOX *new_box, Boolean keep_size, Boolean force)
{
    CALL_GUARD guard;
    if (errorPending())
        return FALSE;
    FLOAT_BBOX box;
    viewBBox(box);
    // Both outputs start with the present box, so a return without a change reports the same box
    // twice.
    if (old_box != nullptr) *old_box = box;
    if (new_box != nullptr) *new_box = box;
    TY_TEXT *current = viewText();
    if (!force && current != nullptr) {
        const char *cur_chars = nullptr;
        const TY_FONT *cur_font = nullptr;
        int32_t a = 0, al = 0, ls = 0, lsp = 0;
        Boolean v = FALSE;
        current->viewParams(&cur_chars, &cur_font, &a, &al, &ls, &lsp, &v);
        // A null text compares as an empty one, and the vertical flags compare by truth, so 1 and
        // 2 count as equal.
        if (std::strcmp(cur_chars, text != nullptr ? text : "") == 0 && *cur_font == *font && a == angle &&
            al == alignment && ls == letter_spacing && lsp == line_spacing && (v != 0) == (vertical != 0))
            return FALSE;
    }
    setGCIdx(-1, -1);
    const LONG_POINT origin = current != nullptr ? current->viewStartPoint() : LONG_POINT();
    TY_FONT use = *font;
    // Keeping the size also keeps alignment, spacing and direction of the present text; the
    // characters, the angle and the rest of the font come from the arguments.
    if (keep_size && current != nullptr) {
        use.size = current->viewFont()->size;
        alignment = current->viewAlignment();
        letter_spacing = current->viewLetterSpacing();
        line_spacing = current->viewLineSpacing();
        vertical = current->isVertical();
    }
    Boolean changed = FALSE;
    TY_TEXT *temp_text =
        new (std::nothrow) TY_TEXT(text, &use, origin, angle, alignment, letter_spacing, line_spacing, vertical);
    if (temp_text == nullptr) {
        reportOutOfMemory(W_POLY_GC_CHANGE);
        return FALSE;
    }
    TEXT_SHAPER *shaper = currentTextShaper();
    GEOM_COMP *made = nullptr;
    if (!errorPending() && shaper != nullptr)
        shaper->createTextShape(temp_text, &made, keep_size ? current : nullptr);
    POLY_GC *temp = dynamic_cast<POLY_GC *>(made);
    if (!errorPending() && temp != nullptr) {
        temp->copyAttributes(this);
        SHAPE_LIST *glyphs = temp->viewActiveList();
        SHAPE_LIST *stored = viewStoredList();
        if (!errorPending() && glyphs != nullptr && countOf(stored) > 0) {
            if (keep_size)
                glyphs->multiplyTransforms(stored);
            else
                glyphs->copyTransforms(stored);
            followOwnTransforms(glyphs, temp->places, 0, -1);
        }
        // Run at different moments for the two modes. Where the shape has no text, temp_text is
        // handed over and set to null, so the delete at the end does not touch it.
        auto takeNewText = [&]() {
            if (viewText() != nullptr)
                viewText()->setParams(&use, angle, alignment, letter_spacing, line_spacing, vertical, text);
            else {
                TY_TEXT *fresh = temp_text;
                temp_text = nullptr;
                setRef(3, fresh);
            }
        };
        // The text must be in place before the glyphs are added, because addGC asks whether there
        // is one to choose between cache and stored list.
        if (!keep_size)
            takeNewText();
        if (!errorPending())
            _clearGCs();
        // Copied before the glyphs leave the temporary shape, and used when there is one place for
        // each glyph.
        const std::vector<GLYPH_PLACE> made_places =
            temp->places.size() == size_t(countOf(glyphs)) ? temp->places : std::vector<GLYPH_PLACE>();
        size_t made_index = 0;
        // addGC also adds a placeholder for each glyph, which refills the stored list emptied by
        // _clearGCs.
        moveMembers(glyphs, [&](GEOM_COMP *glyph) {
            const size_t k = made_index++;
            addGC(&glyph, k < made_places.size() ? made_places[k] : GLYPH_PLACE());
        });
        if (!errorPending() && keep_size) {
            takeNewText();
            // With the old box stored and the cache empty, viewActiveList shapes the new text
            // again and rebuildCache fits it into that box. This is how the size is kept.
            storeBBox(box);
            _clearGCCache();
            viewActiveList();
        } else if (!errorPending()) {
            _updateGCBBox();
        }
        if (!errorPending()) {
            changed = TRUE;
            if (new_box != nullptr)
                viewBBox(*new_box);
        }
    }
    {
        NESTED_LEVEL cleanup;
        // Deletes made rather than temp, which covers a result of another kind too.
        delete made;
    }
    const int32_t count = countOf(cache);
    // Leaves the whole text as the glyph range: five glyphs give 0 to 4.
    if (!errorPending() && count > 0)
        setGCIdx(0, int16_t(count - 1));
    NESTED_LEVEL cleanup;
    delete temp_text;
    return changed;
}

// ---------------------------------------------------------------------------
// The glyph range

void POLY_GC::setGCIdx(int16_t start_gc_idx, int16_t end_gc_idx)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // Two non-negative indexes ask for a range; any other pair clears it. The cleared state is
    // start 0 and end -1, so the end alone tells whether a range is set.
    const bool asked = start_gc_idx >= 0 && end_gc_idx >= 0;
    const bool has_range = rangeStart >= 0 && rangeEnd >= 0;
    if (!asked && !has_range && highlight == nullptr)
        return;
    // The highlight is made from copies of the cached glyphs, so their outlines must exist.
    if (asked)
        buildPendingGlyphs();
    // The band lists other loops with a range shown.
    dropLoopCache();
    componentCount = int16_t(countOf(cache));
    SHAPE_BAND_LAYER *layer = rbandLayer;
    if (highlight != nullptr) {
        if (layer != nullptr)
            layer->removeShape(highlight, 1);
        delete highlight;
        highlight = nullptr;
    }
    if (!asked) {
        if (layer != nullptr)
            setSolidBand(TRUE);
        rangeStart = 0;
        rangeEnd = -1;
        return;
    }
    // The range is the shape's own state; the layer only shows it.
    if (layer != nullptr)
        setSolidBand(TRUE);
    rangeStart = start_gc_idx;
    rangeEnd = end_gc_idx;
    if (layer == nullptr)
        return;
    // The text's own band turns dashed while a range is shown, and loadLoopList then leaves out
    // the glyphs of the range.
    setDashedBand(TRUE);
    // Made without a text, so addGC puts the copies straight into its stored list.
    POLY_GC *shown = new (std::nothrow) POLY_GC(static_cast<const TY_TEXT *>(nullptr));
    if (shown == nullptr) {
        reportOutOfMemory(W_POLY_GC_RANGE);
        return;
    }
    int32_t index = 0;
    for (GEOM_COMP *glyph : membersOf(cache)) {
        if (errorPending())
            break;
        // Both ends belong to the range. Indexes beyond the last glyph simply match nothing.
        if (index >= start_gc_idx && index <= end_gc_idx) {
            GEOM_COMP *copy = nullptr;
            glyph->duplicate(&copy);
            shown->addGC(&copy);
        }
        ++index;
    }
    // The range itself stays set after a failure; it is merely not shown.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shown;
        return;
    }
    // The highlight belongs to this shape: the next setGCIdx or the destructor takes it off the
    // layer and deletes it.
    highlight = shown;
    layer->addShape(highlight, 1);
}

void POLY_GC::viewGCIdx(int16_t &start_gc_idx, int16_t &end_gc_idx)
{
    start_gc_idx = rangeStart;
    end_gc_idx = rangeEnd;
}

void POLY_GC::viewGCBBox(FLOAT_BBOX &box)
{
    // Without a range the box of the whole text is the answer.
    if (rangeEnd < 0) {
        viewBBox(box);
        return;
    }
    SHAPE_LIST *list = viewActiveList();
    box = FLOAT_BBOX();
    if (list != nullptr && !errorPending())
        list->viewBoundingBox(&box, rangeStart, rangeEnd);
}

void POLY_GC::viewGCBBox(BBOX &box)
{
    if (rangeEnd < 0) {
        viewBBox(box);
        return;
    }
    SHAPE_LIST *list = viewActiveList();
    box = BBOX(0, 0, -1, -1);
    if (list != nullptr && !errorPending())
        list->viewBoundingBox(&box, rangeStart, rangeEnd);
}

void POLY_GC::setGCFrequency(int32_t interval)
{
    SHAPE_LIST *active = viewActiveList();
    int32_t first = 0, last = -1;
    workRange(active, first, last);
    if (active != nullptr)
        active->setFrequency(float(interval), first, last);
    // The placeholders get the same value over the same indexes, to match the glyphs they stand
    // for.
    SHAPE_LIST *stored = viewStoredList();
    if (!errorPending() && stored != nullptr && stored != active)
        stored->setFrequency(float(interval), first, last);
}

int16_t POLY_GC::viewPickAnchor() { return pickAnchor; }
void POLY_GC::resetPickAnchor() { pickAnchor = -1; }

// Mode 0 picks the glyph under the point, mode 1 extends from the last single pick to it, and any
// other mode clears range and anchor.
void POLY_GC::selectGCAt(const FLOAT_POINT &point, int16_t mode)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (mode != 0 && mode != 1) {
        setGCIdx(-1, -1);
        pickAnchor = -1;
        return;
    }
    int32_t candidate = -1;
    double best = 0.0;
    int32_t index = 0;
    for (GEOM_COMP *glyph : membersOf(viewActiveList())) {
        current = glyph;
        FLOAT_BBOX b;
        glyph->viewBBox(b);
        // Right and bottom edges do not belong to the box: where one glyph ends at x = 10 and the
        // next begins there, a point at 10 picks the next one.
        if (b.left <= point.x && point.x < b.right && b.top <= point.y && point.y < b.bottom) {
            FLOAT_POINT mean;
            glyph->viewCentroid(mean);
            const double d = std::hypot(double(point.x) - mean.x, double(point.y) - mean.y);
            // Where boxes overlap, the glyph with the nearest centroid wins; at equal distance the
            // later one does, being drawn from the same walk in text order.
            if (candidate < 0 || d <= best) {
                candidate = index;
                best = d;
            }
        }
        ++index;
    }
    // A point that hits no glyph leaves range and anchor as they are.
    if (errorPending() || candidate < 0)
        return;
    // Without an anchor there is nothing to extend from, so the pick counts as a single one.
    if (pickAnchor < 0)
        mode = 0;
    const int16_t c = int16_t(candidate);
    if (mode == 0) {
        setGCIdx(c, c);
        pickAnchor = c;
        return;
    }
    const int16_t a = pickAnchor;
    // The anchor stays put while the range swings around it: anchor 6 and a pick at 2 give 2 to 6,
    // and a next pick at 9 gives 6 to 9.
    const int16_t lo = a < c ? a : c, hi = a < c ? c : a;
    // An unchanged range returns here, which saves copying its glyphs into a new highlight.
    if (rangeStart == lo && rangeEnd == hi)
        return;
    setGCIdx(lo, hi);
}

// ---------------------------------------------------------------------------
// Boxes and attributes

void POLY_GC::_updateGCBBox()
{
    SHAPE_LIST *list = viewActiveList();
    FLOAT_BBOX box;
    if (list != nullptr && !errorPending())
        list->viewBoundingBox(&box);
    storeBBox(box);
}

void POLY_GC::viewBBox(FLOAT_BBOX &box)
{
    GEOM_COMP::viewBBox(box);
    // An empty box means it has not been measured since the last reset, so it is computed on
    // demand. This can build the glyphs.
    if (box.isEmpty()) {
        _updateGCBBox();
        GEOM_COMP::viewBBox(box);
    }
}

void POLY_GC::viewBBox(BBOX &box)
{
    FLOAT_BBOX f;
    viewBBox(f);
    box = BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

Boolean POLY_GC::isClosed()
{
    SHAPE_LIST *list = viewActiveList();
    return list != nullptr ? list->allMembers() : TRUE;
}

// Counts the stored members. With a text that is one placeholder per glyph, so the number is known
// without building outlines.
int32_t POLY_GC::viewNumPoints() { return countOf(viewStoredList()); }

void POLY_GC::setKeepKnots(Boolean keep)
{
    GEOM_COMP::setKeepKnots(keep);
    SHAPE_LIST *active = viewActiveList();
    for (GEOM_COMP *glyph : membersOf(active))
        glyph->setKeepKnots(keep);
    SHAPE_LIST *stored = viewStoredList();
    // Without a text both pointers name the same list, which must not be treated twice.
    if (stored != active)
        for (GEOM_COMP *glyph : membersOf(stored))
            glyph->setKeepKnots(keep);
}

void POLY_GC::setAntiAlias(Boolean anti_alias)
{
    GEOM_COMP::setAntiAlias(anti_alias);
    if (SHAPE_LIST *stored = viewStoredList())
        stored->setAntiAlias(anti_alias);
    // The cache is addressed directly, so nothing is built for this. Pending glyphs take the
    // setting from the shape when they are built.
    if (cache != nullptr)
        cache->setAntiAlias(anti_alias);
}

void POLY_GC::setSubSampling(int16_t factor)
{
    SHAPE_LIST *active = viewActiveList();
    if (active != nullptr)
        active->setSubSampling(factor);
    SHAPE_LIST *stored = viewStoredList();
    if (!errorPending() && stored != nullptr && stored != active)
        stored->setSubSampling(factor);
}

void POLY_GC::copyAttributes(GEOM_COMP *src)
{
    GEOM_COMP::copyAttributes(src);
    for (GEOM_COMP *glyph : membersOf(viewStoredList()))
        glyph->copyAttributes(src);
    // Walks the cache as it stands rather than the active list, so copying attributes does not set
    // off a rebuild; rebuildCache calls this itself on its temporary shape.
    for (GEOM_COMP *glyph : membersOf(cache))
        glyph->copyAttributes(src);
    if (src->viewType() == SHAPE_CODE_POLY_GC) {
        POLY_GC *other = static_cast<POLY_GC *>(src);
        // The range is copied as plain values, so no highlight is made for it here.
        rangeStart = other->rangeStart;
        rangeEnd = other->rangeEnd;
    }
}

void POLY_GC::viewCentroid(FLOAT_POINT &centroid)
{
    SHAPE_LIST *list = viewActiveList();
    int32_t first = 0, last = -1;
    workRange(list, first, last);
    centroid = FLOAT_POINT();
    if (list != nullptr && !errorPending())
        list->viewCentroid(&centroid, first, last);
}

void POLY_GC::viewCentroid(LONG_POINT &centroid)
{
    FLOAT_POINT f;
    viewCentroid(f);
    centroid = LONG_POINT(truncToInt32(f.x), truncToInt32(f.y));
}

void POLY_GC::viewTransform(float **matrix_ptr)
{
    std::vector<GEOM_COMP *> glyphs = membersOf(viewActiveList());
    // The first glyph's matrix answers for the whole text. With no glyphs the caller's pointer is
    // left untouched.
    if (!glyphs.empty())
        glyphs.front()->viewTransform(matrix_ptr);
}

void POLY_GC::resetTransform()
{
    GEOM_COMP::resetTransform();
    // The constructor resets before the lists exist.
    if (refCount < 3 || cache == nullptr)
        return;
    SHAPE_LIST *active = viewActiveList();
    if (active != nullptr)
        active->resetTransform();
    SHAPE_LIST *stored = viewStoredList();
    if (stored != nullptr && stored != active)
        stored->resetTransform();
}

// ---------------------------------------------------------------------------
// Geometry

void POLY_GC::workRange(SHAPE_LIST *list, int32_t &first, int32_t &last)
{
    // Turns the range into the bounds the list calls expect, where a last of -1 means to the end.
    // A range of 2 to 4 is passed on as it is and sets componentCount to 5.
    if (rangeEnd == -1) {
        rangeStart = 0;
        first = 0;
        last = -1;
        componentCount = int16_t(countOf(list));
    } else {
        first = rangeStart;
        last = rangeEnd;
        componentCount = int16_t(rangeEnd + 1);
    }
}

// TRUE without a range, or when the range spans everything: 0 to 4 with five stored members. The
// transforms are recorded for the object in these cases alone.
Boolean POLY_GC::coversWholeText()
{
    return (rangeEnd == -1 || (rangeStart == 0 && rangeEnd + 1 == viewNumPoints())) ? TRUE : FALSE;
}

// Runs before and after a change, so that the layer sees the shape in both states. While a
// highlight is shown the layer is not told.
void POLY_GC::bandUpdate()
{
    if (rbandLayer != nullptr && highlight == nullptr)
        rbandLayer->updateShape(this, TRUE);
}

template <class STEP> Boolean POLY_GC::changeGeometry(STEP step)
{
    // Called without a way to follow the change, so the places are given up.
    return changeGeometry(step, [&](int32_t, int32_t) { dropPlaces(); });
}

// Runs the step on the active list and then on the stored list if that is another one. A FALSE
// result tells the caller to record nothing and to skip endChange.
template <class STEP, class FOLLOW> Boolean POLY_GC::changeGeometry(STEP step, FOLLOW follow)
{
    CALL_GUARD guard;
    if (errorPending())
        return FALSE;
    SHAPE_LIST *active = viewActiveList();
    if (errorPending() || active == nullptr)
        return FALSE;
    bandUpdate();
    int32_t first = 0, last = -1;
    workRange(active, first, last);
    step(active, first, last);
    // Places pair with the cache by index, so they follow when the cache was the list changed,
    // with the same bounds.
    if (active == cache && !places.empty())
        follow(first, last);
    SHAPE_LIST *stored = viewStoredList();
    // The placeholders take the same step, so their transforms are up to date when the cache is
    // next rebuilt from them.
    if (!errorPending() && stored != nullptr && stored != active)
        step(stored, first, last);
    if (errorPending()) {
        // After a failure midway some glyphs may have changed and others not, so the places cannot
        // be relied on.
        dropPlaces();
        return FALSE;
    }
    bandUpdate();
    return TRUE;
}

void POLY_GC::endChange()
{
    if (errorPending())
        return;
    dropLoopCache();
    _updateGCBBox();
    // Setting the same range again replaces the highlight, whose copies still show the glyphs as
    // they were before the change.
    setGCIdx(rangeStart, rangeEnd);
}

void POLY_GC::moveBy(const FLOAT_POINT &delta)
{
    // Rows of a 3 x 3 matrix, the translation in the third column, as followAffine reads it.
    const float m[9] = {1.0f, 0.0f, delta.x, 0.0f, 1.0f, delta.y, 0.0f, 0.0f, 1.0f};
    auto follow = [&](int32_t f, int32_t t) { followPlaces(f, t, m); };
    if (changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->moveBy(delta.x, delta.y, f, t); }, follow))
        endChange();
}

void POLY_GC::moveBy(int32_t delta_x, int32_t delta_y) { moveBy(FLOAT_POINT(float(delta_x), float(delta_y))); }

void POLY_GC::moveTo(const LONG_POINT &point)
{
    BBOX box;
    viewBBox(box);
    // Brings the top left corner of the box to the point: with the left edge at 10 and a target x
    // of 25 the text moves by 15.
    moveBy(FLOAT_POINT(float(point.x - box.left), float(point.y - box.top)));
}

void POLY_GC::moveTo(int32_t new_x, int32_t new_y) { moveTo(LONG_POINT(new_x, new_y)); }

void POLY_GC::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    // Asked before the change, because a rebuild of the cache inside it resets the range and would
    // make a part look like the whole.
    const Boolean whole = coversWholeText();
    // The translation keeps the anchor in place. Anchor 10 and factor 2 give an offset of -10, so
    // x = 10 stays at 10 and x = 15 goes to 20.
    const float m[9] = {x_factor, 0.0f, anchor.x - anchor.x * x_factor,
                        0.0f, y_factor, anchor.y - anchor.y * y_factor, 0.0f, 0.0f, 1.0f};
    if (!changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->scale(x_factor, y_factor, anchor, f, t); },
                        [&](int32_t f, int32_t t) { followPlaces(f, t, m); }))
        return;
    if (whole)
        recordScaleObj(x_factor, y_factor);
    endChange();
}

void POLY_GC::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    scale(x_factor, y_factor, floatOf(anchor));
}

void POLY_GC::scale(float x_factor, float y_factor)
{
    FLOAT_BBOX box;
    viewBBox(box);
    // Without an anchor the centre of the box is used; shear, rotate and flip do the same.
    scale(x_factor, y_factor, centreOf(box));
}

void POLY_GC::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    const Boolean whole = coversWholeText();
    // Moves x in proportion to the distance from the anchor in y, and the other way round. With
    // x_factor 0.5 and anchor y 10, a point at y = 14 moves 2 to the right.
    const float m[9] = {1.0f, x_factor, -x_factor * anchor.y, y_factor, 1.0f, -y_factor * anchor.x, 0.0f, 0.0f, 1.0f};
    if (!changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->shear(x_factor, y_factor, anchor, f, t); },
                        [&](int32_t f, int32_t t) { followPlaces(f, t, m); }))
        return;
    if (whole)
        recordShearObj(x_factor, y_factor);
    endChange();
}

void POLY_GC::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    shear(x_factor, y_factor, floatOf(anchor));
}

void POLY_GC::shear(float x_factor, float y_factor)
{
    FLOAT_BBOX box;
    viewBBox(box);
    shear(x_factor, y_factor, centreOf(box));
}

void POLY_GC::rotate(float angle, const FLOAT_POINT &anchor)
{
    const Boolean whole = coversWholeText();
    const float c = std::cos(angle), sn = std::sin(angle);
    // Turns about the anchor, with the angle in radians. About (0, 0) a quarter turn takes (1, 0)
    // to (0, 1).
    const float m[9] = {c, -sn, (1.0f - c) * anchor.x + sn * anchor.y,
                        sn, c, (1.0f - c) * anchor.y - sn * anchor.x, 0.0f, 0.0f, 1.0f};
    if (!changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->rotate(angle, anchor, f, t); },
                        [&](int32_t f, int32_t t) { followPlaces(f, t, m); }))
        return;
    if (whole)
        recordRotateObj(angle);
    endChange();
}

void POLY_GC::rotate(float angle, const LONG_POINT &anchor) { rotate(angle, floatOf(anchor)); }

void POLY_GC::rotate(float angle_in_radians)
{
    FLOAT_BBOX box;
    viewBBox(box);
    rotate(angle_in_radians, centreOf(box));
}

void POLY_GC::flip(float angle, const FLOAT_POINT &anchor)
{
    const Boolean whole = coversWholeText();
    // Mirrors in the line through the anchor at the given angle, which takes the sine and cosine
    // of twice that angle. At angle 0 x stays and y becomes 2 * anchor.y - y, so 13 goes to 7
    // about 10.
    const float c = float(std::cos(2.0 * double(angle))), sn = float(std::sin(2.0 * double(angle)));
    const float m[9] = {c, sn, anchor.x - (sn * anchor.y + c * anchor.x),
                        sn, -c, anchor.y - sn * anchor.x + c * anchor.y, 0.0f, 0.0f, 1.0f};
    if (!changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->flip(angle, anchor, f, t); },
                        [&](int32_t f, int32_t t) { followPlaces(f, t, m); }))
        return;
    if (whole)
        recordFlipObj(angle);
    endChange();
}

void POLY_GC::flip(float angle, const LONG_POINT &anchor) { flip(angle, floatOf(anchor)); }

void POLY_GC::flip(float flip_angle_in_radians)
{
    FLOAT_BBOX box;
    viewBBox(box);
    flip(flip_angle_in_radians, centreOf(box));
}

// Maps the box onto a four-sided figure with p0 at its top left, p1 top right, p2 bottom left and
// p3 bottom right. One pair of opposite sides must stay parallel to an axis, so one coordinate is
// mapped linearly and the other gets a product term.
void POLY_GC::bilinear(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    FLOAT_BBOX box;
    viewBBox(box);
    bandUpdate();
    // The coefficients are differences of large products, so they are formed in long double and
    // narrowed at the end.
    const long double L = box.left, R = box.right, T = box.top, B = box.bottom;
    const long double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    float c[6];
    Boolean flag = FALSE;
    // A box without width or height cannot be mapped: its coefficients
    // would divide by zero.
    const bool sized = !box.isEmpty() && R != L && B != T;
    if (sized && p0.x == p2.x && p1.x == p3.x && p2.y != p3.y) {
        // Left and right sides are vertical: x' = c0 x + c1 and y' = c4 xy + c2 y + c5 x + c3. A
        // box of 0 to 10 both ways, sent to (0,0), (20,0), (0,10), (20,30), gives c0 = 2, c2 = 1,
        // c4 = 0.2 and the rest 0; its corner (10, 10) lands on (20, 30).
        flag = TRUE;
        const long double D = (L - R) * (T - B);
        c[0] = float((x3 - x2) / (R - L));
        c[1] = float((x2 * R - x3 * L) / (R - L));
        c[2] = float((L * (y1 - y3) + R * (y2 - y0)) / D);
        c[3] = float((L * (y3 * T - y1 * B) + R * (y0 * B - y2 * T)) / D);
        c[4] = float((y3 + y0 - y1 - y2) / D);
        c[5] = float((T * (y2 - y3) + B * (y1 - y0)) / D);
    } else if (sized && p0.y == p1.y && p2.y == p3.y && p2.x != p0.x) {
        // Top and bottom are horizontal, so the roles change: y' = c0 y + c1 and x' = c4 xy + c2 x
        // + c5 y + c3.
        flag = FALSE;
        const long double D = (T - B) * (R - L);
        c[0] = float((y2 - y0) / (B - T));
        c[1] = float((y0 * B - y2 * T) / (B - T));
        c[2] = float((T * (x3 - x2) + B * (x0 - x1)) / D);
        c[3] = float((T * (x2 * R - x3 * L) + B * (x1 * L - x0 * R)) / D);
        c[4] = float((x2 + x1 - x3 - x0) / D);
        c[5] = float((R * (x0 - x2) + L * (x3 - x1)) / D);
    } else {
        if (SHAPE_HOST *host = currentShapeHost())
            host->showMessage(POLY_GC_BAD_TRANSFORM_MESSAGE, -1, 0);
        // The host has shown the message already, so the error carries no text and just stops the
        // operation.
        reportError(ERR_SILENT_ABORT, "", W_POLY_GC_BILINEAR);
        NESTED_LEVEL cleanup;
        // Completes the pair begun above. The clean-up level is needed because the error is
        // pending by now.
        bandUpdate();
        return;
    }
    SHAPE_LIST *active = viewActiveList();
    int32_t first = 0, last = -1;
    workRange(active, first, last);
    // A map with an xy term is not affine, so the places cannot follow it.
    dropPlaces();
    if (active != nullptr)
        active->bilinear(flag, c, first, last);
    SHAPE_LIST *stored = viewStoredList();
    if (!errorPending() && stored != nullptr && stored != active)
        stored->bilinear(flag, c, first, last);
    if (errorPending())
        return;
    bandUpdate();
    endChange();
}

void POLY_GC::perspective(const float m[9], const FLOAT_POINT *corners, const FLOAT_BBOX *ref_box)
{
    const Boolean whole = coversWholeText();
    // Recorded before the change, as viewBBox would afterwards give the mapped box instead of the
    // original one.
    if (whole && corners != nullptr) {
        FLOAT_BBOX box;
        if (ref_box != nullptr)
            box = *ref_box;
        else
            viewBBox(box);
        recordPerspectiveObj(corners, box);
    }
    // The first step maps the outlines; placeholders have no points to map
    // and take their glyphs' transforms instead.
    SHAPE_LIST *mapped = nullptr;
    if (changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) {
            if (mapped == nullptr) {
                // changeGeometry passes the active list first; remembering it tells the second
                // call, for the placeholders, where to copy from. Without a text there is no
                // second call.
                mapped = l;
                l->perspective(m, f, t);
            } else {
                l->copyTransforms(mapped, f, t);
            }
        }))
        endChange();
}

void POLY_GC::transform()
{
    // Each glyph is mapped by its own matrix, so the places follow one by one instead of sharing a
    // single map.
    if (changeGeometry([&](SHAPE_LIST *l, int32_t f, int32_t t) { l->transform(f, t); },
                       [&](int32_t f, int32_t t) { followOwnTransforms(cache, places, f, t); }))
        endChange();
}

void POLY_GC::_calPerspectiveBBox(const float m[9], FLOAT_BBOX &box)
{
    SHAPE_LIST *list = viewActiveList();
    int32_t first = 0, last = -1;
    workRange(list, first, last);
    box = FLOAT_BBOX();
    if (list != nullptr && !errorPending())
        list->_calPerspectiveBBox(m, &box, first, last);
}

// ---------------------------------------------------------------------------
// Passes

void POLY_GC::loadInterior(Otype type, char *buffer, const BBOX &box, const int &reduce_fact)
{
    CALL_GUARD guard;
    // Pending glyphs can be filled from their forms' masks. This test comes before viewActiveList,
    // which would build all their outlines.
    if (glyphsPending && interiorOpen && reduce_fact == 1 && !box.isEmpty() && buffer != nullptr) {
        loadPlacedGlyphs(type, buffer, box);
        return;
    }
    SHAPE_LIST *list = viewActiveList();
    if (errorPending() || list == nullptr)
        return;
    // These cases are left to the list, which fills all glyphs itself and so needs them all
    // prepared first.
    if (reduce_fact != 1 || box.isEmpty() || buffer == nullptr) {
        prepareAllGlyphs();
        if (!errorPending())
            list->loadInterior(type, buffer, box, reduce_fact);
        return;
    }
    // Places that no longer pair with the glyphs say nothing of them.
    if (!places.empty() && (list != cache || places.size() != size_t(countOf(cache))))
        dropPlaces();
    if (interiorOpen && !places.empty()) {
        loadPlacedGlyphs(type, buffer, box);
        return;
    }
    // The union of the glyphs' masks, each drawn over its own box only: a
    // page of text would otherwise clear and merge a page-sized mask per
    // glyph.
    const int64_t width = int64_t(box.right) - box.left + 1, height = int64_t(box.bottom) - box.top + 1;
    // One byte per pixel. Bounds are inclusive, so a box from 0 to 99 is 100 bytes wide.
    std::fill(buffer, buffer + width * height, char(0));
    std::vector<char> scratch;
    GLYPH_MASK_CACHE::KEY key;
    for (GEOM_COMP *glyph : membersOf(list)) {
        if (errorPending())
            return;
        const BBOX sub = glyphWindow(glyph, box);
        if (sub.isEmpty())
            continue;
        const char *mask = glyphCoverage(glyph, type, sub, scratch, key);
        if (errorPending() || mask == nullptr)
            return;
        const int64_t sw = int64_t(sub.right) - sub.left + 1, sh = int64_t(sub.bottom) - sub.top + 1;
        for (int64_t y = 0; y < sh; ++y) {
            // Finds the glyph's row in the larger buffer: with box.left 10 and sub.left 15 it
            // starts at column 5.
            char *row = buffer + (int64_t(sub.top) - box.top + y) * width + (int64_t(sub.left) - box.left);
            const char *from = mask + y * sw;
            for (int64_t x = 0; x < sw; ++x)
                row[x] = char(row[x] | from[x]);
        }
    }
}

// Gives the glyph's mask over sub, from the shared masks if it is kept there, else by filling the
// glyph. The result points into scratch, so it holds until scratch is used again; null means an
// error is pending.
const char *POLY_GC::glyphCoverage(GEOM_COMP *glyph, Otype type, const BBOX &sub, std::vector<char> &scratch,
                                   GLYPH_MASK_CACHE::KEY &key)
{
    static const char where[] = "POLY_GC::loadInterior( Otype, char *, const BBOX&, const int& )";
    GLYPH_MASK_CACHE &masks = sharedGlyphMasks();
    // Kept between calls, as the key is: the outline the key was made from,
    // which a glyph not found opens its pass with instead of flattening it
    // again.
    thread_local std::vector<FLOAT_POINT> flattened;
    // Outside a pass a glyph fills as it stands (a curve: nothing), so
    // nothing is kept or reused.
    try {
        flattened.clear();
        const bool keyed = interiorOpen && GLYPH_MASK_CACHE::keyOf(glyph, sub, key, flattened);
        // A mask found here spares the glyph its whole pass, which is why glyphs are not prepared
        // beforehand.
        if (keyed && masks.find(key, scratch))
            return scratch.data();
        const int64_t sw = int64_t(sub.right) - sub.left + 1, sh = int64_t(sub.bottom) - sub.top + 1;
        scratch.assign(size_t(sw * sh), 0);
        // keyOf leaves the outline here when it had to flatten it; an empty vector means the glyph
        // has to do that itself.
        if (flattened.empty())
            prepareGlyph(glyph);
        else
            prepareGlyph(glyph, flattened, key.loopSizes);
        if (errorPending())
            return nullptr;
        glyph->loadInterior(type, scratch.data(), sub, 1);
        if (errorPending())
            return nullptr;
        // Stored after the fill has succeeded, so a failed mask is not kept.
        if (keyed)
            masks.store(key, scratch);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return nullptr;
    }
    return scratch.data();
}

// Each glyph's mask, kept by form, transform and quarter-pixel phase, is
// put at the whole pixel of its translation rounded to the nearest
// quarter: a glyph stands at most an eighth of a pixel from its outline.
// Glyphs without a form, or too far out to place, fill through their own
// outlines.
void POLY_GC::loadPlacedGlyphs(Otype type, char *buffer, const BBOX &box)
{
    static const char where[] = "POLY_GC::loadInterior( Otype, char *, const BBOX&, const int& )";
    if (glyphsPending) {
        // A glyph that cannot be placed needs its outline: all are built.
        GLYPH_PHASE phase;
        // One glyph without a phase is enough to build them all. The break is needed, since
        // building replaces the vector this loop walks.
        for (const GLYPH_PLACE &place : places)
            if (!GLYPH_PHASE::of(place.tx, place.ty, phase)) {
                buildPendingGlyphs();
                break;
            }
    }
    const int64_t width = int64_t(box.right) - box.left + 1, height = int64_t(box.bottom) - box.top + 1;
    std::fill(buffer, buffer + width * height, char(0));
    // The part of the raster the pass was prepared for.
    BBOX clip = box;
    const BBOX &pass = viewWindow(INTERIOR_WINDOW);
    if (!pass.isEmpty()) {
        // Edges are inclusive and both boxes bind, so the larger left and top and the smaller
        // right and bottom count.
        clip.left = std::max(clip.left, pass.left);
        clip.top = std::max(clip.top, pass.top);
        clip.right = std::min(clip.right, pass.right);
        clip.bottom = std::min(clip.bottom, pass.bottom);
    }
    std::vector<GEOM_COMP *> glyphs;
    if (!glyphsPending)
        glyphs = membersOf(cache);
    // Places and glyphs are read by the same index below, so unequal counts stop here with the
    // buffer cleared.
    if (errorPending() || (!glyphsPending && glyphs.size() != places.size()))
        return;
    GLYPH_MASK_CACHE &masks = sharedGlyphMasks();
    std::vector<char> scratch;
    GLYPH_MASK_CACHE::KEY key;
    for (size_t i = 0; i < places.size(); ++i) {
        if (errorPending())
            return;
        const GLYPH_PLACE &place = places[i];
        // Null while the outlines are pending; the mask then comes from the form and the shape's
        // own settings.
        GEOM_COMP *glyph = glyphsPending ? nullptr : glyphs[i];
        GLYPH_PHASE phase;
        if (place.form == nullptr || !GLYPH_PHASE::of(place.tx, place.ty, phase)) {
            if (glyph == nullptr)
                continue;
            const BBOX sub = glyphWindow(glyph, box);
            if (sub.isEmpty())
                continue;
            const char *mask = glyphCoverage(glyph, type, sub, scratch, key);
            if (errorPending() || mask == nullptr)
                return;
            const int64_t sw = int64_t(sub.right) - sub.left + 1, sh = int64_t(sub.bottom) - sub.top + 1;
            for (int64_t y = 0; y < sh; ++y) {
                char *row = buffer + (int64_t(sub.top) - box.top + y) * width + (int64_t(sub.left) - box.left);
                const char *from = mask + y * sw;
                for (int64_t x = 0; x < sw; ++x)
                    row[x] = char(row[x] | from[x]);
            }
            continue;
        }
        // A glyph not built yet fills as one built now would: its smoothing
        // copied from the shape, and the sub-sampling that smoothing sets.
        const Boolean smooth = glyph != nullptr ? glyph->isAntiAliased() : isAntiAliased();
        const int16_t sub_sampling = glyph != nullptr ? glyph->viewSubSampling() : int16_t(smooth ? 4 : 1);
        // The shared pointer keeps the mask alive while it is drawn, whatever happens to the kept
        // copy.
        std::shared_ptr<const PLACED_MASK> mask;
        try {
            mask = masks.placedMask(GLYPH_MASK_CACHE::keyOf(place, phase, smooth, sub_sampling, type));
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(where);
            return;
        }
        if (errorPending() || mask == nullptr)
            return;
        // The mask's offset is relative to its glyph's whole pixel, so their sum is its place in
        // the raster.
        const int64_t left = int64_t(phase.wholeX) + mask->left, top = int64_t(phase.wholeY) + mask->top;
        // Cuts the mask to the clip. A mask 8 wide at -3 covers -3 to 4, which a clip from 0 to 99
        // reduces to 0 to 4; one lying outside gives x0 above x1 and draws nothing.
        const int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(left + mask->width - 1, clip.right);
        const int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(top + mask->height - 1, clip.bottom);
        for (int64_t y = y0; y <= y1; ++y) {
            // Both row offsets have the left edge taken off, so the same raster x serves as index
            // for both. With box.left 10, x = 12 in the top row is byte 2.
            char *row = buffer + (y - box.top) * width - box.left;
            const char *from = mask->bytes.data() + (y - top) * mask->width - left;
            for (int64_t x = x0; x <= x1; ++x)
                row[x] = char(row[x] | from[x]);
        }
    }
}

void POLY_GC::prepareGlyph(GEOM_COMP *glyph)
{
    // Outside a pass nothing is opened, and within one a glyph is opened once.
    if (!interiorOpen || preparedGlyphs.count(glyph) != 0)
        return;
    // Entered before the pass is opened, so endGlyphPasses closes it even if opening fails
    // partway.
    preparedGlyphs.insert(glyph);
    glyph->initForLoadInterior(interiorFactor);
}

void POLY_GC::prepareGlyph(GEOM_COMP *glyph, const std::vector<FLOAT_POINT> &flattened,
                           const std::vector<uint32_t> &loop_sizes)
{
    // A POLYCUR can start from a flattened outline; other kinds open their pass in the usual way.
    POLYCUR *curve = dynamic_cast<POLYCUR *>(glyph);
    if (curve == nullptr)
        return prepareGlyph(glyph);
    if (!interiorOpen || preparedGlyphs.count(glyph) != 0)
        return;
    preparedGlyphs.insert(glyph);
    curve->initForLoadInteriorFrom(interiorFactor, flattened, loop_sizes);
}

void POLY_GC::prepareAllGlyphs()
{
    for (GEOM_COMP *glyph : membersOf(viewActiveList())) {
        if (errorPending())
            return;
        prepareGlyph(glyph);
    }
}

// A glyph's own pass (the flattened polygon a curve fills through) is
// opened when its coverage is first wanted: a glyph whose mask is already
// kept never needs one.
void POLY_GC::initForLoadInterior(int32_t reduce_fact)
{
    GEOM_COMP::initForLoadInterior(reduce_fact);
    // Nothing opened: no walk over a page of glyphs.
    if (!preparedGlyphs.empty())
        endGlyphPasses();
    interiorOpen = true;
    // Kept because glyphs open their passes later, when their coverage is wanted, and need the
    // same factor then.
    interiorFactor = reduce_fact;
}

void POLY_GC::endLoadInterior()
{
    GEOM_COMP::endLoadInterior();
    // Every glyph ends the pass, opened or not, and is left idle (glyphs
    // not built yet have none).
    if (!glyphsPending)
        for (GEOM_COMP *glyph : membersOf(viewActiveList()))
            glyph->endLoadInterior();
    preparedGlyphs.clear();
    interiorOpen = false;
}

void POLY_GC::endGlyphPasses()
{
    // Walks the present glyphs and looks them up in the set, rather than following the set's
    // pointers, which are used as keys alone.
    for (GEOM_COMP *glyph : membersOf(viewActiveList()))
        if (preparedGlyphs.count(glyph) != 0)
            glyph->endLoadInterior();
    preparedGlyphs.clear();
}

void POLY_GC::setInteriorBBox(const BBOX &box)
{
    GEOM_COMP::setInteriorBBox(box);
    if (glyphsPending) {
        // Noted for buildPendingGlyphs, which hands the window to the glyphs once they exist.
        pendingWindowSet = true;
        return;
    }
    // A glyph fills nothing beyond its own box: its pass is prepared for
    // that part of the window only.
    for (GEOM_COMP *glyph : membersOf(viewActiveList()))
        glyph->setInteriorBBox(glyphWindow(glyph, box));
}

void POLY_GC::loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    *is_complete_ptr = TRUE;
    // The list runs over all its glyphs by itself, so none can wait to be prepared on demand.
    prepareAllGlyphs();
    if (errorPending())
        return;
    if (SHAPE_LIST *active = viewActiveList())
        active->loadInterior(list, is_complete_ptr);
}

void POLY_GC::loadInteriorWithSoftEdge(Otype type, char *buffer, const BBOX &box, const int32_t soft,
                                       const Boolean invert, const int reduce_fact)
{
    SHAPE_LIST *list = viewActiveList();
    int32_t first = 0, last = -1;
    workRange(list, first, last);
    prepareAllGlyphs();
    if (list != nullptr && !errorPending())
        list->loadInteriorWithSoftEdge(type, buffer, box, soft, invert, reduce_fact, first, last);
}

void POLY_GC::loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    *is_complete_ptr = TRUE;
    if (SHAPE_LIST *list = viewActiveList())
        list->loadPointPath(points, is_complete_ptr);
}

void POLY_GC::loadLoopList(SHAPE_LOOPS *list)
{
    if (highlight != nullptr) {
        // While a highlight is shown, its outlines stand for the shape.
        highlight->loadLoopList(list);
        return;
    }
    // With a dashed band and a range set, the glyphs of the range are left out and the others
    // listed.
    const bool skip_range = isDashedBand() && rangeEnd >= 0;
    int32_t index = 0;
    for (GEOM_COMP *glyph : membersOf(viewActiveList())) {
        if (errorPending())
            return;
        if (!skip_range || index < rangeStart || index > rangeEnd)
            glyph->loadLoopList(list);
        ++index;
    }
}

// The path is the glyphs' outlines (the active list), every glyph in text
// order: a text's stored list holds only empty placeholders, whose path
// says nothing of the text.
void POLY_GC::loadPSPathStart(char *buffer, int32_t *more)
{
    // The path is handed out in pieces, with pathCounter, current and pathStartPending carrying
    // the state between calls. selectGCAt and _isSame also set current, so they must not run
    // between two path calls.
    pathCounter = 0;
    pathStartPending = false;
    std::vector<GEOM_COMP *> glyphs = membersOf(viewActiveList());
    *more = 0;
    current = glyphs.empty() ? nullptr : glyphs.front();
    if (current == nullptr)
        return;
    current->loadPSPathStart(buffer, more);
    nextPathGlyph(buffer, more);
}

void POLY_GC::loadPSPathNext(char *buffer, int32_t *more)
{
    if (current == nullptr) {
        *more = 0;
        return;
    }
    // nextPathGlyph has moved on to a new glyph, whose path must be opened with its start call
    // before its next call can be used.
    if (pathStartPending) {
        pathStartPending = false;
        current->loadPSPathStart(buffer, more);
    } else {
        current->loadPSPathNext(buffer, more);
    }
    nextPathGlyph(buffer, more);
}

// Once a glyph's path is done, the next glyph (if any) is made current and
// the path goes on with it at the next call.  What a finished glyph leaves
// in the buffer was handed out already: the line is emptied, so that a
// caller writing every line while more follow writes it once.
void POLY_GC::nextPathGlyph(char *buffer, int32_t *more)
{
    // The current glyph has more to give, so it stays current.
    if (errorPending() || *more != 0)
        return;
    std::vector<GEOM_COMP *> glyphs = membersOf(viewActiveList());
    // With two glyphs, the end of the first finds 1 < 2 and goes on to index 1; the end of the
    // second finds 2 >= 2 and ends the path.
    if (size_t(pathCounter) + 1 >= glyphs.size()) {
        *more = 0;
        return;
    }
    ++pathCounter;
    current = glyphs[size_t(pathCounter)];
    pathStartPending = true;
    buffer[0] = '\0';
    *more = 1;
}

// ---------------------------------------------------------------------------
// Copies

void POLY_GC::copyTo(GEOM_COMP *dest)
{
    CALL_GUARD guard;
    if (errorPending() || dest == this)
        return;
    // For a destination of another kind just the base part is copied.
    POLY_GC *other = dest->viewType() == SHAPE_CODE_POLY_GC ? dynamic_cast<POLY_GC *>(dest) : nullptr;
    if (other != nullptr) {
        SHAPE_LIST *stored = viewStoredList();
        SHAPE_LIST *other_stored = other->viewStoredList();
        // The destination's list is filled when ownCopies is set, as duplicate does for a copy it
        // has just made; an earlier copy found again keeps its list.
        if (other->ownCopies && other_stored != nullptr) {
            if (!hasText()) {
                // Without a text the outlines are the shape: they are copied,
                // never replaced by placeholders.
                if (stored != nullptr)
                    stored->copyInto(other_stored, other);
            } else {
                other_stored->deleteAll();
                // Makes new placeholders with each glyph's attributes. Their transforms follow in
                // one call below, once the list has its full length.
                for (GEOM_COMP *glyph : membersOf(stored)) {
                    if (errorPending() || addPlaceholder(other_stored, glyph, W_POLY_GC_DUPLICATE) == nullptr)
                        break;
                }
                if (!errorPending() && stored != nullptr && countOf(stored) > 0)
                    other_stored->copyTransforms(stored);
            }
        }
        if (errorPending())
            return;
        if (TY_TEXT *text = viewText()) {
            if (TY_TEXT *other_text = other->viewText()) {
                text->copyTo(other_text);
            } else {
                TY_TEXT *copy = nullptr;
                text->duplicate(&copy);
                if (!errorPending())
                    other->setRef(3, copy);
            }
        }
        if (errorPending())
            return;
    }
    GEOM_COMP::copyTo(dest);
    if (errorPending() || other == nullptr)
        return;
    // Whatever the destination had built belongs to its former contents, so pointers, places and
    // pending flags go before the cache is emptied.
    other->preparedGlyphs.clear();
    other->places.clear();
    other->glyphsPending = false;
    other->pendingWindowSet = false;
    if (other->cache != nullptr)
        other->cache->deleteAll();
    // Builds the outlines at once, from the text and placeholders just copied.
    if (other->ownCopies)
        other->viewActiveList();
    // Set last, because building the cache resets the range.
    other->rangeStart = rangeStart;
    other->rangeEnd = rangeEnd;
}

void POLY_GC::duplicate(GEOM_COMP **copy_ptr)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    PERS_OBJECT *earlier = nullptr;
    POLY_GC *copy = nullptr;
    bool is_new = true;
    // When this object was already copied in the same operation, that copy is used again, so that
    // references to one object do not end in several copies.
    if (PERS_OBJECT::viewEarlierCopy(viewObjectId(), nullptr, &earlier, W_POLY_GC_DUPLICATE)) {
        copy = dynamic_cast<POLY_GC *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_POLY_GC_DUPLICATE);
            return;
        }
        is_new = false;
    } else {
        if (errorPending())
            return;
        copy = new (std::nothrow) POLY_GC(newArgs());
        if (copy == nullptr) {
            reportOutOfMemory(W_POLY_GC_DUPLICATE);
            return;
        }
        // Entered before the contents are copied, so that a lookup of the same id from then on
        // finds this copy.
        if (!errorPending() && PERS_OBJECT::entityTableExists())
            PERS_OBJECT::addToEntityTable(viewObjectId(), copy);
    }
    copy->ownCopies = is_new ? TRUE : FALSE;
    if (!errorPending())
        copyTo(copy);
    if (errorPending()) {
        // A copy found in the table belongs to someone else and is not deleted here. After a
        // failure the caller's pointer stays unset.
        if (is_new) {
            NESTED_LEVEL cleanup;
            delete copy;
        }
        return;
    }
    *copy_ptr = copy;
}

void POLY_GC::_isSame(GEOM_COMP *other, Boolean *is_same_ptr)
{
    *is_same_ptr = FALSE;
    POLY_GC *poly = other->viewType() == SHAPE_CODE_POLY_GC ? dynamic_cast<POLY_GC *>(other) : nullptr;
    if (poly == nullptr)
        return;
    std::vector<GEOM_COMP *> mine = membersOf(viewStoredList());
    std::vector<GEOM_COMP *> theirs = membersOf(poly->viewStoredList());
    Boolean same = TRUE;
    size_t i = 0;
    // Compares the stored lists pair by pair and stops at the first difference; lists of unequal
    // length are not the same even if all pairs agree.
    for (; i < mine.size() && i < theirs.size() && same && !errorPending(); ++i) {
        current = mine[i];
        mine[i]->isSame(theirs[i], &same);
    }
    *is_same_ptr = (same && mine.size() == theirs.size() && !errorPending()) ? TRUE : FALSE;
}
