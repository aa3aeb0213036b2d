// The operation base: its defaults, its stored form and the upgrade of
// older operation records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/op_bases/bred_op.h"
#include "picture/tests/picture_object_doubles.h"

namespace {

// The error slots are shared by the whole program, so they are emptied both before and after each
// test; an error that one test provokes on purpose must not show up in the next.
class BredOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        // Loading finds the class of a record by its type number, so the test types have to be
        // registered before a test reads one from a file.
        registerPictureTestTypes();
    }
    void TearDown() override { resetErrorState(); }
};

// The base as it is, on its own type.
class PLAIN_OP : public BRED_OP {
public:
    // Takes the test operation's type number but a body that ends where the base's part ends, so
    // there are no subclass fields behind it.
    PLAIN_OP() : BRED_OP(newPersArgs(TEST_OP_TYPE, BRED_OP_BODY_END, 8)) {}
};

// Records the anchor that reaches the integer overloads.
class ANCHOR_OP : public PLAIN_OP {
public:
    LONG_POINT anchor;
    int32_t calls = 0;
    // The offsets in the order they arrived, so a test can check both their number and their
    // values.
    std::vector<std::pair<int32_t, int32_t>> moves;
    // Overriding one overload hides the others of that name, so the using declaration brings back
    // the FLOAT_POINT form, which is the one the tests call.
    void scale(float x, float y, const LONG_POINT &a) override { anchor = a, ++calls; }
    using BRED_OP::scale;
    void rotate(float, const LONG_POINT &a) override { anchor = a, ++calls; }
    using BRED_OP::rotate;
    void moveBy(int32_t x, int32_t y) override { moves.emplace_back(x, y); }
};

// Events are only passed along by the base; a byte buffer stands in.
template <class EVENT>
EVENT &fakeEvent()
{
    // Each event type gets its own zeroed buffer, aligned to 16 bytes. Only a reference to it is
    // needed; a handler that came to read real fields would need a properly built event here.
    alignas(16) static unsigned char bytes[64] = {};
    return *reinterpret_cast<EVENT *>(bytes);
}

} // namespace

// Every default that a subclass must supply reports -3 with its own where
// text and changes nothing else.
TEST_F(BredOp, DefaultsThatSubclassesMustSupplyReportInvalidInvocation)
{
    PLAIN_OP op;
    struct CASE {
        const char *where;
        std::function<void()> call;
    };
    const LONG_POINT p(1, 2);
    const float matrix[3][3] = {};
    int16_t s = 0;
    float f = 0;
    int32_t l = 0;
    // The float forms of scale, shear, rotate and flip are expected to report the where text of
    // the LONG_POINT forms, because they convert the anchor and pass the call on. That is why
    // scale appears twice with one text.
    const std::vector<CASE> cases = {
        {"BRED_OP::performOn( BRED * )", [&] { op.performOn(nullptr); }},
        {"BRED_OP::replayOn( PICTURE * )", [&] { op.replayOn(nullptr); }},
        {"BRED_OP::moveBy( long, long )", [&] { op.moveBy(1, 1); }},
        {"BRED_OP::moveMaskBy( long, long )", [&] { op.moveMaskBy(1, 1); }},
        {"BRED_OP::scale( float, float, const LONG_POINT & )", [&] { op.scale(2, 2, p); }},
        {"BRED_OP::scale( float, float, const LONG_POINT & )", [&] { op.scale(2, 2, FLOAT_POINT(1, 2)); }},
        {"BRED_OP::shear( float, float, const LONG_POINT & )", [&] { op.shear(2, 2, FLOAT_POINT(1, 2)); }},
        {"BRED_OP::rotate( float, const LONG_POINT & )", [&] { op.rotate(1, FLOAT_POINT(1, 2)); }},
        {"BRED_OP::flip( float, const LONG_POINT & )", [&] { op.flip(1, FLOAT_POINT(1, 2)); }},
        {"BRED_OP::bilinear( LONG_POINT, LONG_POINT, LONG_POINT, LONG_POINT )", [&] { op.bilinear(p, p, p, p); }},
        {"BRED_OP::perspective( const float[3][3] )", [&] { op.perspective(matrix); }},
        {"BRED_OP::perspective( const float, const float, const float )", [&] { op.perspective(1, 2, 3); }},
        {"BRED_OP::perspective( LONG_POINT, LONG_POINT, LONG_POINT, LONG_POINT )",
         [&] { op.perspective(p, p, p, p); }},
        {"BRED_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )",
         [&] {
             BRED_OP *copy = nullptr;
             op.duplicate(nullptr, &copy);
         }},
        {"BRED_OP::attenuatorPtr( )", [&] { EXPECT_EQ(op.attenuatorPtr(), nullptr); }},
        {"BRED_OP::setAttenuator( ATTENUATOR * )", [&] { op.setAttenuator(nullptr); }},
        {"BRED_OP::SCPixelType( )", [&] { op.SCPixelType(); }},
        {"BRED_OP::setSCPixelType( Otype )", [&] { op.setSCPixelType(2); }},
        {"BRED_OP::viewDefaultBrush( short *, short *, short * )", [&] { op.viewDefaultBrush(&s, &s, &s); }},
        {"BRED_OP::viewUserBrush( short *, short *, short * )", [&] { op.viewUserBrush(&s, &s, &s); }},
        {"BRED_OP::setUserBrush( short, short, short )", [&] { op.setUserBrush(1, 1, 1); }},
        {"BRED_OP::viewDefaultOpacity( float * )", [&] { op.viewDefaultOpacity(&f); }},
        {"BRED_OP::viewUserOpacity( float * )", [&] { op.viewUserOpacity(&f); }},
        {"BRED_OP::setUserOpacity( float )", [&] { op.setUserOpacity(0.5f); }},
        {"BRED_OP::viewDefaultSpacing( long * )", [&] { op.viewDefaultSpacing(&l); }},
        {"BRED_OP::viewUserSpacing( long * )", [&] { op.viewUserSpacing(&l); }},
        {"BRED_OP::setUserSpacing( long )", [&] { op.setUserSpacing(3); }},
    };
    for (const CASE &c : cases) {
        // Each row starts without an error, so a default that stays silent fails here and does not
        // pass on the report of the row before.
        resetErrorState();
        c.call();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << c.where;
        // Compares the characters, not the pointers, so the text may live anywhere but has to
        // match to the last space.
        EXPECT_STREQ(errorWhere[errorLevel], c.where);
        EXPECT_STREQ(errorMessage[errorLevel], "Invalid invocation of the method");
    }
}

TEST_F(BredOp, EventHandlersLeaveTheOperationIncompleteExceptThePress)
{
    PLAIN_OP op;
    struct CASE {
        const char *event;
        std::function<void(Boolean *)> call;
    };
    // The static type of the event alone picks the overload, so each row covers a different
    // handler of the base.
    const std::vector<CASE> cases = {
        {"kind 9", [&](Boolean *c) { op.handleEvent(fakeEvent<KIND9_EVENT>(), c); }},
        {"motion", [&](Boolean *c) { op.handleEvent(fakeEvent<MOTION_EVENT>(), c); }},
        {"key", [&](Boolean *c) { op.handleEvent(fakeEvent<TY_KEY_EVENT>(), c); }},
        {"multi click", [&](Boolean *c) { op.handleEvent(fakeEvent<MULTI_CLICK_EVENT>(), c); }},
        {"kind 5", [&](Boolean *c) { op.handleEvent(fakeEvent<CURSOR_EVENT>(), c); }},
        {"drag", [&](Boolean *c) { op.handleEvent(fakeEvent<DRAG_EVENT>(), c); }},
        {"exit", [&](Boolean *c) { op.handleEvent(fakeEvent<EXIT_EVENT>(), c); }},
        {"up", [&](Boolean *c) { op.handleEvent(fakeEvent<UP_EVENT>(), c); }},
    };
    for (const CASE &c : cases) {
        resetErrorState();
        // Starts as TRUE, so the handler has to write FALSE; leaving the flag alone would fail.
        Boolean completed = TRUE;
        c.call(&completed);
        EXPECT_FALSE(completed) << c.event;
        EXPECT_FALSE(errorPending()) << c.event;
    }
    // The press reports -3 and still completes, so the editor ends the
    // operation at once.
    resetErrorState();
    // Starts as FALSE, the opposite of the loop above, for the same reason: the press must set the
    // flag itself, in spite of the error it reports.
    Boolean completed = FALSE;
    op.handleEvent(fakeEvent<DOWN_EVENT>(), nullptr, &completed);
    EXPECT_TRUE(completed);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
}

TEST_F(BredOp, RenderedBoxIsEmptyBeforeTheReport)
{
    PLAIN_OP op;
    // All four outs begin with values other than the expected ones, so each check proves a write.
    BBOX box(1, 2, 3, 4);
    int16_t extra = 7;
    int32_t brush = 8, spare = 9;
    op.viewRenderedBBox(box, &extra, &brush, &spare);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    // Edges are inclusive, so a right edge of -1 with a left edge of 0 is a width of -1 - 0 + 1 =
    // 0. A caller that goes on after the error then finds nothing to draw.
    EXPECT_EQ(box, BBOX(0, 0, -1, -1));
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(brush, 0);
    EXPECT_EQ(spare, 0);
}

TEST_F(BredOp, PlainAnswersOfTheBase)
{
    PLAIN_OP op;
    EXPECT_EQ(op.viewKind(), 0);
    // The base has no other operation to offer and answers with itself, not with null.
    EXPECT_EQ(op.viewAltOp(), &op);
    EXPECT_EQ(op.viewStrokeMode(), 0);
    EXPECT_TRUE(op.isOp());
    EXPECT_FALSE(op.isLens() || op.isGraphic() || op.isOpLayer() || op.isRtop() || op.isGroup());
    EXPECT_FALSE(op.isEditing() || op.recordsOnCompletion() || op.isEffect() || op.isPictureOp());
    EXPECT_FALSE(op.isConstructing());
    EXPECT_TRUE(op.marksDependency());
    EXPECT_TRUE(op.isEquivalent(&op));
    // Two null key frame files are a plain no, without an error; the check at the end of the test
    // covers this call too.
    EXPECT_FALSE(op.interpolate(nullptr, nullptr, 0.5f));
    EXPECT_STREQ(op.viewName(), "");
    // Any non-null address will do, since it is only there to be cleared and is not followed.
    GEOM_COMP *shape = reinterpret_cast<GEOM_COMP *>(&op);
    op.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);
    EXPECT_FALSE(errorPending());
}

// The float forms truncate the anchor toward zero; a NaN or out-of-range
// coordinate gives a defined point instead of an undefined conversion.
TEST_F(BredOp, FloatAnchorsReachTheIntegerFormsTruncated)
{
    struct CASE {
        FLOAT_POINT anchor;
        LONG_POINT expected;
    };
    // The negative values separate truncation from rounding down: -2.9 gives -2, where a floor
    // would give -3. NaN becomes 0 without touching the other coordinate, and 1e20 or an infinity
    // stops at the nearest end of the 32-bit range.
    const CASE cases[] = {
        {FLOAT_POINT(2.9f, -2.9f), LONG_POINT(2, -2)},
        {FLOAT_POINT(NAN, 5.0f), LONG_POINT(0, 5)},
        {FLOAT_POINT(1e20f, -1e20f), LONG_POINT(INT32_MAX, INT32_MIN)},
        {FLOAT_POINT(INFINITY, -INFINITY), LONG_POINT(INT32_MAX, INT32_MIN)},
    };
    for (const CASE &c : cases) {
        ANCHOR_OP op;
        op.scale(2, 2, c.anchor);
        EXPECT_EQ(op.anchor.x, c.expected.x);
        EXPECT_EQ(op.anchor.y, c.expected.y);
        op.rotate(1, c.anchor);
        // One call from scale and one from rotate: each float form reaches its integer form
        // exactly once.
        EXPECT_EQ(op.calls, 2);
    }
    // transformAt scales about the anchor, then moves by the offset.
    ANCHOR_OP op;
    // Factors of 1 still go through scale, so the anchor is recorded. The anchor's 3.5 becomes 3,
    // and the offset -1.5, 2.5 becomes -1, 2, both cut toward zero.
    op.transformAt(1, 1, FLOAT_POINT(3.5f, 4.5f), FLOAT_POINT(-1.5f, 2.5f));
    EXPECT_EQ(op.anchor.x, 3);
    ASSERT_EQ(op.moves.size(), 1u);
    EXPECT_EQ(op.moves[0], std::make_pair(-1, 2));
}

TEST_F(BredOp, NewOperationHasAZeroWordAndCopiesNameAndState)
{
    TEST_OP op(TEST_OP::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewOpWord(), 0u);
    char name[40];
    op.viewObjectName(name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(op.viewStateWord(), 0u);
    EXPECT_EQ(op.viewRef1(), nullptr);
    op.setObjectName("Blur");
    // Sets the top bit as well as two low ones, so a copy that lost the upper half of the word
    // would be caught.
    op.setStateWord(0x80000006u);
    // The copy belongs to the caller, which deletes it at the end; this run has no raster manager
    // and passes no flag for a new copy.
    BRED_OP *copy = nullptr;
    op.duplicate(nullptr, &copy, nullptr);
    ASSERT_NE(copy, nullptr);
    copy->viewObjectName(name);
    EXPECT_STREQ(name, "Blur");
    EXPECT_EQ(copy->viewStateWord(), 0x80000006u);
    EXPECT_TRUE(copy->isReplayed());
    delete copy;
}

// A record written when the operation part ended at byte 40 reads with a
// 44-byte part whose word is zero; the subclass's fields behind it move up
// intact.
TEST_F(BredOp, ShortOperationRecordReadsWithAZeroWord)
{
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // The table holds a 16-bit end offset for each type, and types count from 1, so type n is
    // found at 6 + 2 x (n - 1). With the operation part ending at 40 and not 44, the end of the
    // test operation has to shrink by the same 4 bytes.
    putU16(table->viewBody(), 6 + 2 * (BRED_OP_LEVEL_TYPE - 1), 40);
    putU16(table->viewBody(), 6 + 2 * (TEST_OP_TYPE - 1), TEST_OP_BODY - 4);
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    // The table must come back from its stored form before any old record is read: loading it is
    // what gives the file its layout table, as the assertion below checks.
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    // Stored data (after the reserved word): name, state, then the test
    // op's box straight after the INT_OBJECT part.
    std::vector<unsigned char> data(TEST_OP_BODY - 4 - 4, 0);
    putName(data.data(), 0, 32, "old");
    putU32(data.data(), 32, 2);
    // Data offset 36 is body byte 40, because the reserved word takes the first 4 bytes. In the
    // current layout the operation word sits there, so loading has to move the box up to byte 44;
    // copying the record in one piece would put the 10 into the operation word.
    putInt32(data.data(), 36, 10);
    putInt32(data.data(), 40, 20);
    putInt32(data.data(), 44, 30);
    putInt32(data.data(), 48, 40);
    const int32_t id = file.putEntity(TEST_OP_TYPE, data, {0});
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEST_OP *op = dynamic_cast<TEST_OP *>(object);
    ASSERT_NE(op, nullptr);
    // The object has the full current size although its record was 4 bytes shorter.
    EXPECT_EQ(op->viewBodyBytes(), TEST_OP_BODY);
    EXPECT_EQ(op->viewOpWord(), 0u);
    char name[40];
    op->viewObjectName(name);
    EXPECT_STREQ(name, "old");
    EXPECT_TRUE(op->isReplayed());
    BBOX box;
    int16_t extra;
    int32_t brush, spare;
    op->viewRenderedBBox(box, &extra, &brush, &spare);
    // Four different numbers, so a shift by a single field would show.
    EXPECT_EQ(box, BBOX(10, 20, 30, 40));
    file.unloadObjects();
}

// An object from a file whose INT_OBJECT part ended at byte 4 (no name,
// no state) and had no owner slot: both come in empty and the fields and
// slots behind them keep their values.
TEST_F(BredOp, OldestPictureObjectLayoutGainsNameStateAndOwner)
{
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    unsigned char *body = table->viewBody();
    // The reserved word alone fills the first part, up to 4; the operation word lies from 4 to 8,
    // and the test operation's fields from 8 to 36.
    putU16(body, 6 + 2 * (INT_OBJECT_LEVEL_TYPE - 1), 4);
    putU16(body, 6 + 2 * (BRED_OP_LEVEL_TYPE - 1), 8);
    putU16(body, 6 + 2 * (TEST_OP_TYPE - 1), 36);
    // One byte per type, starting at 658, gives its number of reference slots. All three are zero
    // here, which matches the empty reference list passed to putEntity below.
    body[658 + INT_OBJECT_LEVEL_TYPE - 1] = 0;
    body[658 + BRED_OP_LEVEL_TYPE - 1] = 0;
    body[658 + TEST_OP_TYPE - 1] = 0;
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);

    // The body ends at 36 and its reserved first word is not stored, which leaves 32 bytes of
    // data.
    std::vector<unsigned char> data(32, 0);
    putU32(data.data(), 0, 0x12345678u); // the operation word
    putInt32(data.data(), 4, -5);        // the box's top
    const int32_t id = file.putEntity(TEST_OP_TYPE, data, {});
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEST_OP *op = dynamic_cast<TEST_OP *>(object);
    ASSERT_NE(op, nullptr);
    char name[40];
    op->viewObjectName(name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(op->viewStateWord(), 0u);
    EXPECT_EQ(op->viewRef1(), nullptr);
    // The word was stored at body byte 4 and now belongs at byte 40, behind the added name and
    // state. Each part therefore has to be placed by its own old and new start, not by one shift
    // that begins at the end of the record.
    EXPECT_EQ(op->viewOpWord(), 0x12345678u);
    BBOX box;
    int16_t extra;
    int32_t brush, spare;
    op->viewRenderedBBox(box, &extra, &brush, &spare);
    // Stored at body byte 8 and expected behind the operation word; the negative value also shows
    // that all four bytes arrived.
    EXPECT_EQ(box.top, -5);
    file.unloadObjects();
}

namespace {

// Records what the operation base asks of the session; the alpha refresh
// can be made to fail.
class RECORDING_HOST : public BRED_OP_HOST {
public:
    // Only compared by address and never followed, so it needs no real picture behind it.
    PICTURE *current = reinterpret_cast<PICTURE *>(0x1000);
    std::vector<std::string> calls;
    bool failRefresh = false;
    const char *viewOpName(int32_t type) override { return type == TEST_OP_TYPE ? "Test" : nullptr; }
    PICTURE *viewCurrentPicture() override { return current; }
    void updateRegionAlpha(PICTURE *picture) override
    {
        // Noted before the failure is raised, so the list shows the attempt even when the refresh
        // fails.
        calls.push_back(picture == current ? "alpha of current" : "alpha of other");
        if (failRefresh)
            reportError(-7, "refresh failed", "RECORDING_HOST::updateRegionAlpha( )");
    }
    // Tells whether an error is visible while the cursors are being reset, which the failing case
    // below depends on.
    void resetAllCursors() override { calls.push_back(errorPending() ? "cursors under error" : "cursors"); }
};

class RECORDING_OP : public PLAIN_OP {
public:
    // A field and not a constant, so one object can be tried both as a recorded and as an
    // unrecorded operation.
    Boolean records = TRUE;
    Boolean recordsOnCompletion() override { return records; }
};

} // namespace

// Only operations recorded on completion refresh the picture's alpha; the
// cursors are reset even when the refresh fails, and its error stays.
TEST_F(BredOp, AlphaRefreshGoesThroughTheSession)
{
    RECORDING_HOST host;
    // The installed host is reached by all operations, and it is a local of this test. It has to
    // be taken out again at the end, or the pointer would outlive it. The checks in between are
    // EXPECT for that reason: a failing ASSERT would return before the removal.
    BRED_OP_HOST::install(&host);
    RECORDING_OP op;
    // The name comes from the host by type number. With no host the same type answers an empty
    // string, as PlainAnswersOfTheBase expects.
    EXPECT_STREQ(op.viewName(), "Test");
    op.refreshPictureAlpha();
    // The picture passed in is the one refreshed, not the host's current one, which is why the
    // list reads "alpha of other".
    op.noteCurrentPicture(reinterpret_cast<PICTURE *>(0x2000));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"alpha of current", "cursors", "alpha of other", "cursors"}));

    host.calls.clear();
    host.failRefresh = true;
    op.refreshPictureAlpha();
    EXPECT_EQ(errorCode[errorLevel], -7);
    // Expects "cursors" and not "cursors under error": the refresh error is set aside while the
    // cursors are reset and is pending again afterwards, so -7 is still found above.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"alpha of current", "cursors"}));
    resetErrorState();

    host.calls.clear();
    op.records = FALSE;
    op.refreshPictureAlpha();
    // With recording off the operation returns before it asks the host for anything, so neither
    // the null picture nor the cursors come into play.
    op.noteCurrentPicture(nullptr);
    EXPECT_TRUE(host.calls.empty());
    BRED_OP_HOST::install(nullptr);
}
