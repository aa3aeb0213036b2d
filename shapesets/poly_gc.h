// POLY_GC: the shape of a text, one glyph outline per character.
//
// Without a text its glyph outlines are its stored geometry (slot 2, a
// SHAPE_LIST).  With a text (slot 3, a TY_TEXT it owns) slot 2 holds one
// point placeholder per glyph, carrying that glyph's 3 x 3 transform, and
// the outlines are rebuilt from the text through the installed
// TEXT_SHAPER on first use into a cache that is never stored; the rebuilt
// glyphs take their placeholders' transforms and are fitted to the stored
// box.  Every geometry step works on the active list (the cache, or the
// stored list when there is no text or nothing could be rebuilt) and is
// repeated on the placeholders, so that they follow their glyphs.
//
// A contiguous glyph range (start, end inclusive; end -1 for none) limits
// the transforms and queries to those glyphs; while a range is set and
// the shape is shown in a rubber-band layer, copies of the selected glyphs
// are drawn solid over the dashed text.  Transforms of the whole text are
// recorded as transform objects; transforms of a part, and moves, are not.
//
// Stored (type 218, 64 bytes, three slots): the GEOM_COMP part only.  A
// stored shape whose slots hold objects of other kinds is refused.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "foundation/float_bbox.h"
#include "geometry/float_point.h"
#include "geometry/geom_comp.h"
#include "geometry/ty_text.h"
#include "shapesets/glyph_mask_cache.h"

class POLYPOINT;
class SHAPE_LIST;

constexpr int32_t POLY_GC_TYPE = 218;
constexpr int32_t POLY_GC_BODY_BYTES = 64;
constexpr int32_t POLY_GC_REF_BYTES = 16;
// The message shown for a quadrilateral that bilinear cannot map onto.
constexpr int32_t POLY_GC_BAD_TRANSFORM_MESSAGE = 4029;

class POLY_GC : public GEOM_COMP {
public:
    static ImplConstr newArgs() { return newPersArgs(POLY_GC_TYPE, POLY_GC_BODY_BYTES, POLY_GC_REF_BYTES); }
    // A new shape for a copy of the text (none: a shape without text).
    explicit POLY_GC(const TY_TEXT *text);
    explicit POLY_GC(const ImplConstr &args);
    ~POLY_GC() override;

    // Appends a glyph outline, taking it over (the caller's pointer is
    // cleared); null appends nothing.
    void addGC(GEOM_COMP **shape);
    // The same for a text's glyph whose outline is its form at `place`
    // (the font manager's glyphs): the fill then takes the glyph's mask
    // from the masks kept by form, transform and quarter-pixel phase, and
    // places it by whole pixels.
    void addGC(GEOM_COMP **shape, const GLYPH_PLACE &place);
    // Appends a text's glyph by its form alone, at the untransformed pen
    // (place.tx, place.ty): its outline is built only when something other
    // than a fill of the shape asks for it, element for element the one
    // place.form->build would give then.  The form must make a shape.
    void addGlyphForm(const GLYPH_PLACE &place);
    Boolean hasText() const { return viewText() != nullptr ? TRUE : FALSE; }
    TY_TEXT *viewText() const;
    const char *viewTextString() const;
    void viewTextParams(const char **text, const TY_FONT **font, int32_t *angle, int32_t *alignment,
                        int32_t *letter_spacing, int32_t *line_spacing, Boolean *vertical) const;
    // Gives the shape a text (taking it over); null turns the rebuilt
    // outlines into stored ones and drops the text.
    void setText(TY_TEXT **text);
    // Rebuilds the shape for new text settings (in the TY_TEXT
    // constructor's order: angle, alignment, letter and line spacing).
    // FALSE when nothing changed (same settings and not forced) or nothing
    // could be made.  keep_size fits the new text to the old width.
    Boolean changeTYTextParams(const TY_FONT *font, int32_t angle, int32_t alignment, int32_t letter_spacing,
                               int32_t line_spacing, Boolean vertical, const char *text, FLOAT_BBOX *old_box,
                               FLOAT_BBOX *new_box, Boolean keep_size, Boolean force);
    Boolean changeTYTextParams(const TY_TEXT *text);

    void viewGCBBox(FLOAT_BBOX &box);
    void viewGCBBox(BBOX &box);
    // Sets the point interval of the glyphs in the range.
    void setGCFrequency(int32_t interval);
    // Picks the glyph under a point: mode 0 selects it, 1 extends the range
    // from the last pick to it, anything else clears the range.
    void selectGCAt(const FLOAT_POINT &point, int16_t mode);
    // A click on the text: phase 0 (press) picks the glyph under the
    // point, 1 (drag or release) extends the range to it, -1 clears it.
    void trackGlyphRange(const FLOAT_POINT &point, int16_t phase) { selectGCAt(point, phase); }
    void _updateGCBBox();
    void _clearGCCache();
    void _clearStoredGCs();
    void _clearGCs();
    // Takes the shown copies of the selected glyphs off the band layer
    // without deleting them, while a range is set.
    void _removeGCHighlight();

    // Where each glyph stands for the keyed fill (one entry per glyph);
    // empty once a change the places cannot follow moved the glyphs.
    const std::vector<GLYPH_PLACE> &viewGlyphPlaces() const { return places; }
    // Whether glyphs appended by form wait to be built.
    bool hasPendingGlyphs() const { return glyphsPending; }

    // The lists (for tests and the text code).
    SHAPE_LIST *viewStoredList() const;
    SHAPE_LIST *viewActiveList();
    int32_t viewGlyphCount();
    Boolean viewOwnCopies() const { return ownCopies; }
    POLY_GC *viewHighlightShape() const { return highlight; }
    static int16_t viewPickAnchor();
    static void resetPickAnchor();

    void setKeepKnots(Boolean keep) override;
    int32_t viewNumPoints() override;
    void setAntiAlias(Boolean anti_alias) override;
    void viewCentroid(FLOAT_POINT &centroid) override;
    void viewCentroid(LONG_POINT &centroid) override;
    void viewTransform(float **matrix_ptr) override;
    void resetTransform() override;
    void viewBBox(FLOAT_BBOX &box) override;
    void viewBBox(BBOX &box) override;
    Boolean isClosed() override;
    void setInteriorBBox(const BBOX &box) override;
    void initForLoadInterior(int32_t reduce_fact) override;
    void endLoadInterior() override;
    void loadInterior(Otype type, char *buffer, const BBOX &box, const int &reduce_fact) override;
    void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr) override;
    void loadInteriorWithSoftEdge(Otype type, char *buffer, const BBOX &box, const int32_t soft,
                                  const Boolean invert, const int reduce_fact) override;
    void duplicate(GEOM_COMP **copy_ptr) override;
    Boolean isAnalytic() override { return TRUE; }
    using GEOM_COMP::moveBy;
    void moveBy(const FLOAT_POINT &delta) override;
    // By whole pixels, as the arrow keys move a band: the float move.
    void moveBy(int32_t delta_x, int32_t delta_y) override;
    void moveTo(const LONG_POINT &point) override;
    void moveTo(int32_t new_x, int32_t new_y) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void scale(float x_factor, float y_factor) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor) override;
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void rotate(float angle_in_radians) override;
    void flip(float angle, const FLOAT_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void flip(float flip_angle_in_radians) override;
    using GEOM_COMP::bilinear;
    void bilinear(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3) override;
    void perspective(const float m[9], const FLOAT_POINT *corners = nullptr,
                     const FLOAT_BBOX *ref_box = nullptr) override;
    void transform() override;
    void loadPSPathStart(char *buffer, int32_t *more) override;
    void loadPSPathNext(char *buffer, int32_t *more) override;
    void loadLoopList(SHAPE_LOOPS *list) override;
    using GEOM_COMP::loadRubberBand;
    // The band loop by loop: one count per loop; a shape without loops
    // still hands out a one-entry buffer.  Resumes while is_complete comes
    // back false.
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                        uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr) override;
    // The shape a fraction t of the way between its states in two versions
    // (the first the earlier): the text's sizes and spacings blended and,
    // when the glyphs were transformed, the recorded transforms too.
    Boolean viewRecordedTransform(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t) override;
    void copyTo(GEOM_COMP *dest) override;
    void setGCIdx(int16_t start_gc_idx, int16_t end_gc_idx) override;
    void viewGCIdx(int16_t &start_gc_idx, int16_t &end_gc_idx) override;
    void copyAttributes(GEOM_COMP *src) override;
    void setSubSampling(int16_t factor) override;
    using GEOM_COMP::loadPointPath;
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override;
    void _isSame(GEOM_COMP *other, Boolean *is_same_ptr) override;
    void _calPerspectiveBBox(const float m[9], FLOAT_BBOX &box) override;

private:
    void initLists();
    void checkLoaded();
    void rebuildCache();
    SHAPE_LIST *newList();
    // The range a step covers: (0, -1) for the whole list.
    void workRange(SHAPE_LIST *list, int32_t &first, int32_t &last);
    void nextPathGlyph(char *buffer, int32_t *more);
    Boolean coversWholeText();
    void bandUpdate();
    // The common frame of a geometry change: the step on the active list
    // and again on the stored list when that differs.
    // The places follow (FOLLOW on the range) or, by default, are dropped.
    template <class STEP> Boolean changeGeometry(STEP step);
    template <class STEP, class FOLLOW> Boolean changeGeometry(STEP step, FOLLOW follow);
    void dropPlaces();
    // The places of glyphs [first, last] follow the affine map the glyphs took.
    void followPlaces(int32_t first, int32_t last, const float m[9]);
    // Builds the glyphs appended by form.
    void buildPendingGlyphs();
    static POLYPOINT *addPlaceholder(SHAPE_LIST *stored, GEOM_COMP *from, const char *where);
    // The keyed fill of a whole text over a raster (in a pass, reduction 1).
    void loadPlacedGlyphs(Otype type, char *buffer, const BBOX &box);
    void endChange();
    TY_TEXT *takeText();
    // One glyph's coverage over sub (in scratch): kept from an earlier fill
    // of the same outline at a whole-pixel offset, or filled now.
    // `key` is the caller's, reused from glyph to glyph.
    const char *glyphCoverage(GEOM_COMP *glyph, Otype type, const BBOX &sub, std::vector<char> &scratch,
                              GLYPH_MASK_CACHE::KEY &key);
    void prepareGlyph(GEOM_COMP *glyph);
    // The same for a glyph whose outline the caller flattened already.
    void prepareGlyph(GEOM_COMP *glyph, const std::vector<FLOAT_POINT> &flattened,
                      const std::vector<uint32_t> &loop_sizes);
    void prepareAllGlyphs();
    void endGlyphPasses();

    Boolean ownCopies = TRUE;
    int16_t componentCount = 0;
    int32_t pathCounter = 0;
    // The next glyph's path starts at the next call (the PostScript path
    // walks the active list, every glyph).
    bool pathStartPending = false;
    int16_t rangeStart = 0;
    int16_t rangeEnd = -1;
    GEOM_COMP *current = nullptr;
    POLY_GC *highlight = nullptr;
    SHAPE_LIST *cache = nullptr;
    // The interior pass: open, its reduction, and the glyphs whose own
    // pass was opened in it.
    bool interiorOpen = false;
    int32_t interiorFactor = 1;
    std::unordered_set<GEOM_COMP *> preparedGlyphs;
    // One entry per glyph of the text (the cache's, or the pending ones),
    // or empty.
    std::vector<GLYPH_PLACE> places;
    bool glyphsPending = false;
    // The interior window was set while the glyphs were pending.
    bool pendingWindowSet = false;
};
