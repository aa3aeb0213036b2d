/*
 * Keeps a table of brushes indexed by category, row and column, backed by the session's default
 * brush library, and tracks the current choice for painting. initialize must run first: it makes
 * the template shapes, then fills the table from the library's list, or generates both when the
 * session has no library. Lookups go through entryAt, which answers null for an absent place, and
 * selection changes end by acquiring the current brush's tip. Opacity, spacing, fade and channels
 * live in the settings object, not here. Thumbnail rows borrow tips from table entries, so they
 * are dropped whenever the table is rebuilt.
 */
#include "paint/brush_box.h"

#include <new>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/freehand_str.h"
#include "geometry/polypoint.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "pixels/pix_store.h"
#include "platform/user_folders.h"
#include "resources/string_table.h"

namespace {

const char W_INITIALIZE[] = "CBrushBox::_initializeBrushes(  )";
const char W_OPACITY[] = "CBrushBox::setCurrentOpacity( float  )";
const char W_GC[] = "CBrushBox::setCurrentGC( int )";
const char W_REPLACE[] = "CBrushBox::replaceCurrentBrush( BRUSH *, CWnd * )";

// String resource that gives the file name of a newly created default library.
constexpr int32_t DEFAULT_LIBRARY_NAME = 5013;

// The table's settings by category: roundness, angle, and the softness of
// each row and the base size of each column.
struct CATEGORY {
    // Used only when a library is generated; brushes read from an existing library keep their own
    // shape. For example category 1, row 2, column 4 gives a 9 by 9 brush of softness 0.5,
    // roundness 0.333 and angle -45.
    float roundness;
    float angle;
    float softness[BRUSH_BOX_ROWS];
    float size[BRUSH_BOX_COLUMNS];
};
const CATEGORY categories[BRUSH_BOX_CATEGORIES] = {
    {1.0f, 0.0f, {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}, {1, 3, 4, 6, 9, 13, 18, 23, 30, 38, 46, 54}},
    {0.333f, -45.0f, {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}, {1, 3, 4, 6, 9, 13, 18, 23, 30, 38, 46, 54}},
    {1.0f, 0.0f, {0, 0, 0, 0, 0}, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
};

// Null when the library's root is missing or is not a linked list. Both callers treat that as an
// error, so the reference is checked before the cast touches it.
PERS_LINKED_LIST *rootList(BRUSH_LIBRARY *library)
{
    PERS_OBJECT *list = nullptr;
    library->viewRootRef1(&list);
    return isPersObjectRef(list) ? dynamic_cast<PERS_LINKED_LIST *>(list) : nullptr;
}

// The fraction is cut off, so a base size of 4.7 is captioned 4; an empty place gets 0.
int32_t caption(const BRUSH *brush) { return brush == nullptr ? 0 : int32_t(brush->viewBaseSize()); }

} // namespace

// ---------------------------------------------------------------------------
// The thumbnail rows of a box without an application

void BRUSH_THUMBNAIL_ROW::refreshItem(int32_t column, CWnd *window, PIX_STORE *tip, int32_t caption)
{
    // Replaces the first item of that column in place, which keeps the order of the row. A column
    // not yet in the row is appended instead.
    for (ITEM &item : items)
        if (item.column == column) {
            item = {column, window, tip, caption};
            return;
        }
    addItem(column, window, tip, caption);
}

// ---------------------------------------------------------------------------
// Life

CBrushBox::CBrushBox() = default;

// Frees the rows and templates only. The brushes in the table are members of the library's list
// and are left to it.
CBrushBox::~CBrushBox()
{
    delete thumbnailRow;
    delete secondRow;
    for (GEOM_COMP *&shape : templates) {
        delete shape;
        shape = nullptr;
    }
}

CBrushBox &CBrushBox::instance()
{
    // Built on the first call and shared by every later caller.
    static CBrushBox box;
    return box;
}

// The object is referred to, not copied, so it must stay alive while it is set. Passing null goes
// back to the box's own settings.
void CBrushBox::setSettings(CBrushSettings *settings) { settings_ = settings != nullptr ? settings : &ownSettings; }

void CBrushBox::makeTemplates()
{
    // The first slot stands for all four, so repeated calls from initialize and setCurrentGC build
    // nothing new.
    if (templates[0] != nullptr)
        return;
    templates[0] = new (std::nothrow) FREEHAND_STR(FALSE);
    templates[1] = new (std::nothrow) CONTROLLED_STR(FALSE);
    templates[2] = new (std::nothrow) CONTROLLED_CUR(FALSE);
    templates[3] = new (std::nothrow) POLYPOINT(POLYPOINT::newArgs());
    for (GEOM_COMP *shape : templates)
        if (shape == nullptr)
            reportOutOfMemory(W_INITIALIZE);
}

// Both arguments are ignored. The start is category 0, row 2, column 4, which in a generated table
// is the round brush of size 9 and softness 0.5. The selection is set before the table is built
// because _rebuildCurrentRow reads it.
void CBrushBox::initialize(uint8_t, uint8_t)
{
    CALL_GUARD guard;
    makeTemplates();
    if (errorPending())
        return;
    category_ = 0;
    row_ = 2;
    column_ = 4;
    gcIndex = 0;
    gcShape = templates[0];
    _initializeBrushes();
    if (errorPending())
        return;
    _rebuildCurrentRow();
    setCurrentGC(0);
    setCurrentLevel(70);
}

void CBrushBox::forgetBrushes()
{
    table.clear();
    delete thumbnailRow;
    thumbnailRow = nullptr;
    // No real category or row is -1, so the next viewThumbnailRow is forced to refill its row.
    thumbnailCategory = thumbnailRowIndex = -1;
    delete secondRow;
    secondRow = nullptr;
}

// ---------------------------------------------------------------------------
// Building the table

void CBrushBox::_initializeBrushes()
{
    CALL_GUARD guard;
    forgetBrushes();
    // Every place exists from here on, even if a later step fails, so indexing by position stays
    // within the table and unfilled places remain default entries.
    table.assign(size_t(BRUSH_BOX_ENTRIES), ENTRY());
    SESSION *session = SESSION::current();
    if (session == nullptr) {
        reportInvalidInvocation(W_INITIALIZE);
        return;
    }
    BRUSH_LIBRARY *library = session->viewDefaultBrushLibrary();
    // Decides the whole run: without a library each brush is made from the categories table and
    // appended; with one, the brushes are read and nothing is written back.
    const bool generate = library == nullptr;
    if (generate) {
        BRUSH_LIB_DIRECTORY *folder = nullptr;
        session->viewCurrentBrushLibDir(&folder);
        if (errorPending())
            return;
        if (folder == nullptr) {
            reportInvalidInvocation(W_INITIALIZE);
            return;
        }
        // The folder of a first start may not be there yet.
        createFolderPath(folder->viewPath()->viewString());
        TY_PATH path(folder->viewPath()->viewString());
        path.setFileName(::loadString(DEFAULT_LIBRARY_NAME));
        CACHE_MANAGER *cache = nullptr;
        session->viewCacheManager(&cache);
        library = new (std::nothrow) BRUSH_LIBRARY(static_cast<const TY_PATH *>(&path), cache);
        if (library == nullptr) {
            reportOutOfMemory(W_INITIALIZE);
            return;
        }
        if (!errorPending())
            library->create();
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete library;
            return;
        }
        // Handed to the session only once create has succeeded; until then a failure deletes it
        // here, so the session never holds a half-made library.
        session->setDefaultBrushLibrary(library);
    }
    PERS_LINKED_LIST *list = rootList(library);
    if (list == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The brush library holds no list of brushes", W_INITIALIZE);
        return;
    }
    OP_RASTER_MGR *manager = nullptr;
    library->viewOpRasterMgr(&manager);
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    if (!generate)
        list->viewFirst(&member, &found);
    // The list carries no indices: a brush's place follows from its order alone, with columns
    // fastest, then rows, then categories. Generating and reading must therefore walk in this same
    // order, or stored brushes would land in the wrong places.
    for (int32_t c = 0; c < BRUSH_BOX_CATEGORIES; ++c) {
        for (int32_t r = 0; r < BRUSH_BOX_ROWS; ++r) {
            for (int32_t k = 0; k < BRUSH_BOX_COLUMNS; ++k) {
                if (errorPending())
                    return;
                BRUSH *brush = nullptr;
                if (!generate) {
                    // A list shorter than the table is no error; the remaining places stay empty,
                    // which is why lookups test for a null brush.
                    if (!found)
                        continue;
                    brush = dynamic_cast<BRUSH *>(member);
                    if (brush == nullptr) {
                        reportError(ERR_DAMAGED_OBJECT, "The brush library holds something other than a brush",
                                    W_INITIALIZE);
                        return;
                    }
                    // Called for its effect on the brush, since no results are asked for. It comes
                    // before the tip size and alpha store are read below.
                    brush->viewAlphas(nullptr, nullptr, nullptr);
                    if (errorPending())
                        return;
                    list->viewNext(&member, &found);
                } else {
                    ELLIPSE_BRUSH *made = new (std::nothrow) ELLIPSE_BRUSH(manager, ELLIPSE_BRUSH::newArgs());
                    if (made == nullptr) {
                        reportOutOfMemory(W_INITIALIZE);
                        return;
                    }
                    if (errorPending()) {
                        NESTED_LEVEL cleanup;
                        delete made;
                        return;
                    }
                    // Softness varies by row and size by column, while roundness and angle are the
                    // same throughout a category.
                    const CATEGORY &cat = categories[c];
                    made->setNominalSize(cat.size[k], cat.size[k]);
                    made->setSoftness(cat.softness[r]);
                    made->setRoundness(cat.roundness);
                    made->setAngle(cat.angle);
                    made->viewAlphas(nullptr, nullptr, nullptr);
                    if (!errorPending())
                        list->addAtEnd(made);
                    if (errorPending()) {
                        NESTED_LEVEL cleanup;
                        delete made;
                        return;
                    }
                    brush = made;
                }
                // Both ways meet here. Frequency and hot spot are set on every brush, read or
                // made, so values stored in the library do not count. The hot spot is the tip's
                // centre in whole pixels: a width of 9 gives 4.
                ENTRY &entry = table[size_t(position(c, r, k))];
                int32_t width = 0, height = 0;
                brush->viewTipSize(width, height);
                brush->setFrequencyPercent(0);
                brush->setHotSpot(LONG_POINT(width / 2, height / 2));
                entry = {brush, width, height, brush->viewAlphaStore()};
            }
        }
    }
    // One commit after the last brush, and only if every one was added without error.
    if (generate && !errorPending())
        library->commit();
}

void CBrushBox::_rebuildCurrentRow()
{
    // Holds table positions rather than brush pointers, so replacing a brush does not leave the
    // row pointing at a deleted one.
    for (int32_t k = 0; k < BRUSH_BOX_COLUMNS; ++k)
        currentRow[k] = position(category_, row_, k);
    columnCopy = column_;
    holdCurrentTip();
}

void CBrushBox::holdCurrentTip()
{
    // A brush once current keeps its tip acquired across strokes, acquired
    // for real, so that a tip read back from the library is open to paint
    // with.  The library outlives the box's table; its tips close with it.
    const ENTRY *entry = entryAt(category_, row_, column_);
    BRUSH *current = entry != nullptr ? entry->brush : nullptr;
    // The count test keeps choosing the same brush again from acquiring its tip a second time.
    if (current != nullptr && current->viewAcquireCount() == 0)
        current->computeAlphas();
}

// The one checked way into the table. It answers null before initialize, after forgetBrushes and
// for indices out of range. The pointer leads into the table itself, so it must not be kept across
// a rebuild.
const CBrushBox::ENTRY *CBrushBox::entryAt(int32_t category, int32_t row, int32_t column) const
{
    if (table.empty() || !inTable(category, row, column))
        return nullptr;
    return &table[size_t(position(category, row, column))];
}

// ---------------------------------------------------------------------------
// Selection

void CBrushBox::viewCurrentBrushIndex(uint8_t *column, uint8_t *category, uint8_t *row) const
{
    *column = column_;
    *category = category_;
    *row = row_;
}

void CBrushBox::viewCurrentBrush(BRUSH **brush) const { viewBrushAt(column_, category_, row_, brush); }

// The public calls take column, category, row, while entryAt takes category, row, column. All are
// small integers, so the compiler will not catch a swapped order.
void CBrushBox::viewBrushAt(uint8_t column, uint8_t category, uint8_t row, BRUSH **brush) const
{
    const ENTRY *entry = entryAt(category, row, column);
    *brush = entry != nullptr ? entry->brush : nullptr;
}

void CBrushBox::viewBrushSize(uint8_t column, uint8_t category, uint8_t row, int32_t *width, int32_t *height) const
{
    const ENTRY *entry = entryAt(category, row, column);
    *width = entry != nullptr ? entry->width : 0;
    *height = entry != nullptr ? entry->height : 0;
}

void CBrushBox::setCurrentBrush(uint8_t column, uint8_t category, uint8_t row)
{
    const ENTRY *entry = entryAt(category, row, column);
    if (entry != nullptr && entry->brush != nullptr) {
        category_ = category;
        row_ = row;
        settings().SetShape(category);
        // The custom category has a row setting of its own, so choosing a custom brush leaves the
        // row remembered for the other categories as it was.
        if (category == CBrushSettings::CUSTOM)
            settings().SetCustomRow(row);
        else
            settings().SetRow(row);
        settings().SetColumn(column);
    }
    _rebuildCurrentRow();
}

// Row and column are kept, so the same place in the other category becomes current. Choosing the
// category already current skips the rebuild.
void CBrushBox::setCurrentCategory(uint8_t category)
{
    if (category == category_)
        return;
    category_ = category;
    _rebuildCurrentRow();
}

void CBrushBox::setCurrentRow(uint8_t row)
{
    if (row == row_)
        return;
    row_ = row;
    _rebuildCurrentRow();
}

// An empty place is ignored and the old column kept. The row has not changed, so its positions
// stand and only the copy of the column and the held tip need updating.
void CBrushBox::setCurrentColumn(uint8_t column)
{
    const ENTRY *entry = entryAt(category_, row_, column);
    if (entry == nullptr || entry->brush == nullptr)
        return;
    column_ = column;
    columnCopy = column;
    holdCurrentTip();
}

// Compares size, softness, roundness and angle exactly, without tolerance, and returns the first
// match in table order. In a freshly generated table a custom brush (size 6, softness 0, round) is
// therefore found as category 0, row 0, column 3. The outputs are left untouched when nothing
// matches.
Boolean CBrushBox::findBrush(const ELLIPSE_BRUSH *brush, uint8_t *column, uint8_t *category, uint8_t *row) const
{
    if (brush == nullptr || brush->viewType() != ELLIPSE_BRUSH_TYPE)
        return FALSE;
    float w = 0, h = 0, softness = 0;
    brush->viewSize(&w, &h);
    brush->viewSoftness(&softness);
    for (int32_t c = 0; c < BRUSH_BOX_CATEGORIES; ++c)
        for (int32_t r = 0; r < BRUSH_BOX_ROWS; ++r)
            for (int32_t k = 0; k < BRUSH_BOX_COLUMNS; ++k) {
                const ENTRY *entry = entryAt(c, r, k);
                if (entry == nullptr || entry->brush == nullptr || entry->brush->viewType() != ELLIPSE_BRUSH_TYPE)
                    continue;
                float ew = 0, eh = 0, es = 0;
                entry->brush->viewSize(&ew, &eh);
                entry->brush->viewSoftness(&es);
                if (ew == w && eh == h && es == softness &&
                    entry->brush->viewTipRoundness() == brush->viewTipRoundness() &&
                    entry->brush->viewTipAngle() == brush->viewTipAngle()) {
                    *column = uint8_t(k);
                    *category = uint8_t(c);
                    *row = uint8_t(r);
                    return TRUE;
                }
            }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Palette settings

void CBrushBox::viewCurrentOpacity(float *opacity) const { *opacity = float(settings().GetOpacity()) * 0.01f; }

void CBrushBox::setCurrentOpacity(float opacity)
{
    // Written as a negated range test so that NaN is refused too. The small margin admits rounding
    // errors around 0 and 1.
    if (!(opacity >= -0.0001f && opacity <= 1.0001f)) {
        reportError(ERR_BRUSH_BOX_OPACITY, "Invalid opacity", W_OPACITY);
        return;
    }
    // Stored as a whole percentage with the fraction cut off: 0.555 becomes 55, and the tolerated
    // 1.0001 still becomes 100.
    settings().SetOpacity(int32_t(opacity * 100.0f));
}

void CBrushBox::viewCurrentLevel(int32_t *level) const { *level = settings().GetSpacing(); }
void CBrushBox::setCurrentLevel(int32_t level) { settings().SetSpacing(level); }
void CBrushBox::viewCurrentFade(int32_t *fade) const { *fade = settings().GetFade(); }
void CBrushBox::viewCurrentChannels(int32_t *channels) const { *channels = settings().GetChannels(); }

void CBrushBox::setCurrentGC(int index)
{
    if (index < 0 || index >= BRUSH_BOX_TEMPLATES) {
        reportError(ERR_BRUSH_BOX_GC, "Invalid GC index", W_GC);
        return;
    }
    // Lets a shape be chosen before initialize has run. A bad index has already returned, leaving
    // the earlier shape current.
    makeTemplates();
    gcIndex = index;
    gcShape = templates[index];
}

// ---------------------------------------------------------------------------
// Custom brushes and thumbnails

void CBrushBox::replaceCurrentBrush(BRUSH *edited, CWnd *window)
{
    CALL_GUARD guard;
    if (edited == nullptr)
        return;
    SESSION *session = SESSION::current();
    BRUSH_LIBRARY *library = session != nullptr ? session->viewDefaultBrushLibrary() : nullptr;
    PERS_LINKED_LIST *list = library != nullptr ? rootList(library) : nullptr;
    if (list == nullptr || table.empty()) {
        reportInvalidInvocation(W_REPLACE);
        return;
    }
    ENTRY &entry = table[size_t(position(category_, row_, column_))];
    OP_RASTER_MGR *manager = nullptr;
    library->viewOpRasterMgr(&manager);
    GEOM_INTERP *copy = nullptr;
    // The box stores a duplicate made with the library's raster manager, so the edited brush stays
    // the caller's.
    edited->duplicate(&copy, manager, nullptr);
    BRUSH *brush = dynamic_cast<BRUSH *>(copy);
    if (errorPending() || brush == nullptr) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    Boolean found = FALSE;
    // The old brush is the key for finding its place in the list, so it must still be alive here.
    // Keeping that place matters because the order decides where the brush is read back next time.
    list->replaceMember(entry.brush, brush, &found);
    if (errorPending() || !found) {
        NESTED_LEVEL cleanup;
        if (!found && !errorPending())
            reportInvalidInvocation(W_REPLACE);
        delete brush;
        return;
    }
    // Deleted only now that the list refers to the new brush; on the failure path above the old
    // one stays in both list and table.
    delete entry.brush;
    int32_t width = 0, height = 0;
    PIX_STORE *tip = nullptr;
    brush->viewAlphas(&width, &height, &tip);
    // Size and tip must be renewed along with the brush, because the old tip pointer came from the
    // brush just deleted.
    entry = {brush, width, height, tip};
    if (!errorPending())
        library->commit();
    // The selection is the same, but the new brush's tip still has to be acquired for painting.
    _rebuildCurrentRow();
    if (thumbnailRow != nullptr && !errorPending())
        thumbnailRow->refreshItem(column_, window, tip, caption(brush));
}

// Adds one item per column even where the table is empty, with a null tip and caption 0, so item
// order matches column order.
void CBrushBox::fillRow(BRUSH_THUMBNAIL_ROW *row, CWnd *window, int32_t category, int32_t row_index)
{
    row->clear();
    for (int32_t k = 0; k < BRUSH_BOX_COLUMNS; ++k) {
        const ENTRY *entry = entryAt(category, row_index, k);
        row->addItem(k, window, entry != nullptr ? entry->tip : nullptr,
                     caption(entry != nullptr ? entry->brush : nullptr));
    }
}

BRUSH_THUMBNAIL_ROW *CBrushBox::viewThumbnailRow(CWnd *window)
{
    if (thumbnailRow == nullptr) {
        thumbnailRow = new (std::nothrow) BRUSH_THUMBNAIL_ROW();
        if (thumbnailRow == nullptr) {
            reportOutOfMemory("CBrushBox::viewThumbnailRow( CWnd * )");
            return nullptr;
        }
    }
    // The row is refilled only when the current category or row differs from what it shows. The
    // window passed in is used only for that refill, and the box keeps ownership of the returned
    // row.
    if (thumbnailCategory != category_ || thumbnailRowIndex != row_) {
        fillRow(thumbnailRow, window, category_, row_);
        thumbnailCategory = category_;
        thumbnailRowIndex = row_;
    }
    return thumbnailRow;
}

// A second row, independent of the current selection. Only one exists at a time: each call deletes
// the one before, so a pointer from an earlier call must no longer be used.
BRUSH_THUMBNAIL_ROW *CBrushBox::newThumbnailRow(CWnd *window, uint8_t category, uint8_t row)
{
    deleteThumbnailRow();
    secondRow = new (std::nothrow) BRUSH_THUMBNAIL_ROW();
    if (secondRow == nullptr) {
        reportOutOfMemory("CBrushBox::newThumbnailRow( CWnd *, uchar, uchar )");
        return nullptr;
    }
    // Category 3 stands for the round medium row.
    if (category == 3) {
        category = 0;
        row = 2;
    }
    fillRow(secondRow, window, category, row);
    return secondRow;
}

void CBrushBox::deleteThumbnailRow()
{
    delete secondRow;
    // Cleared so that a repeated call, or the destructor, does not delete it twice.
    secondRow = nullptr;
}
