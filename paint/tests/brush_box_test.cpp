// The brush box: its table built into a new default brush library and read
// back on the next start, the current choice, the palette settings, the
// stroke templates and custom brushes that outlive the session.
#include <gtest/gtest.h>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/pers_linked_list.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "kernels/otype.h"
#include "paint/brush_box.h"
#include "picture/libraries/library_files.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"

namespace {

// These tests drive the box through one or two sessions over the same application folder, so what
// one session leaves on disk is what the next one reads. Tests that need brushes open a SESSION
// first, then call initialize on the box, and call forgetBrushes while that session is still open.
// Helpers compare the whole table with its expected values, count the library's entries and sum a
// tip's coverage. The palette test uses neither session nor initialize, because those settings
// live in the box alone.
class BrushBox : public SessionFoldersTest {
protected:
    std::string libraryPath() const { return appFolder() + "Brush Library/Default"; }
    // Needs a session that has a default library whose root is a PERS_LINKED_LIST; the cast result
    // is used directly.
    static int32_t libraryCount(SESSION &session)
    {
        PERS_OBJECT *list = nullptr;
        session.viewDefaultBrushLibrary()->viewRootRef1(&list);
        return dynamic_cast<PERS_LINKED_LIST *>(list)->viewCount();
    }
};

// Base sizes by column: column 4 is 9 and column 7 is 23, values that later tests rely on.
const float sizes[12] = {1, 3, 4, 6, 9, 13, 18, 23, 30, 38, 46, 54};
// Softness by row, for categories 0 and 1 only; row 2 is 0.5.
const float softness[5] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};

// Every entry as the table says, in the order category, row, column; and
// each tip kept in the library (no scratch store: nothing recomputed).
void expectTable(CBrushBox &box, bool tips_in_library)
{
    // 3 categories by 5 rows by 12 columns make the 180 entries that libraryCount must report.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 12; ++k) {
                BRUSH *brush = nullptr;
                // The box takes column, category, row, which is not the order of the loops.
                box.viewBrushAt(uint8_t(k), uint8_t(c), uint8_t(r), &brush);
                // A failed ASSERT leaves only this helper; the calling test carries on after it.
                ASSERT_NE(brush, nullptr) << c << " " << r << " " << k;
                ELLIPSE_BRUSH *e = dynamic_cast<ELLIPSE_BRUSH *>(brush);
                ASSERT_NE(e, nullptr);
                // Category 2 starts with 60 equal brushes of size 6 and softness 0; the other two
                // follow the size and softness arrays.
                EXPECT_EQ(e->viewBaseSize(), c == 2 ? 6.0f : sizes[k]);
                float s = -1;
                e->viewSoftness(&s);
                EXPECT_EQ(s, c == 2 ? 0.0f : softness[r]);
                // Category 1 is the flattened, tilted one. The floats are compared exactly, so the
                // table must hold the very same literals.
                EXPECT_EQ(e->viewTipRoundness(), c == 1 ? 0.333f : 1.0f);
                EXPECT_EQ(e->viewTipAngle(), c == 1 ? -45.0f : 0.0f);
                PIX_STORE *tip = e->viewAlphaStore();
                ASSERT_NE(tip, nullptr);
                if (tips_in_library) {
                    // A tip that belongs to a file was loaded from or stored in the library; one
                    // without a file was computed afresh.
                    EXPECT_NE(tip->viewFile(), nullptr) << "tip " << c << " " << r << " " << k << " recomputed";
                }
                int32_t w = 0, h = 0;
                box.viewBrushSize(uint8_t(k), uint8_t(c), uint8_t(r), &w, &h);
                // The hot spot is half the width in whole pixels, so a width of 9 would give 4.
                EXPECT_EQ(e->viewHotSpot().x, w / 2);
                EXPECT_EQ(e->viewFrequencyPercent(), 0);
            }
}

TEST_F(BrushBox, FirstStartWritesTheTableTheNextReadsIt)
{
    {
        SESSION session;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
        // On a first start the session has no default library until initialize builds one.
        EXPECT_EQ(session.viewDefaultBrushLibrary(), nullptr);
        CBrushBox box;
        box.initialize(0, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
        ASSERT_NE(session.viewDefaultBrushLibrary(), nullptr);
        EXPECT_EQ(libraryCount(session), 180);
        expectTable(box, true);
        // The brushes must be let go while the session that owns their library is still alive.
        box.forgetBrushes();
    }
    // Looked at only after the block has closed the first session, when the library must be on
    // disk.
    EXPECT_EQ(pathKind(libraryPath().c_str()), PATH_PLAIN_FILE);
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    // Unlike the first start, the library is already there before the box is initialized.
    ASSERT_NE(session.viewDefaultBrushLibrary(), nullptr);
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    expectTable(box, true);
    box.forgetBrushes();
}

// The sum of a tip's coverage values; 0 for a tip that cannot be read.
int64_t tipCoverage(BRUSH *brush)
{
    PIX_STORE *tip = brush != nullptr ? brush->viewAlphaStore() : nullptr;
    if (tip == nullptr)
        return 0;
    BBOX box;
    tip->viewBBox(box);
    if (box.isEmpty())
        return 0;
    char *values = nullptr;
    tip->viewPixelBuffer(OTYPE_MASK, box, &values, TRUE, FALSE);
    int64_t sum = 0;
    // Both edges of the box are inclusive, hence the + 1: left 0 and right 8 span 9 pixels.
    // Widening before the multiplication keeps a large area from overflowing 32 bits.
    const int64_t count = int64_t(box.right - box.left + 1) * int64_t(box.bottom - box.top + 1);
    // Plain char may be signed, so without the cast in the sum full coverage of 255 could count as
    // -1. A null buffer leaves the sum at 0.
    for (int64_t i = 0; values != nullptr && i < count; ++i)
        sum += uint8_t(values[i]);
    PIX_STORE::deletePixelBuffer(values);
    return sum;
}

// On a start after the first the tips come back from the library: the
// current brush's tip is open to paint with, before and after a stroke's
// own hold, and so is the tip of a brush chosen next.
TEST_F(BrushBox, TheCurrentTipReadBackFromTheLibraryCanBePaintedWith)
{
    {
        // This first session exists only to write the library; the checks run against the second.
        SESSION session;
        CBrushBox box;
        box.initialize(0, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        box.forgetBrushes();
    }
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    BRUSH *first = nullptr;
    box.viewCurrentBrush(&first);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(tipCoverage(first), 0);
    // A stroke acquires and releases the tip around its walk.
    first->computeAlphas();
    first->releaseAlphas();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_GT(tipCoverage(first), 0);
    // The stroke's own acquire and release cancel out, leaving the one hold the box keeps on its
    // current brush.
    EXPECT_EQ(first->viewAcquireCount(), 1);

    box.setCurrentBrush(7, 1, 3);
    BRUSH *next = nullptr;
    box.viewCurrentBrush(&next);
    ASSERT_NE(next, nullptr);
    EXPECT_GT(tipCoverage(next), 0);
    // Becoming current is enough to acquire the tip; no stroke has used this brush yet.
    EXPECT_EQ(next->viewAcquireCount(), 1);
    // Released to nothing, a library tip is closed, never dropped.
    first->releaseAlphas();
    EXPECT_EQ(first->viewAcquireCount(), 0);
    EXPECT_NE(first->viewAlphaStore(), nullptr);
    box.forgetBrushes();
}

TEST_F(BrushBox, StartsOnTheRoundMediumBrush)
{
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    // Each starting value differs from the expected one, so an output left unwritten fails the
    // checks.
    uint8_t column = 0, category = 9, row = 0;
    box.viewCurrentBrushIndex(&column, &category, &row);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(category, 0);
    EXPECT_EQ(row, 2);
    BRUSH *brush = nullptr;
    box.viewCurrentBrush(&brush);
    ASSERT_NE(brush, nullptr);
    // Column 4 of the size table.
    EXPECT_EQ(brush->viewBaseSize(), 9.0f);
    EXPECT_EQ(brush->viewAcquireCount(), 1) << "the current tip is kept across strokes";
    int32_t level = 0, gc = -1;
    box.viewCurrentLevel(&level);
    EXPECT_EQ(level, 70);
    box.viewCurrentGC(&gc);
    EXPECT_EQ(gc, 0);
    GEOM_COMP *shape = nullptr;
    box.viewCurrentGCShape(&shape);
    EXPECT_NE(dynamic_cast<FREEHAND_STR *>(shape), nullptr);

    // Only entries with a brush become current.
    box.setCurrentBrush(7, 1, 3);
    box.viewCurrentBrushIndex(&column, &category, &row);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(category, 1);
    EXPECT_EQ(row, 3);
    box.viewCurrentBrush(&brush);
    EXPECT_EQ(brush->viewBaseSize(), 23.0f);

    // findBrush finds an equal elliptical brush and nothing of another kind.
    ELLIPSE_BRUSH probe(ELLIPSE_BRUSH::newArgs());
    float w = 0, h = 0, s = 0;
    brush->viewSize(&w, &h);
    brush->viewSoftness(&s);
    probe.setSize(w, h);
    probe.setSoftness(s);
    probe.setRoundness(brush->viewTipRoundness());
    probe.setAngle(brush->viewTipAngle());
    EXPECT_TRUE(box.findBrush(&probe, &column, &category, &row));
    EXPECT_EQ(category, 1);
    EXPECT_EQ(row, 3);
    // The table holds only the angles 0 and -45, so 12 matches no entry.
    probe.setAngle(12);
    EXPECT_FALSE(box.findBrush(&probe, &column, &category, &row));
    box.forgetBrushes();
}

TEST_F(BrushBox, PaletteSettingsAreCheckedAndKept)
{
    CBrushBox box;
    // The cases share one box and run in order, each starting from the value the one before left.
    // Zero is ignored without an error and keeps 0.5; 1.5 and -0.2 are refused with one. 1.00005
    // is close enough to be accepted and is stored as 1.
    const struct {
        float opacity;
        int32_t code;
        float after;
    } opacities[] = {{1.0f, 0, 1.0f}, {0.5f, 0, 0.5f}, {0.0f, 0, 0.5f}, {1.5f, ERR_BRUSH_BOX_OPACITY, 0.5f},
                     {-0.2f, ERR_BRUSH_BOX_OPACITY, 0.5f}, {1.00005f, 0, 1.0f}};
    for (const auto &c : opacities) {
        // Clears the error of the previous case, which would otherwise be read as this one's.
        resetErrorState();
        box.setCurrentOpacity(c.opacity);
        EXPECT_EQ(errorCode[errorLevel], c.code) << c.opacity;
        float now = 0;
        box.viewCurrentOpacity(&now);
        EXPECT_FLOAT_EQ(now, c.after) << c.opacity;
    }
    resetErrorState();
    box.setCurrentLevel(70);
    // 101 is out of range, so the level stays at 70.
    box.setCurrentLevel(101);
    int32_t level = 0;
    box.viewCurrentLevel(&level);
    EXPECT_EQ(level, 70);
    box.setCurrentGC(2);
    // 4 is refused with an error and the earlier 2 stays.
    box.setCurrentGC(4);
    EXPECT_EQ(errorCode[errorLevel], ERR_BRUSH_BOX_GC);
    resetErrorState();
    int32_t gc = 0;
    box.viewCurrentGC(&gc);
    EXPECT_EQ(gc, 2);
}

TEST_F(BrushBox, ThumbnailRowsShowTheirRow)
{
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    // The 3 passed here corresponds to row 2 of viewBrushAt below: this call counts rows from one,
    // the other from zero.
    BRUSH_THUMBNAIL_ROW *row = box.newThumbnailRow(nullptr, 3, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->viewItems().size(), 12u);
    for (int k = 0; k < 12; ++k) {
        BRUSH *brush = nullptr;
        box.viewBrushAt(uint8_t(k), 0, 2, &brush);
        // The item points at the brush's own tip store, not at a copy of it.
        EXPECT_EQ(row->viewItems()[size_t(k)].tip, brush->viewAlphaStore());
        EXPECT_EQ(row->viewItems()[size_t(k)].caption, int32_t(sizes[k]));
    }
    BRUSH_THUMBNAIL_ROW *current = box.viewThumbnailRow(nullptr);
    EXPECT_EQ(current->viewItems().size(), 12u);
    // Asking again without a change returns the same row object.
    EXPECT_EQ(box.viewThumbnailRow(nullptr), current);
    box.forgetBrushes();
}

TEST_F(BrushBox, ReplacedCustomBrushSurvivesARestart)
{
    {
        SESSION session;
        CBrushBox box;
        box.initialize(0, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
        box.setCurrentBrush(5, 2, 1);
        // Brings the row into being before the edit, so the later caption check shows that an
        // existing row is updated: column 5 goes from 6 to 31.
        box.viewThumbnailRow(nullptr);
        ELLIPSE_BRUSH edited(ELLIPSE_BRUSH::newArgs());
        edited.setNominalSize(31, 31);
        edited.setSoftness(0.7f);
        edited.setRoundness(0.5f);
        edited.setAngle(20);
        int32_t w = 0, h = 0;
        edited.viewAlphaSize(&w, &h);
        box.replaceCurrentBrush(&edited, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
        BRUSH *now = nullptr;
        box.viewBrushAt(5, 2, 1, &now);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->viewBaseSize(), 31.0f);
        // Still 180: the new brush takes the old one's place in the library instead of being added
        // to it.
        EXPECT_EQ(libraryCount(session), 180);
        EXPECT_EQ(box.viewThumbnailRow(nullptr)->viewItems()[5].caption, 31);
        box.forgetBrushes();
    }
    SESSION session;
    CBrushBox box;
    box.initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " at " << errorWhere[errorLevel];
    BRUSH *back = nullptr;
    box.viewBrushAt(5, 2, 1, &back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewBaseSize(), 31.0f);
    EXPECT_EQ(back->viewTipAngle(), 20.0f);
    EXPECT_NE(back->viewAlphaStore(), nullptr);
    BRUSH *neighbour = nullptr;
    box.viewBrushAt(6, 2, 1, &neighbour);
    // The next column keeps the default size 6, so only the edited entry changed on disk.
    EXPECT_EQ(neighbour->viewBaseSize(), 6.0f);
    box.forgetBrushes();
}

} // namespace
