/*
 * Maps pixel runs through three 256-entry tables, one per colour, and counts a histogram of the
 * colours that pass. Model, line mode, box and histogram live in the stored body, while the curves
 * hang in two reference slots; currentList and currentLine merely point into those lists. Setting
 * the model or mode makes the list that is needed. initEffect must run before _applyEffect,
 * because it turns the curves into tables and clears the counts. endEffect then writes the counts
 * back to the body.
 */
#include "effects/color_corr_effect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/graph_line.h"

using namespace color_corr_offsets;

namespace {

PERS_TYPE_REGISTRAR colorCorrEffectRegistrar(COLOR_CORR_EFFECT_TYPE, buildPersObject<COLOR_CORR_EFFECT>);

constexpr int32_t ERR_NO_COLOR_MODEL = -15500;
constexpr int32_t ERR_BAD_LINE_MODE = -15501;
const char MSG_NO_COLOR_MODEL[] = "No Implementation for the color model.";
const char MSG_BAD_LINE_MODE[] = "Invalid Line Mode";
const char W_CC_SET_MODEL[] = "COLOR_CORR_EFFECT::setColorModel( short new_model )";
const char W_CC_SET_MODE[] = "COLOR_CORR_EFFECT::_setLineMode( short new_line_mode )";
const char W_CC_DRAW_HISTOGRAM[] = "COLOR_CORR_EFFECT::__drawHistogram( )";
const char W_CC_INIT[] = "COLOR_CORR_EFFECT::initEffect( PIX_STORE *, Otype )";

constexpr int32_t CC_CURVE_POINTS = 7;
constexpr int32_t CC_CURVE_VALUE = 1;

// One range test is enough because the five modes are consecutive numbers. A mode still at 0 fails
// it.
bool isLineMode(int32_t mode) { return mode >= COLOR_CORR_ALL_LINES && mode <= COLOR_CORR_MASTER_LINE; }

// Every mode but 204 gives the RGB slot, even one out of range, so validity has to be tested
// separately.
int32_t slotOfMode(int32_t mode) { return mode == COLOR_CORR_MASTER_LINE ? COLOR_CORR_MASTER_SLOT : COLOR_CORR_RGB_SLOT; }

// Whether line `index` (0 the first) of the mode's list is active.
bool lineActiveInMode(int32_t mode, int32_t index)
{
    // The modes run against the list order: 201 picks index 2 (red), 203 picks index 0 (blue).
    switch (mode) {
    case COLOR_CORR_THIRD_LINE:
        return index == 2;
    case COLOR_CORR_SECOND_LINE:
        return index == 1;
    case COLOR_CORR_FIRST_LINE:
        return index == 0;
    default:
        // Reached by 200 and by 204, whose list has a single line.
        return true;
    }
}

// Visits the lines of a list in order (index, line).
template <class VISIT>
void walkLines(GRAPH_LINE_LIST *list, VISIT visit)
{
    if (list == nullptr)
        return;
    GRAPH_LINE *line = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&line, &found);
    // A pending error ends the walk, so a visit that fails is the last one.
    for (int32_t index = 0; found && line != nullptr && !errorPending(); ++index) {
        visit(index, line);
        list->viewNext(&line, &found);
    }
}

// The table of a line: level v to trunc(255 x line(v / 255)), an absent
// line the identity.
void buildLineTable(GRAPH_LINE *line, uint8_t table[256])
{
    // Each level is evaluated as a fraction and truncated. Where the line gives 0.25 for level
    // 128, the entry is trunc(63.75) = 63.
    for (int32_t v = 0; v < 256; ++v) {
        float out = float(v) / 255.0f;
        if (line != nullptr) {
            Boolean found = FALSE;
            line->calOutput(out, &out, &found);
        }
        // The clamp comes before the narrowing to a byte: an output of 1.2 gives 306 and is held
        // at 255, where a bare cast would wrap to 50.
        table[v] = uint8_t(std::clamp(truncatedLevel(255.0f * out), 0, 255));
    }
}

} // namespace

COLOR_CORR_EFFECT::COLOR_CORR_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    // Done ahead of the early returns, so even an effect that fails to load has tables that are
    // filled in.
    tables.setIdentity();
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(COLOR_CORR_EFFECT_TYPE, COLOR_CORR_EFFECT_BODY_BYTES, 2);
    // A new effect has no line mode yet and would fail the checks below, so it stores its defaults
    // and leaves here. The box fields are written in the order viewGraphBox reads them.
    if (isNew()) {
        const BBOX box(0, 0, 128, 128);
        putInt32(body, CC_GRAPH_BOX, box.top);
        putInt32(body, CC_GRAPH_BOX + 4, box.left);
        putInt32(body, CC_GRAPH_BOX + 8, box.right);
        putInt32(body, CC_GRAPH_BOX + 12, box.bottom);
        storeHistogram();
        return;
    }
    if (!isLineMode(viewLineMode())) {
        reportError(ERR_BAD_LINE_MODE, MSG_BAD_LINE_MODE, W_LOAD);
        return;
    }
    if (refCount < 2) {
        reportError(ERR_DAMAGED_OBJECT, "A colour-correction effect has no room for its curve lists", W_LOAD);
        return;
    }
    // Tested here because listIn answers null both for an empty slot and for an object of another
    // kind; without this test a damaged slot would pass as a missing list.
    for (int32_t slot : {COLOR_CORR_RGB_SLOT, COLOR_CORR_MASTER_SLOT}) {
        PERS_OBJECT *held = viewRef(slot);
        if (isPersObjectRef(held) && dynamic_cast<GRAPH_LINE_LIST *>(held) == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A colour-correction effect's curve list is of another kind", W_LOAD);
            return;
        }
    }
    if (!histogram.readRecord(body + CC_HISTOGRAM)) {
        reportError(ERR_DAMAGED_OBJECT, "A colour-correction effect's histogram holds a negative count", W_LOAD);
        return;
    }
    // The current pointers are not stored; they are rebuilt from the mode. After a load the
    // current line is the first of the list.
    currentList = listIn(slotOfMode(viewLineMode()));
    walkLines(currentList, [this](int32_t index, GRAPH_LINE *line) {
        if (index == 0)
            currentLine = line;
    });
}

COLOR_CORR_EFFECT::~COLOR_CORR_EFFECT()
{
    // The effect owns both lists and deletes them with their lines, except while unloading, when
    // they are left alone.
    if (refCount < 2 || isUnloading())
        return;
    deleteList(COLOR_CORR_RGB_SLOT);
    deleteList(COLOR_CORR_MASTER_SLOT);
}

GRAPH_LINE_LIST *COLOR_CORR_EFFECT::listIn(int32_t slot) const
{
    // Slots count from 1, so slot 2 needs a refCount of at least 2.
    PERS_OBJECT *held = refCount >= slot ? viewRef(slot) : nullptr;
    return isPersObjectRef(held) ? dynamic_cast<GRAPH_LINE_LIST *>(held) : nullptr;
}

void COLOR_CORR_EFFECT::deleteList(int32_t slot)
{
    GRAPH_LINE_LIST *list = listIn(slot);
    // The borrowed pointers are dropped before the list they point into is freed.
    if (list == currentList)
        currentList = nullptr, currentLine = nullptr;
    // The slot is emptied first, so it never refers to a deleted list.
    setRef(slot, nullptr);
    if (list == nullptr)
        return;
    list->deleteAll();
    delete list;
}

BBOX COLOR_CORR_EFFECT::viewGraphBox() const
{
    return BBOX(getInt32(body, CC_GRAPH_BOX), getInt32(body, CC_GRAPH_BOX + 4), getInt32(body, CC_GRAPH_BOX + 8),
                getInt32(body, CC_GRAPH_BOX + 12));
}

int16_t COLOR_CORR_EFFECT::viewColorModel() const { return getInt16(body, CC_COLOR_MODEL); }
int16_t COLOR_CORR_EFFECT::viewLineMode() const { return getInt16(body, CC_LINE_MODE); }

void COLOR_CORR_EFFECT::storeHistogram() { histogram.storeRecord(body + CC_HISTOGRAM); }

void COLOR_CORR_EFFECT::setColorModel(int16_t new_model)
{
    CALL_GUARD guard;
    if (new_model != COLOR_CORR_RGB_MODEL) {
        reportError(ERR_NO_COLOR_MODEL, MSG_NO_COLOR_MODEL, W_CC_SET_MODEL);
        return;
    }
    // The mode goes first because it can fail while making the list. The model is written only on
    // success, so after a failure on a new effect initEffect still refuses to run.
    _setLineMode(COLOR_CORR_ALL_LINES);
    if (!errorPending())
        putInt16(body, CC_COLOR_MODEL, new_model);
}

GRAPH_LINE_LIST *COLOR_CORR_EFFECT::makeList(int32_t slot, const char *where)
{
    // A list already held is returned as it is, so curves edited earlier survive a switch to the
    // other list and back.
    if (GRAPH_LINE_LIST *held = listIn(slot))
        return held;
    // Colours as red, green, blue fractions: the RGB lines map blue, green
    // and red in that order.
    static const float rgb_colours[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    static const float master_colour[1][3] = {{0.75f, 0.75f, 0.75f}};
    const float(*colours)[3] = slot == COLOR_CORR_RGB_SLOT ? rgb_colours : master_colour;
    const int32_t lines = slot == COLOR_CORR_RGB_SLOT ? 3 : 1;
    auto *list = new (std::nothrow) GRAPH_LINE_LIST(GRAPH_LINE_LIST::newArgs());
    if (list == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    const BBOX box = viewGraphBox();
    for (int32_t i = 0; i < lines && !errorPending(); ++i) {
        auto *line = new (std::nothrow) GRAPH_LINE(box, colours[i], CC_CURVE_POINTS, CC_CURVE_VALUE, GRAPH_LINE::newArgs());
        if (line == nullptr) {
            reportOutOfMemory(where);
            break;
        }
        // This line has not joined the list yet, so the list's own cleanup below would miss it.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete line;
            break;
        }
        list->addAtEnd(line);
    }
    // All or nothing: a partly filled list is deleted with its lines, and the slot is set only
    // once every line is in place.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list->deleteAll();
        delete list;
        return nullptr;
    }
    setRef(slot, list);
    return list;
}

void COLOR_CORR_EFFECT::_setLineMode(int16_t new_line_mode)
{
    CALL_GUARD guard;
    // Stored before the hook is called, because __drawHistogram checks the mode it reads from the
    // body.
    putInt16(body, CC_LINE_MODE, new_line_mode);
    __drawHistogram();
    if (errorPending())
        return;
    // Needed besides the hook's check, which is skipped while there is no current list, as on the
    // first call.
    if (!isLineMode(new_line_mode)) {
        reportError(ERR_BAD_LINE_MODE, MSG_BAD_LINE_MODE, W_CC_SET_MODE);
        return;
    }
    GRAPH_LINE_LIST *list = makeList(slotOfMode(new_line_mode), W_CC_SET_MODE);
    if (list == nullptr)
        return;
    currentList = list;
    // Every line's flag is rewritten, so going from 201 to 200 switches blue and green on again.
    // The current line ends as the last one visited: red in the RGB list, the grey line in the
    // master list.
    walkLines(list, [this, new_line_mode](int32_t index, GRAPH_LINE *line) {
        line->setActive(lineActiveInMode(new_line_mode, index) ? TRUE : FALSE);
        currentLine = line;
    });
    _drawLines(FALSE);
}

void COLOR_CORR_EFFECT::__drawHistogram()
{
    if (currentList == nullptr)
        return;
    if (!isLineMode(viewLineMode()))
        reportError(ERR_BAD_LINE_MODE, MSG_BAD_LINE_MODE, W_CC_DRAW_HISTOGRAM);
}

void COLOR_CORR_EFFECT::_drawLines(Boolean) {}

void COLOR_CORR_EFFECT::initEffect(PIX_STORE *store_ptr, Otype type)
{
    CALL_GUARD guard;
    // Checked before the base class binds the store, so an effect without a model is refused while
    // still unbound.
    if (viewColorModel() != COLOR_CORR_RGB_MODEL) {
        reportError(ERR_NO_COLOR_MODEL, MSG_NO_COLOR_MODEL, W_CC_INIT);
        return;
    }
    POINT_EFFECT::initEffect(store_ptr, type);
    if (errorPending())
        return;
    // This effect's own lines: table k - 1 maps colour channel k (red,
    // green, blue), which the third, second and first RGB line map.
    GRAPH_LINE *chosen[3] = {nullptr, nullptr, nullptr};
    const int32_t mode = viewLineMode();
    currentList = listIn(slotOfMode(mode));
    if (mode == COLOR_CORR_MASTER_LINE) {
        // All three channels share the one line, which gives three equal tables.
        walkLines(currentList, [&chosen](int32_t index, GRAPH_LINE *line) {
            if (index == 0)
                chosen[0] = chosen[1] = chosen[2] = line;
        });
    } else {
        walkLines(currentList, [&chosen](int32_t index, GRAPH_LINE *line) {
            if (index < 3)
                chosen[2 - index] = line;
        });
    }
    // Identity first, so that an error during the loop leaves the remaining tables neutral instead
    // of holding the curves of an earlier application.
    tables.setIdentity();
    for (int32_t k = 0; k < 3 && !errorPending(); ++k)
        buildLineTable(chosen[k], tables.level[k]);
    histogram.reset();
}

void COLOR_CORR_EFFECT::endEffect()
{
    // The runs count into the member alone; the body's record catches up here.
    storeHistogram();
    POINT_EFFECT::endEffect();
}

void COLOR_CORR_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    CALL_GUARD guard;
    // Counted from the scan vector before mapping, so the histogram describes the incoming
    // colours.
    histogram.updateHistogramArrForPixVec(scan);
    if (errorPending())
        return;
    // The work run is both source and destination of the table lookup.
    mapVectorRun(scan, edit, count, OTYPE_RGBA,
                 [this, count](unsigned char *work) { tables.mapRun(work, work, uint32_t(count), OTYPE_RGBA); });
}

// ---- Settings between effects

void COLOR_CORR_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    CALL_GUARD guard;
    auto *other = dynamic_cast<COLOR_CORR_EFFECT *>(other_effect_ptr);
    // An effect of another type is left untouched and no error is reported.
    if (other == nullptr || other->viewType() != COLOR_CORR_EFFECT_TYPE)
        return;
    POINT_EFFECT::_copyTo(other);
    storeHistogram();
    // Covers 32 - 12 = 20 bytes: the box (16), the model (2) and the line mode (2).
    std::memcpy(other->body + CC_GRAPH_BOX, body + CC_GRAPH_BOX, size_t(CC_HISTOGRAM - CC_GRAPH_BOX));
    other->histogram = histogram;
    other->storeHistogram();
    const int32_t mode = viewLineMode();
    // Without a valid mode there is no current list to copy, and the copy ends with the settings.
    if (!isLineMode(mode))
        return;
    const int32_t slot = slotOfMode(mode);
    GRAPH_LINE_LIST *list = listIn(slot);
    if (list == nullptr)
        return;
    GRAPH_LINE_LIST *copy = nullptr;
    list->duplicate(&copy);
    // If duplication fails, the other effect keeps the list it had.
    if (errorPending() || copy == nullptr)
        return;
    // The old list is deleted only when it is not the copy itself, which would otherwise be freed
    // just before being stored. The list in the other slot is not touched.
    if (other->listIn(slot) != copy)
        other->deleteList(slot);
    other->setRef(slot, copy);
    other->currentList = copy;
    other->currentLine = nullptr;
    walkLines(copy, [other](int32_t, GRAPH_LINE *line) { other->currentLine = line; });
}

Boolean COLOR_CORR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const COLOR_CORR_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != COLOR_CORR_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    const BBOX a = viewGraphBox(), b = other->viewGraphBox();
    const bool both_empty = a.isEmpty() && b.isEmpty();
    const bool boxes = both_empty || (a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom);
    // The histogram counts too: two effects with equal settings differ once they have been applied
    // to different pixels.
    return boxes && viewColorModel() == other->viewColorModel() && viewLineMode() == other->viewLineMode() &&
                   histogram == other->histogram
               ? TRUE
               : FALSE;
}
