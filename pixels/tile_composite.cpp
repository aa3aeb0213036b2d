// Writing pixel-vector lists into a tile: replacement, compositing,
// lightening and brightening in their plain, inside and outside variants,
// the blend-if step against the previous level, the 8-bit fast path,
// constant-opacity strokes, and compositing through a mask buffer, a mask
// list or one channel of a buffer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/image_calc.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"

namespace {

// The slot of a family by the variant rule: plain without use_alpha, the
// inside slot with it, the outside slot with invert_alpha as well.  The
// three slots of every family follow each other.
int variantSlot(int plain, Boolean use_alpha, Boolean invert_alpha)
{
    // invert_alpha on its own changes nothing: without use_alpha the plain slot is returned
    // whatever invert_alpha says.
    if (!use_alpha)
        return plain;
    return invert_alpha ? plain + 2 : plain + 1;
}

// Every byte 255: the constant full-coverage source pixel of any type.
const unsigned char FULL_COVERAGE[MAX_PIXEL_BYTES] = {255, 255, 255, 255, 255};

// Top of the signed 16-bit range. walkList tests the pixel count against it too, since the count
// travels to the run routine beside the steps.
constexpr int32_t RUN_ARGUMENT_MAX = 32767;
// Steps may be negative, so both ends of the 16-bit range are tested: -32768 fits, 32768 does not.
bool fitsRunArgument(ptrdiff_t v) { return v >= -32768 && v <= RUN_ARGUMENT_MAX; }

// Relies on the row kinds being numbered in one unbroken span from SINGLE_PIXEL to OWNED_ROW. A
// kind inserted between them would pass as a row and reach the code that takes a run's pixels as
// contiguous.
bool isRowKind(Otype kind) { return kind >= PIX_VEC::SINGLE_PIXEL && kind <= PIX_VEC::OWNED_ROW; }

// Walks the list's vectors over the tile, each placed with the origin
// (x, y), and hands each placed run to `visit`; stops at the first error,
// which stays pending.
template <class VISIT> void walkPlacedRuns(TILE *tile, PIX_VEC_LIST *list, int32_t x, int32_t y, VISIT &&visit)
{
    // Placement can leave a run with no pixels, and such a run is still handed to the visitor.
    // Visitors therefore have to test the count themselves before they write.
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && !errorPending()) {
        Proc_Data pd;
        tile->initForPixVec(vec, x, y, &pd, 1);
        // The error is tested between placing and visiting so that the visitor does not work on a
        // run whose placement failed.
        if (errorPending())
            return;
        visit(vec, pd);
        list->viewNextVec(&vec, &found);
    }
}

} // namespace

// ---- Walks ----

void TILE::loadBlendIf(Otype src_type)
{
    // Cleared first, so that a type outside 1 to OTYPE_COUNT - 1 leaves no routine from an earlier
    // call behind. compositeList takes a null routine as a sign to use the plain walk.
    blend_if_routine = nullptr;
    if (src_type >= 1 && src_type < OTYPE_COUNT && pixel_type >= 1 && pixel_type < OTYPE_COUNT)
        blend_if_routine = blendIfTable[src_type][pixel_type];
}

// The plain walk: the routines loaded in the tile, one run routine call per
// vector when there is one, else the per-pixel routine per pixel.  A null
// colour stands for the vector's own pixel unless no_colour is set.  Only
// the vectors numbered first to last (last < 0: to the end) are written.
void TILE::walkList(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value, const unsigned char *colour,
                    Boolean no_colour, int32_t first, int32_t last)
{
    // A local copy of the pair the caller has just loaded. loadRoutines must therefore come before
    // this walk, with the source type and slot the walk is meant to use.
    ROUTINE_PAIR routines{pixel_routine, block_routine};
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    // n numbers the vectors from 0 and counts those before first as well, and last is included.
    // With first 2 and last 4, vectors 0 and 1 are stepped over unplaced, 2, 3 and 4 are written,
    // and the loop ends at n = 5.
    for (int32_t n = 0; found && !errorPending() && (last < 0 || n <= last); ++n) {
        if (n >= first) {
            Proc_Data pd;
            initForPixVec(vec, x, y, &pd, 1);
            if (errorPending())
                return;
            // A vector that leaves no pixels on the tile is passed over, but it still uses up its
            // number in the first to last count.
            if (pd.count > 0) {
                const unsigned char *c = colour;
                // Step 0 makes the routine read the same colour pixel for the whole run. When the
                // vector supplies the colour, the step becomes the vector's own, so colour and
                // source advance together. With no_colour set, the routine receives a null colour.
                ptrdiff_t c_step = 0;
                if (!c && !no_colour) {
                    c = pd.vec_ptr;
                    c_step = pd.vec_step;
                }
                // A run whose steps fit the run routine's 16-bit arguments
                // (a stroke's rows, all of them in practice) goes to it
                // straight: what runRoutines would end up calling.
                if (routines.block != nullptr && pd.count <= RUN_ARGUMENT_MAX && fitsRunArgument(pd.tile_step) &&
                    fitsRunArgument(pd.vec_step) && fitsRunArgument(c_step))
                    routines.block(pd.vec_ptr, pd.tile_ptr, value, c, 1, pd.count, 0, int32_t(pd.tile_step), 0,
                                   int32_t(pd.vec_step), int32_t(c_step), 0);
                else
                    runRoutines(routines, pd.vec_ptr, pd.tile_ptr, value, c, 1, pd.count, 0, pd.tile_step, 0,
                                pd.vec_step, c_step);
                if (errorPending())
                    return;
            }
        }
        list->viewNextVec(&vec, &found);
    }
}

// The conditional walk: each pixel goes through the blend-if step against
// the pixel the tile held before the operation began, then the slot's
// routine for that one pixel.  The previous-level tile is always handed
// back.
void TILE::walkListBlendIf(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value, unsigned char *colour,
                           Boolean colour_given, int32_t first, int32_t last, uint8_t blend_if_mode,
                           uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range)
{
    // Stays null for a tile without a store, which is also what the release at the end tests.
    TILE *previous = nullptr;
    if (pix_store) {
        pix_store->viewPreviousTile(tile_row, tile_column, &previous);
        if (errorPending())
            return;
    }
    // Without a store (a buffer tile) or a previous page, the pixel as it
    // is stands for the previous level.
    const unsigned char *previous_data =
        (previous && previous->data && previous->row_step == row_step && previous->height == height) ? previous->data
                                                                                                       : nullptr;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    for (int32_t n = 0; found && !errorPending() && (last < 0 || n <= last); ++n) {
        if (n >= first) {
            Proc_Data pd;
            // A failed placement is not returned from here: the pending error keeps the pixel loop
            // from starting and leads to the break below, so that the previous tile is still
            // released.
            initForPixVec(vec, x, y, &pd, 1);
            for (int32_t i = 0; i < pd.count && !errorPending(); ++i) {
                unsigned char *dst = pd.tile_ptr + ptrdiff_t(i) * pd.tile_step;
                // The byte offset of the pixel in this tile is reused in the previous one, which
                // is why row step and height had to match above. A pixel 120 bytes into data is
                // compared with the one 120 bytes into previous_data.
                const unsigned char *before = previous_data ? previous_data + (dst - data) : dst;
                const unsigned char *src = pd.vec_ptr + ptrdiff_t(i) * pd.vec_step;
                // Both src and c are set afresh for each pixel, because the blend-if routine
                // receives their addresses and may point them elsewhere. applyOne then works with
                // whatever pointers the routine left, so the order of the two calls matters.
                const unsigned char *c = colour ? colour : src;
                blend_if_routine(&src, before, dst, &c, colour_given, blend_if_mode, blend_mode, channel_flags,
                                 blend_if_range);
                applyOne(src, dst, value, c);
            }
        }
        // A break, not a return: the previous tile has to be released below.
        if (errorPending())
            break;
        list->viewNextVec(&vec, &found);
    }
    // The tile obtained from viewPreviousTile is released on both paths. When an error is already
    // pending, the release runs inside a nested error level of its own.
    if (previous) {
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            pix_store->releaseTile(previous);
        } else {
            pix_store->releaseTile(previous);
        }
    }
}

// Loads the slot's routines and the blend-if routine of the list's cell and
// runs the conditional walk when the step applies, the plain walk otherwise.
void TILE::compositeList(PIX_VEC_LIST *list, int32_t x, int32_t y, int slot, int32_t value, char *colour,
                         char *second_colour, Boolean no_colour, int32_t first, int32_t last,
                         Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode, uint8_t channel_flags,
                         uint32_t blend_if_range)
{
    // The source type picks both the compositing routines and the blend-if routine, and both loads
    // must come before the test below, which reads the pointers they set.
    Otype src_type = list->viewPixelType();
    loadRoutines(src_type, pixel_type, slot);
    loadBlendIf(src_type);
    auto *c = reinterpret_cast<unsigned char *>(colour);
    // The conditional walk writes through the single-pixel routine, so it needs pixel_routine as
    // well as a blend-if routine. If either is null, the list is written by the plain walk even
    // though the caller asked for the step.
    if (!skip_blend_if && blend_if_routine && pixel_routine) {
        // second_colour stands in when no colour was given, and the flag passed after it tells the
        // blend-if routine which of the two it has. With both null, the walk falls back to the
        // vector's own pixel.
        unsigned char *conditional = c ? c : reinterpret_cast<unsigned char *>(second_colour);
        walkListBlendIf(list, x, y, value, conditional, c != nullptr, first, last, blend_if_mode, blend_mode,
                        channel_flags, blend_if_range);
        return;
    }
    // The plain walk has no use for second_colour. no_colour, in turn, has an effect only here, as
    // the conditional walk does not take it.
    walkList(list, x, y, value, c, no_colour, first, last);
}

// ---- Compositing planned on one thread, written on another ----

void TILE::planComposite(PIX_VEC_LIST *list, int32_t x, int32_t y, LIST_PLAN *plan)
{
    CALL_GUARD guard;
    // Emptied before the editable check, so a refused call leaves a plan without runs and
    // writePlan then writes nothing.
    plan->runs.clear();
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, Boolean use_alpha, Boolean "
                       "invert_alpha, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char *, Boolean, "
                       "Boolean )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type, OP_COMPOSITE);
    // The routine pointers are copied into the plan because the tile's own pair is overwritten by
    // the next loadRoutines, which may happen before the plan is written.
    plan->pixel = pixel_routine;
    plan->block = block_routine;
    // Runs laid before a failure are still written, as the walk that writes
    // as it goes leaves them.
    walkPlacedRuns(this, list, x, y, [&](PIX_VEC *, const Proc_Data &pd) {
        // The stored run holds raw pointers into the tile's data and into the vector's pixels.
        // Both must stay where they are, and stay alive, until writePlan has finished with the
        // plan.
        if (pd.count > 0)
            plan->runs.push_back(pd);
    });
}

// The plain walk's writing: each vector's pixels are its own colour.
void TILE::writePlan(const LIST_PLAN &plan)
{
    // The routines come from the plan and not from the tile's members, so another operation may
    // have loaded different ones since the plan was made.
    const ROUTINE_PAIR routines{plan.pixel, plan.block};
    for (const Proc_Data &pd : plan.runs)
        runRoutines(routines, pd.vec_ptr, pd.tile_ptr, 0, pd.vec_ptr, 1, pd.count, 0, pd.tile_step, 0, pd.vec_step,
                    pd.vec_step);
}

// ---- Replacement, lightening and brightening ----

void TILE::replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean use_alpha, Boolean invert_alpha)
{
    // Value 0 and a null colour make walkList use each vector's own pixels as the colour, and a
    // last of -1 takes the list to its end. The four replacement forms differ in the slot they
    // load and in which of colour and opacity they pass.
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( PIX_VEC_LIST *, long x, long y, Boolean use_alpha, Boolean "
                       "invert_alpha )"))
        return;
    int slot = !use_alpha ? OP_REPLACE : (invert_alpha ? OP_REPLACE_OUTSIDE : OP_REPLACE_INSIDE);
    loadRoutines(list->viewPixelType(), pixel_type, slot);
    walkList(list, x, y, 0, nullptr, FALSE, 0, -1);
}

// One colour for the whole list: the vectors give the places and the source pixels, while the
// colour pointer stays put along each run. A null colour falls back to the vector's own pixels, as
// in walkList.
void TILE::replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, Boolean use_alpha,
                         Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( PIX_VEC_LIST *, long x, long y, char *colour, Boolean use_alpha, "
                       "Boolean invert_alpha )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type, variantSlot(OP_REPLACE_WITH_COLOR, use_alpha, invert_alpha));
    walkList(list, x, y, 0, reinterpret_cast<unsigned char *>(colour), FALSE, 0, -1);
}

// The opacity travels as the value argument of the routines, and the colour remains the vector's
// own pixel.
void TILE::replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                         Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( PIX_VEC_LIST *, long x, long y, long opacity, Boolean use_alpha, "
                       "Boolean invert_alpha )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type, variantSlot(OP_REPLACE_WITH_OPACITY, use_alpha, invert_alpha));
    walkList(list, x, y, opacity, nullptr, FALSE, 0, -1);
}

// Combines the two forms above: a fixed colour for the whole list, and the opacity as the
// routines' value argument. The slot has to come from the family that expects both.
void TILE::replacePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, int32_t opacity,
                         Boolean use_alpha, Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::replacePixels( PIX_VEC_LIST *, long x, long y, char *colour, long opacity, "
                       "Boolean use_alpha, Boolean invert_alpha )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type,
                 variantSlot(OP_REPLACE_WITH_COLOR_OPACITY, use_alpha, invert_alpha));
    walkList(list, x, y, opacity, reinterpret_cast<unsigned char *>(colour), FALSE, 0, -1);
}

// Has no inside or outside variant, so the slot is fixed. The value is handed to the routines
// unchanged, without a range check here.
void TILE::lightenPixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::lightenPixels( PIX_VEC_LIST *, long x, long y, long value )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type, OP_LIGHTEN);
    walkList(list, x, y, value, nullptr, FALSE, 0, -1);
}

// Differs from lightenPixels in the slot alone; the walk, the value argument and the colour taken
// from the vectors are the same.
void TILE::brightenPixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t value)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::brightenPixels( PIX_VEC_LIST *, long x, long y, long value )"))
        return;
    loadRoutines(list->viewPixelType(), pixel_type, OP_BRIGHTEN);
    walkList(list, x, y, value, nullptr, FALSE, 0, -1);
}

// ---- Compositing with the blend-if step ----

void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, Boolean use_alpha, Boolean invert_alpha,
                           Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode, uint8_t channel_flags,
                           uint32_t blend_if_range, char *second_colour, Boolean color_variant, Boolean keep_inside)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, Boolean use_alpha, Boolean "
                       "invert_alpha, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char *, Boolean, "
                       "Boolean )"))
        return;
    // The two flags are read in different branches: keep_inside counts only without use_alpha, and
    // color_variant only with it. For example, use_alpha with invert_alpha and color_variant gives
    // OP_COMPOSITE_COLOR_OUTSIDE whatever keep_inside says. color_variant changes the slot but
    // supplies no colour, so the walk still gets a null one.
    int slot;
    if (!use_alpha)
        slot = keep_inside ? OP_COMPOSITE_INSIDE : OP_COMPOSITE;
    else if (!invert_alpha)
        slot = color_variant ? OP_COMPOSITE_COLOR_INSIDE : OP_COMPOSITE_INSIDE;
    else
        slot = color_variant ? OP_COMPOSITE_COLOR_OUTSIDE : OP_COMPOSITE_OUTSIDE;
    compositeList(list, x, y, slot, 0, nullptr, second_colour, FALSE, 0, -1, skip_blend_if, blend_if_mode,
                  blend_mode, channel_flags, blend_if_range);
}

// Composites a numbered part of the list, both ends included. Unlike the whole-list form it sets
// no_colour, so in the plain walk the routines receive a null colour in place of the vector's
// pixel.
void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t first, int32_t last,
                           Boolean use_alpha, Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode,
                           uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range, char *second_colour)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, long first, long last, Boolean "
                       "use_alpha, Boolean invert_alpha, Boolean skip_blend_if, u_char, u_char, u_char, u_int, "
                       "char * )"))
        return;
    // An empty or negative range is ignored without an error. The test also rejects a negative
    // last, which walkList would otherwise read as "to the end of the list": first 0 with last -1
    // writes nothing here.
    if (first < 0 || last < first)
        return;
    compositeList(list, x, y, variantSlot(OP_COMPOSITE, use_alpha, invert_alpha), 0, nullptr, second_colour, TRUE,
                  first, last, skip_blend_if, blend_if_mode, blend_mode, channel_flags, blend_if_range);
}

void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, Boolean use_alpha,
                           Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                           uint8_t channel_flags, uint32_t blend_if_range, char *second_colour, Boolean keep_inside)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, char *colour, Boolean use_alpha, "
                       "Boolean invert_alpha, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char *, "
                       "Boolean )"))
        return;
    int slot;
    // The outside slot needs both alpha flags. In the remaining cases keep_inside, and not
    // use_alpha, decides between the inside and the plain slot.
    if (use_alpha && invert_alpha)
        slot = OP_COMPOSITE_COLOR_OUTSIDE;
    else
        slot = keep_inside ? OP_COMPOSITE_COLOR_INSIDE : OP_COMPOSITE_COLOR;
    compositeList(list, x, y, slot, 0, colour, second_colour, FALSE, 0, -1, skip_blend_if, blend_if_mode, blend_mode,
                  channel_flags, blend_if_range);
}

// The opacity goes to the routines as their value argument in both walks. The colour is null, so
// the plain walk uses the vector's own pixels and the conditional walk prefers second_colour.
void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                           Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                           uint8_t channel_flags, uint32_t blend_if_range, char *second_colour)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, long opacity, Boolean, Boolean, "
                       "Boolean skip_blend_if, u_char, u_char, u_char, u_int, char * )"))
        return;
    compositeList(list, x, y, variantSlot(OP_COMPOSITE_WITH_OPACITY, use_alpha, invert_alpha), opacity, nullptr,
                  second_colour, FALSE, 0, -1, skip_blend_if, blend_if_mode, blend_mode, channel_flags,
                  blend_if_range);
}

// With both a colour and an opacity, the given colour takes precedence over second_colour, which
// compositeList turns to only when colour is null.
void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, char *colour, int32_t opacity,
                           Boolean use_alpha, Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode,
                           uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range, char *second_colour)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, char *colour, long opacity, "
                       "Boolean, Boolean, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char * )"))
        return;
    compositeList(list, x, y, variantSlot(OP_COMPOSITE_COLOR_WITH_OPACITY, use_alpha, invert_alpha), opacity,
                  colour, second_colour, FALSE, 0, -1, skip_blend_if, blend_if_mode, blend_mode, channel_flags,
                  blend_if_range);
}

// ---- Compositing through a mask buffer or a mask list ----

// The colour of each processed pixel comes from the buffer pixel under it;
// a vector clipped on the left starts that many buffer pixels in, and the
// run stops at the buffer's edge.
void TILE::compositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, char *mask_buffer,
                           const BBOX &mask_bbox, Otype mask_type, Boolean no_mask_alpha, Boolean use_alpha,
                           Boolean invert_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *, long x, long y, long opacity, char *mask_buffer, "
                       "const BBOX& mask_bbox, Otype mask_type, Boolean no_mask_alpha, Boolean use_alpha, Boolean "
                       "invert_alpha )"))
        return;
    // Mapped to its stored type first, since the result indexes the pixel size table and selects
    // the routines.
    mask_type = storedTypeOf(mask_type);
    // With no_mask_alpha the buffer's pixels come without their leading alpha byte: a type of 4
    // bytes is then laid out in steps of 3. A type of a single byte would leave 0, and the call
    // returns below without writing.
    int32_t mask_bytes = pixBytesPerPixel[mask_type] - (no_mask_alpha ? 1 : 0);
    if (mask_bytes <= 0 || !mask_buffer || mask_bbox.isEmpty())
        return;
    // The buffer supplies the colour, so its type selects the routines and not the list's. The
    // list's vectors still give the places and the source pointer of each run.
    loadRoutines(mask_type, pixel_type, variantSlot(OP_COMPOSITE_COLOR_WITH_OPACITY, use_alpha, invert_alpha));
    ROUTINE_PAIR routines{pixel_routine, block_routine};
    // The box includes its right and bottom edges, and the quotient is rounded up. A box from 0 to
    // 9 at scale 4 gives (9 - 0 + 4) / 4 = 3 columns, the last one partly covered. The widening to
    // 64 bits comes before the subtraction so that far-apart edges cannot overflow.
    int64_t buffer_columns = (int64_t(mask_bbox.right) - mask_bbox.left + scale) / scale;
    int64_t buffer_rows = (int64_t(mask_bbox.bottom) - mask_bbox.top + scale) / scale;
    auto *buffer = reinterpret_cast<const unsigned char *>(mask_buffer);
    walkPlacedRuns(this, list, x, y, [&](PIX_VEC *vec, const Proc_Data &pd) {
        BUFFER_PLACE place = placeInBuffer(vec, pd, x, y, mask_bbox, scale, buffer_columns, buffer_rows);
        if (place.count > 0) {
            const unsigned char *colour = buffer + (place.row * buffer_columns + place.column) * mask_bytes;
            // A column run moves down the buffer one row at a time, so its colour step is a whole
            // buffer row. A row run steps by one buffer pixel.
            ptrdiff_t colour_step = place.along_column ? buffer_columns * mask_bytes : mask_bytes;
            // The colour pointer is set as if an alpha byte came first, so index 1 lands on the
            // first byte stored for this pixel. Index 0 is then not part of the pixel.
            if (no_mask_alpha)
                colour -= 1;
            // The run length is place.count, which may be shorter than pd.count where the buffer
            // ends before the vector does.
            runRoutines(routines, pd.vec_ptr, pd.tile_ptr, opacity, colour, 1, place.count, 0, pd.tile_step, 0,
                        pd.vec_step, colour_step);
        }
    });
}

// Composites the list with the coverage taken from a second list. The roles are switched for that:
// the mask pixel is passed as the source, and the list's own pixel as its colour.
void TILE::compositePixels(PIX_VEC_LIST *list, PIX_VEC_LIST *mask_list, int32_t x, int32_t y, int32_t opacity,
                           Boolean use_alpha)
{
    CALL_GUARD guard;
    if (!checkEditable("TILE::compositePixels( PIX_VEC_LIST *pix_vec_list_ptr, PIX_VEC_LIST "
                       "*mask_pix_vec_list_ptr, long origin_x_offset, long origin_y_offset, long opacity, "
                       "Boolean use_alpha )"))
        return;
    // Without use_alpha the mask list is not consulted, and the call equals a plain composite with
    // opacity.
    if (!use_alpha) {
        loadRoutines(list->viewPixelType(), pixel_type, OP_COMPOSITE_WITH_OPACITY);
        walkList(list, x, y, opacity, nullptr, FALSE, 0, -1);
        return;
    }
    // The coverage of each pixel is the mask list's pixel at the same
    // place in its bucket, or full coverage without a mask list.
    Otype src_type = mask_list ? mask_list->viewPixelType() : list->viewPixelType();
    int32_t mask_bytes = mask_list ? mask_list->viewBytesPerPixel() : 0;
    // Capacity in pixels, not bytes. The test for mask_bytes avoids a division by zero; a capacity
    // of 0 makes n zero or less below, so nothing is written.
    int64_t mask_capacity = mask_list && mask_bytes > 0 ? mask_list->viewBucketBytes() / mask_bytes : 0;
    // Full opacity can use the slot that takes no opacity. The value is still passed along in the
    // run call.
    loadRoutines(src_type, pixel_type, opacity == 255 ? OP_COMPOSITE_COLOR : OP_COMPOSITE_COLOR_WITH_OPACITY);
    ROUTINE_PAIR routines{pixel_routine, block_routine};
    walkPlacedRuns(this, list, x, y, [&](PIX_VEC *, const Proc_Data &pd) {
        if (pd.count > 0) {
            // Without a mask list this one constant pixel serves the whole run, which is why its
            // step is 0 in the call below.
            const unsigned char *coverage = FULL_COVERAGE;
            int32_t n = pd.count;
            if (mask_list) {
                // The index counts from the start of the bucket and uses the clipped pointer, so
                // clipping is already accounted for. It assumes the vector's pixels lie in the
                // list's bucket. With 4-byte pixels and a pointer 40 bytes in, the index is 10; a
                // mask of 12 pixels then cuts a run of 5 to 2.
                int64_t index = (pd.vec_ptr - list->viewBucket()) / list->viewBytesPerPixel();
                // Pixels the mask list does not hold are left alone.
                n = int32_t(std::min<int64_t>(n, mask_capacity - index));
                coverage = mask_list->viewBucket() + index * mask_bytes;
            }
            if (n > 0)
                runRoutines(routines, coverage, pd.tile_ptr, opacity, pd.vec_ptr, 1, n, 0, pd.tile_step, 0,
                            mask_list ? mask_bytes : 0, pd.vec_step);
        }
    });
}

// A vector clipped on the tile's left (or top, for a column) starts its
// processed run that many buffer pixels in; the run stops at the buffer's
// edge, and a run that starts outside the buffer has no pixels there.
TILE::BUFFER_PLACE TILE::placeInBuffer(const PIX_VEC *vec, const Proc_Data &pd, int32_t x, int32_t y,
                                       const BBOX &buffer_bbox, int32_t divisor, int64_t columns, int64_t rows) const
{
    // The early returns hand this back without setting its count, so callers depend on the initial
    // count meaning no pixels.
    BUFFER_PLACE place;
    if (pd.count <= 0)
        return place;
    // Clipping moves pd.vec_ptr forward from the vector's first pixel, and the distance in steps
    // is the number of pixels lost. With a step of 3 and a pointer 12 bytes in, skip is 4. A step
    // of 0 would divide by zero and is taken as nothing skipped.
    int64_t skip = pd.vec_step ? (pd.vec_ptr - vec->viewData()) / pd.vec_step : 0;
    // Relies on the column kinds being numbered from COLUMN upward, after the row kinds.
    place.along_column = vec->viewKind() >= PIX_VEC::COLUMN;
    // The origin is subtracted here, so x and y must be the same ones the run was placed with. For
    // a row at 30 with x 10, a buffer left of 4, divisor 1 and skip 4, the column is 30 - 10 - 4 +
    // 4 = 20. The skip is added after the division, and on the axis the run follows.
    place.column = (int64_t(vec->viewX()) - x - buffer_bbox.left) / divisor + (place.along_column ? 0 : skip);
    place.row = (int64_t(vec->viewY()) - y - buffer_bbox.top) / divisor + (place.along_column ? skip : 0);
    // A run starting before the buffer is dropped whole; it is not moved forward to the first
    // pixel that would lie inside.
    if (place.row < 0 || place.column < 0 || place.row >= rows || place.column >= columns)
        return place;
    // Pixels left from the start to the buffer's edge along the run. Starting at column 95 of 100,
    // a run of 20 is cut to 5.
    int64_t room = place.along_column ? rows - place.row : columns - place.column;
    place.count = int32_t(std::min<int64_t>(pd.count, room));
    return place;
}

// ---- The fast path ----

void TILE::fastCompositePixels(PIX_VEC_LIST *list, int32_t x, int32_t y, int32_t opacity, Boolean use_alpha,
                               Boolean invert_alpha, Boolean skip_blend_if, uint8_t blend_if_mode,
                               uint8_t blend_mode, uint8_t channel_flags, uint32_t blend_if_range,
                               char *second_colour, int replace_mode)
{
    CALL_GUARD guard;
    const char *where = "TILE::fastCompositePixels( PIX_VEC_LIST *, long x, long y, long opacity, Boolean "
                        "use_alpha, Boolean invert_alpha, Boolean skip_blend_if, u_char, u_char, u_char, u_int, "
                        "char *, int replace_mode )";
    if (!checkEditable(where))
        return;
    // The direct writes below have no blend-if step, so a call that wants it goes through the
    // routine tables instead. replace_mode has no influence on that path.
    if (!skip_blend_if) {
        compositeList(list, x, y, variantSlot(OP_COMPOSITE_WITH_OPACITY, use_alpha, invert_alpha), opacity, nullptr,
                      second_colour, FALSE, 0, -1, FALSE, blend_if_mode, blend_mode, channel_flags, blend_if_range);
        return;
    }
    int32_t src_bytes = list->viewBytesPerPixel();
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && !errorPending()) {
        // The direct writes take each run as contiguous, which only rows are.
        if (!isRowKind(vec->viewKind())) {
            // Kinds are checked as the walk reaches them, so rows ahead of the first column in the
            // list have already been written when the error is raised.
            reportInvalidInvocation(where);
            return;
        }
        Proc_Data pd;
        initForPixVec(vec, x, y, &pd, 1);
        if (errorPending())
            return;
        if (pd.count > 0)
            fastWriteVector(pd, src_bytes, list->viewPixelType(), opacity, use_alpha, replace_mode);
        list->viewNextVec(&vec, &found);
    }
}

// Writes one placed row by direct arithmetic instead of the routine tables. It expects byte 0 of a
// pixel to be its alpha and the colour bytes to be already multiplied by it. pd.count must be
// above zero, as the caller ensures.
void TILE::fastWriteVector(const Proc_Data &pd, int32_t src_bytes, Otype src_type, int32_t opacity,
                           Boolean use_alpha, int replace_mode)
{
    // Only the bytes both pixel types have are touched; further bytes of a wider tile pixel keep
    // their values.
    const int32_t n = std::min(src_bytes, bytes_per_pixel);
    const int64_t o = opacity;
    // Stretches 0 to 255 onto 0 to 256, so that f and h add up to 256 and the division by 256 is
    // exact at both ends: 128 stays 128, 129 becomes 130 and 255 becomes 256. At opacity 128,
    // source 200 over 100 gives (128 * 200 + 128 * 100) / 256 = 150.
    const int64_t f = o <= 128 ? o : o + 1;
    const int64_t h = 256 - f;
    const unsigned char *s = pd.vec_ptr;
    unsigned char *d = pd.tile_ptr;
    // One copy for the whole run is possible only because both sides have the same pixel layout
    // and the caller admits rows alone. With differing types, the loop below copies pixel by
    // pixel.
    if (replace_mode && o == 255 && src_type == pixel_type) {
        std::memcpy(d, s, size_t(pd.count) * size_t(src_bytes));
        return;
    }
    for (int32_t i = 0; i < pd.count; ++i, s += pd.vec_step, d += pd.tile_step) {
        // Both alphas are read before anything is written. The loops below overwrite byte 0 of the
        // tile pixel first, and the other channels still need the old value.
        const int64_t sa = s[0], da = d[0];
        const bool both_opaque = sa == 255 && da == 255;
        // Replacement ignores both alphas: the alpha byte is copied or mixed like any other
        // channel.
        if (replace_mode) {
            if (o == 255)
                std::memcpy(d, s, size_t(n));
            else
                for (int32_t b = 0; b < n; ++b)
                    d[b] = uint8_t((f * s[b] + h * d[b]) / 256);
            continue;
        }
        // With both pixels opaque the result is opaque as well, so the mix starts at byte 1 and
        // leaves the alpha at 255. No alpha products are needed, only the opacity weights.
        if (both_opaque) {
            if (o == 255)
                std::memcpy(d, s, size_t(n));
            else
                for (int32_t b = 1; b < n; ++b)
                    d[b] = uint8_t((f * s[b] + h * d[b]) / 256);
            continue;
        }
        for (int32_t b = 0; b < n; ++b) {
            // The products need 64 bits: four factors of 255 come to 4228250625, more than a
            // signed 32-bit integer holds.
            const int64_t sb = s[b], db = d[b];
            int64_t v;
            // Source over tile, with a further factor of 255 in the divisor for each extra weight:
            // 65025 is 255 squared and 16581375 is 255 cubed. use_alpha also weights the source by
            // the tile's alpha, so a transparent tile pixel stays as it is. In the first case, sa
            // 128, sb 100 and db 200 give 100 + 200 * 127 / 255 = 199.
            if (o == 255 && !use_alpha)
                v = sb + db * (255 - sa) / 255;
            else if (o == 255)
                v = (da * sb * 255 + db * (65025 - sa * da)) / 65025;
            else if (!use_alpha)
                v = (db * (65025 - o * sa) + o * sb * 255) / 65025;
            else
                v = (da * o * sb * 255 + db * (16581375 - da * o * sa)) / 16581375;
            d[b] = uint8_t(v);
        }
    }
}

// ---- Constant-opacity strokes ----

void TILE::compositePixelForConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                                         Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                                         uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                                         Boolean keep_inside)
{
    CALL_GUARD guard;
    // The TRUE selects the For-form: the paint is the given colour faded by the opacity, so a null
    // colour is reported as an invalid call.
    paintWithConstOpacity(list, before_tile, opacity, colour, TRUE, skip_blend_if, blend_if_mode, blend_mode,
                          channel_flags, blend_if_range, second_colour, keep_inside,
                          "TILE::compositePixelForConstOpacity( PIX_VEC_LIST *, TILE *before_tile, long opacity, "
                          "char *colour, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char *, Boolean "
                          "keep_inside )");
}

// The With-form takes its paint from the vectors' own pixels, rescaled to the opacity. A list of
// type OTYPE_MASK is therefore refused, while colour may be null and matters only to the blend-if
// step.
void TILE::compositePixelWithConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                                          Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                                          uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                                          Boolean keep_inside)
{
    CALL_GUARD guard;
    paintWithConstOpacity(list, before_tile, opacity, colour, FALSE, skip_blend_if, blend_if_mode, blend_mode,
                          channel_flags, blend_if_range, second_colour, keep_inside,
                          "TILE::compositePixelWithConstOpacity( PIX_VEC_LIST *, TILE *before_tile, long opacity, "
                          "char *colour, Boolean skip_blend_if, u_char, u_char, u_char, u_int, char *, Boolean "
                          "keep_inside )");
}

namespace {

// The For-form paint pixel: every channel of the colour faded by the
// opacity, rounded.
void buildFadedColour(const unsigned char *colour, int32_t channels, int32_t opacity, unsigned char *paint)
{
    // The alpha byte is faded along with the rest, which keeps the colour consistent with its
    // alpha. Adding 127 rounds to nearest: 200 at opacity 128 gives (25600 + 127) / 255 = 100.
    for (int32_t i = 0; i < channels; ++i)
        paint[i] = uint8_t((int64_t(colour[i]) * opacity + 127) / 255);
}

// The With-form paint pixel: the vector pixel's colour taken out of its own
// alpha and put under the stroke's opacity instead.  False for a pixel of
// alpha 0, which is skipped.
bool buildRescaledPixel(const unsigned char *pixel, int32_t channels, int32_t opacity, unsigned char *paint)
{
    // Byte 0 is the pixel's alpha and the divisor further down, so 0 has to be turned away before
    // the loop.
    int32_t a = pixel[0];
    if (a == 0)
        return false;
    paint[0] = uint8_t(opacity);
    for (int32_t i = 1; i < channels; ++i) {
        // Dividing by the pixel's alpha undoes its own coverage, and the opacity then takes its
        // place. A channel of 51 under alpha 102 is at half strength, so at opacity 200 it becomes
        // (127.5 * 200 + 127) / 255, cut to 100. A channel no larger than its alpha ends no larger
        // than the opacity.
        double v = (double(pixel[i]) * 255.0 / a * opacity + 127.0) / 255.0;
        paint[i] = uint8_t(int64_t(v));
    }
    return true;
}

} // namespace

// Every plop is composited onto the tile's content before the stroke (in a
// scratch row) and the tile is pulled towards that result by the plop's
// coverage, so that overlapping plops converge instead of building up.
void TILE::paintWithConstOpacity(PIX_VEC_LIST *list, TILE *before_tile, int32_t opacity, char *colour,
                                 Boolean for_form, Boolean skip_blend_if, uint8_t blend_if_mode, uint8_t blend_mode,
                                 uint8_t channel_flags, uint32_t blend_if_range, char *second_colour,
                                 Boolean keep_inside, const char *where)
{
    if (!checkEditable(where))
        return;
    Otype list_type = list->viewPixelType();
    // A mask list holds coverage and no colours, so the routines are loaded for the tile's own
    // type, and the given colour is read as a pixel of that type.
    Otype src_type = list_type == OTYPE_MASK ? pixel_type : list_type;
    // The scratch copy reads the before tile at this tile's stored
    // positions; the With-form reads the list's own colours, which a mask
    // list has not.
    if (!before_tile || before_tile->pixel_type != pixel_type || before_tile->width != width ||
        before_tile->height != height || !before_tile->data || (for_form && !colour) ||
        (!for_form && list_type == OTYPE_MASK) || src_type < 1 || src_type >= OTYPE_COUNT) {
        reportInvalidInvocation(where);
        return;
    }
    // An empty list or a tile without data is no error; there is simply nothing to paint.
    const BBOX &list_box = list->viewBBox();
    if (list_box.isEmpty() || !data)
        return;
    // Sized once for the width of the list's box, edges included, so that the same scratch row
    // serves one vector after another.
    int64_t scratch_pixels = int64_t(list_box.right) - list_box.left + 1;
    // The non-throwing form of new returns null on failure, which is then reported through the
    // error slots like the other errors here.
    std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[size_t(scratch_pixels) *
                                                                              size_t(bytes_per_pixel)]);
    if (!scratch) {
        reportOutOfMemory(where);
        return;
    }
    loadRoutines(src_type, pixel_type, keep_inside ? OP_COMPOSITE_INSIDE : OP_COMPOSITE);
    loadBlendIf(src_type);
    const bool blend_if = !skip_blend_if && blend_if_routine && pixel_routine;
    const int32_t channels = pixChannelCount[src_type];
    unsigned char paint[MAX_PIXEL_BYTES] = {};
    // Without the blend-if step the For-form paint is the same for the whole stroke, so it is
    // built once. With the step it is rebuilt for each pixel from the colour the blend-if routine
    // leaves.
    if (for_form)
        buildFadedColour(reinterpret_cast<unsigned char *>(colour), channels, opacity, paint);

    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && !errorPending()) {
        // The scratch row is filled with one contiguous copy, which would be wrong for a column.
        if (!isRowKind(vec->viewKind())) {
            reportInvalidInvocation(where);
            return;
        }
        Proc_Data pd;
        // The origin is zero because this call takes no offset: the vectors' positions are used as
        // they stand.
        initForPixVec(vec, 0, 0, &pd, 1);
        if (errorPending())
            return;
        // Keeps the copy within the scratch row, should a vector be longer than the list's box is
        // wide.
        int32_t n = int32_t(std::min<int64_t>(pd.count, scratch_pixels));
        if (n > 0) {
            // The same byte offset is used in both tiles; the checks on type, width and height
            // above are what make it point at the same pixel.
            const unsigned char *before = before_tile->data + (pd.tile_ptr - data);
            std::memcpy(scratch.get(), before, size_t(n) * size_t(bytes_per_pixel));
            compositePaintOntoScratch(pd, n, scratch.get(), before, paint, channels, opacity, for_form, blend_if,
                                      reinterpret_cast<unsigned char *>(colour),
                                      reinterpret_cast<unsigned char *>(second_colour), blend_if_mode, blend_mode,
                                      channel_flags, blend_if_range);
            // On an error the scratch row may be half done, so it is dropped and this run of the
            // tile stays unwritten.
            if (errorPending())
                return;
            blendScratchIntoTile(pd, n, scratch.get(), for_form, keep_inside);
        }
        list->viewNextVec(&vec, &found);
    }
}

void TILE::compositePaintOntoScratch(const Proc_Data &pd, int32_t n, unsigned char *scratch,
                                     const unsigned char *before, unsigned char *paint, int32_t channels,
                                     int32_t opacity, Boolean for_form, bool blend_if, unsigned char *colour,
                                     unsigned char *second_colour, uint8_t blend_if_mode, uint8_t blend_mode,
                                     uint8_t channel_flags, uint32_t blend_if_range)
{
    // A constant paint over a contiguous scratch row needs no pixel loop. The paint serves as both
    // source and colour, with steps of 0, while the scratch advances one pixel at a time.
    if (for_form && !blend_if) {
        runRoutines(ROUTINE_PAIR{pixel_routine, block_routine}, paint, scratch, 0, paint, 1, n, 0, bytes_per_pixel, 0,
                    0, 0);
        return;
    }
    for (int32_t i = 0; i < n && !errorPending(); ++i) {
        unsigned char *vec_pixel = pd.vec_ptr + ptrdiff_t(i) * pd.vec_step;
        unsigned char *dst = scratch + ptrdiff_t(i) * bytes_per_pixel;
        if (blend_if) {
            const unsigned char *src = vec_pixel;
            // The given colour comes first, then second_colour, then the vector's own pixel. Being
            // set inside the loop, c does not carry over what the blend-if routine chose for the
            // pixel before.
            const unsigned char *c = colour ? colour : (second_colour ? second_colour : vec_pixel);
            blend_if_routine(&src, before + ptrdiff_t(i) * bytes_per_pixel, dst, &c, colour != nullptr,
                             blend_if_mode, blend_mode, channel_flags, blend_if_range);
            // The paint is built after the blend-if step because that step may have redirected the
            // pointers: the For-form fades c, and the With-form rescales src. A skipped pixel
            // leaves the scratch holding the content from before the stroke.
            if (for_form)
                buildFadedColour(c, channels, opacity, paint);
            else if (!buildRescaledPixel(src, channels, opacity, paint))
                continue;
        } else if (!buildRescaledPixel(vec_pixel, channels, opacity, paint)) {
            continue;
        }
        // The opacity is already worked into the paint, so the value argument is 0 and the paint
        // acts as both source and colour.
        applyOne(paint, dst, 0, paint);
    }
}

void TILE::blendScratchIntoTile(const Proc_Data &pd, int32_t n, const unsigned char *scratch, Boolean for_form,
                                Boolean keep_inside)
{
    for (int32_t i = 0; i < n; ++i) {
        // The first byte of the vector's pixel is the plop's coverage, be it a mask value or the
        // alpha of a colour pixel.
        const int64_t w = pd.vec_ptr[ptrdiff_t(i) * pd.vec_step];
        unsigned char *d = pd.tile_ptr + ptrdiff_t(i) * pd.tile_step;
        const unsigned char *r = scratch + ptrdiff_t(i) * bytes_per_pixel;
        // Fixed before the channel loop, which overwrites d[0] on its first pass. For the
        // With-form the weight is out of 65025: coverage times 255, or coverage times the tile's
        // alpha when keep_inside is set, so that transparent tile pixels do not change.
        const int64_t weight = for_form ? w : (keep_inside ? w * d[0] : w * 255);
        for (int32_t b = 0; b < bytes_per_pixel; ++b) {
            // Signed, as the tile may lie above or below the target. With the tile at 100, the
            // target at 200 and coverage 51, the first plop gives 100 + 51 * 100 / 255 = 120 and
            // the second 120 + 16 = 136. The steps shrink and do not pass the target.
            int64_t diff = int64_t(r[b]) - d[b];
            d[b] = uint8_t(for_form ? d[b] + w * diff / 255 : d[b] + diff * weight / 65025);
        }
    }
}

// ---- One channel from a buffer ----

void TILE::compositeChannelFromBuffer(PIX_VEC_LIST *list, int32_t channel, int32_t x, int32_t y, uint32_t opacity,
                                      const char *buffer, const BBOX &buffer_bbox, int32_t buffer_byte,
                                      int32_t buffer_step)
{
    CALL_GUARD guard;
    const char *where = "TILE::compositeChannelFromBuffer( PIX_VEC_LIST *, long channel, long x, long y, u_int "
                        "opacity, const char *buffer, const BBOX& buffer_bbox, long buffer_byte, long buffer_step )";
    if (!checkEditable(where))
        return;
    // channel is a byte position in the tile's pixel, and buffer_byte one within a buffer pixel of
    // buffer_step bytes. Positions outside these are reported, whereas a null buffer or an empty
    // box below is passed over silently.
    if (channel < 0 || channel >= bytes_per_pixel || buffer_byte < 0 || buffer_byte >= buffer_step) {
        reportInvalidInvocation(where);
        return;
    }
    if (!buffer || buffer_bbox.isEmpty())
        return;
    const int64_t buffer_columns = int64_t(buffer_bbox.right) - buffer_bbox.left + 1;
    const int64_t buffer_rows = int64_t(buffer_bbox.bottom) - buffer_bbox.top + 1;
    // Widened to signed 64 bits, so that the subtraction and the products below are not done in
    // unsigned 32-bit arithmetic.
    const int64_t o = opacity;
    auto *bytes = reinterpret_cast<const unsigned char *>(buffer);
    walkPlacedRuns(this, list, x, y, [&](PIX_VEC *vec, const Proc_Data &pd) {
        // Divisor 1: this buffer holds one pixel per unit of its box, unlike the mask buffer
        // above, which is divided by the tile's scale.
        BUFFER_PLACE place = placeInBuffer(vec, pd, x, y, buffer_bbox, 1, buffer_columns, buffer_rows);
        const unsigned char *v = bytes + (place.row * buffer_columns + place.column) * buffer_step + buffer_byte;
        // Down a column the next value lies a whole buffer row further on; along a row it is the
        // next buffer pixel. buffer_byte stays the same in both cases.
        const ptrdiff_t v_step = place.along_column ? buffer_columns * buffer_step : buffer_step;
        for (int64_t i = 0; i < place.count; ++i, v += v_step) {
            // The weight is the opacity times the first byte of the vector's pixel, out of 65025.
            // At opacity 255 and coverage 128, a tile byte of 100 and a buffer byte of 200 give
            // (32385 * 100 + 32640 * 200) / 65025 = 150. The other bytes of the tile pixel, its
            // alpha included unless channel is 0, are left alone.
            const int64_t t = pd.vec_ptr[i * pd.vec_step];
            unsigned char *d = pd.tile_ptr + i * pd.tile_step + channel;
            *d = uint8_t(((65025 - o * t) * *d + o * t * *v) / 65025);
        }
    });
}
