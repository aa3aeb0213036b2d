/*
 * Exercises the bit and float row types on small hand-worked values. The bit row tests set words
 * or runs, apply a word, run or neighbour operation, and compare whole words with literals or with
 * a bit-by-bit answer. Rows either own their words, are aimed at a buffer of the caller's, or are
 * loaded from an in-memory file, and the same reading calls serve them all. The fixture clears the
 * error slots around each test, because pending errors are shared state that would leak into the
 * next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "pixels/bit_array.h"
#include "pixels/bit_row.h"
#include "pixels/float_row.h"

namespace {

class BitRows : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// A row of its own with n words, all clear.
struct OWN_ROW {
    BIT_ROW row;
    explicit OWN_ROW(int32_t n) : row(n, BIT_ROW::newArgs()) {}
    uint32_t &operator[](int32_t w) { return row.viewWords()[w]; }
};

TEST_F(BitRows, BitArraySetAllMasksTheTailAndSearches)
{
    BIT_ARRAY bits(10);
    bits.setAll();
    // Ten bits fill one byte and two bits of the next, giving 0x03. This array counts from the
    // lowest bit of a byte, whereas a BIT_ROW counts from the highest bit of a 32-bit word.
    EXPECT_EQ(bits.viewBytes()[0], 0xFF);
    EXPECT_EQ(bits.viewBytes()[1], 0x03);
    // The search starts after the index given, so 9, the last bit, finds nothing, and -1 is the
    // way to include bit 0.
    EXPECT_EQ(bits.nextSetBit(9), -1);
    EXPECT_EQ(bits.nextSetBit(-1), 0);

    BIT_ARRAY sparse(100);
    for (int32_t i : {3, 8, 63, 99})
        sparse.setBit(i);
    // A start beyond the end, such as 500, answers -1 and does not throw, unlike setBit and
    // clearBit with a bad index.
    const struct {
        int32_t from, expected;
    } cases[] = {{-1, 3}, {3, 8}, {8, 63}, {62, 63}, {63, 99}, {99, -1}, {500, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(sparse.nextSetBit(c.from), c.expected) << c.from;
    sparse.clearBit(8);
    EXPECT_EQ(sparse.nextSetBit(3), 63);
}

TEST_F(BitRows, BitArrayOutOfRangeThrowsAndClearsTheSlot)
{
    BIT_ARRAY bits(10);
    for (int32_t index : {10, -1}) {
        // An error is left pending first, to show that the exception carries the code and message
        // already in the slot and that the slot is empty once it has been thrown.
        reportError(-77, "pending", "somewhere");
        try {
            bits.setBit(index);
            FAIL() << "no exception for " << index;
        } catch (const TY_EXCEPTION &e) {
            EXPECT_EQ(e.code, -77);
            EXPECT_EQ(e.level, errorLevel);
            EXPECT_STREQ(e.message, "pending");
        }
        EXPECT_FALSE(errorPending());
    }
    // Nothing is pending this time, and the bad index still throws.
    EXPECT_THROW(bits.clearBit(10), TY_EXCEPTION);
    EXPECT_EQ(bits.nextSetBit(-1), -1); // unchanged
}

TEST_F(BitRows, SetAndClearBitRuns)
{
    // Bit 0 is the top bit of word 0. For the run 30+4, bits 30 and 31 are the two lowest of word
    // 0, giving 0x00000003, and bits 32 and 33 are the two highest of word 1, giving 0xC0000000.
    // An empty run sets nothing, and anyBitSet answers FALSE for it.
    const struct {
        int32_t first, count;
        uint32_t w0, w1;
    } cases[] = {
        {30, 4, 0x00000003u, 0xC0000000u},
        {0, 32, 0xFFFFFFFFu, 0u},
        {5, 1, 0x04000000u, 0u},
        {0, 64, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {31, 2, 0x00000001u, 0x80000000u},
        {10, 0, 0u, 0u},
    };
    for (const auto &c : cases) {
        OWN_ROW r(3);
        r.row.setBits(c.first, c.count);
        EXPECT_EQ(r[0], c.w0) << c.first << "+" << c.count;
        EXPECT_EQ(r[1], c.w1) << c.first << "+" << c.count;
        EXPECT_EQ(r[2], 0u);
        EXPECT_EQ(r.row.anyBitSet(c.first, c.count), c.count > 0 ? TRUE : FALSE);
        r.row.clearBits(c.first, c.count);
        EXPECT_TRUE(r.row.wordsClear(0, 3));
    }
}

TEST_F(BitRows, FindRunCutsAtTheEnd)
{
    OWN_ROW r(4);
    r.row.setBits(40, 60); // 40 .. 99
    // A start of -5 is the caller's value left as it was: no set bit was
    // found in the words searched.  A set bit past `to` in the last word
    // searched is the start of an empty run.
    const struct {
        int32_t from, to, start, length;
    } cases[] = {
        {0, 63, 40, 24}, {0, 35, 40, 0}, {0, 30, -5, 0}, {0, 127, 40, 60},
        {50, 99, 50, 50}, {41, 45, 41, 5}, {100, 127, -5, 0},
    };
    for (const auto &c : cases) {
        int32_t start = -5, length = -1;
        r.row.findRun(c.from, c.to, &start, &length);
        EXPECT_EQ(length, c.length) << c.from << ".." << c.to;
        EXPECT_EQ(start, c.start) << c.from << ".." << c.to;
    }
}

TEST_F(BitRows, ExtentAndWordOperations)
{
    OWN_ROW a(3), b(3);
    int32_t first, last;
    a.row.viewExtent(3, &first, &last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    a.row.setBit(33);
    a.row.setBit(70);
    a.row.viewExtent(3, &first, &last);
    EXPECT_EQ(first, 33);
    EXPECT_EQ(last, 70);

    b[0] = 0xF0F0F0F0u;
    b[1] = 0x0000FFFFu;
    // The arguments are source word, destination word and count. Bit 33 is 0x40000000 in word 1,
    // which the source word 0xF0F0F0F0 already covers.
    a.row.orWords(&b.row, 0, 1, 1);
    EXPECT_EQ(a[1], 0x40000000u | 0xF0F0F0F0u);
    a.row.andWords(&b.row, 1, 1, 1);
    EXPECT_EQ(a[1], 0x0000F0F0u);
    // 0x0000F0F0 loses the bits that are set in 0xF0F0F0F0, which leaves zero.
    a.row.andNotWords(&b.row, 0, 1, 1);
    EXPECT_EQ(a[1], 0x00000000u);
    a.row.copyWords(&b.row, 0, 0, 2);
    EXPECT_EQ(a[0], 0xF0F0F0F0u);
    EXPECT_EQ(a[1], 0x0000FFFFu);
    a.row.andWord(0, 0xFF000000u);
    EXPECT_EQ(a[0], 0xF0000000u);

    OWN_ROW c(3);
    c.row.orBits(&b.row, 0, 30, 8); // source bits 0..3 set, 4..7 clear
    EXPECT_EQ(c[0], 0x00000003u);
    EXPECT_EQ(c[1], 0xC0000000u);
}

// The boundary of a row reads one word beyond each end; for a row with its
// own body those are its zero guards.
TEST_F(BitRows, InnerBoundaryOfFullRowsIsTheTwoEnds)
{
    OWN_ROW m(3), a(3), b(3), out(3);
    for (int32_t w = 0; w < 3; ++w)
        m[w] = a[w] = b[w] = 0xFFFFFFFFu;
    // A set bit belongs to the boundary when a neighbour is clear. Here just bits 0 and 95
    // qualify, since they face the zero guards.
    out.row.loadInnerBoundary(&m.row, &a.row, &b.row, 0, 2);
    EXPECT_EQ(out[0], 0x80000000u);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[2], 0x00000001u);
    // A missing row above counts as clear, so each set bit of the middle row becomes boundary. A
    // missing middle row has no set bits and gives an empty result.
    out.row.loadInnerBoundary(&m.row, nullptr, &b.row, 0, 2);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    out.row.loadInnerBoundary(nullptr, &a.row, &b.row, 0, 2);
    EXPECT_EQ(out[0], 0u);
}

TEST_F(BitRows, OuterRingsAgainstNaiveNeighbours)
{
    // Single set bit at column 32 (first bit of word 1) of the centre row;
    // the above row has bit 70.
    OWN_ROW m(3), a(3), b(3), ring4(3), ring8(3);
    // The left neighbour of bit 32 is bit 31 in the word before, so the ring is right only if the
    // shift carries across the word edge.
    m.row.setBit(32);
    a.row.setBit(70);
    ring4.row.loadOuterRing4(&m.row, &a.row, &b.row, 0, 2);
    ring8.row.loadOuterRing8(&m.row, &a.row, &b.row, 0, 2);
    for (int32_t x = 0; x < 96; ++x) {
        bool centre = m.row.testBit(x) != 0;
        // Columns outside 0 to 95 count as clear, matching the zero guards that the row code reads
        // there.
        auto at = [](OWN_ROW &r, int32_t c) { return c >= 0 && c < 96 && r.row.testBit(c) != 0; };
        bool four = !centre && (at(m, x - 1) || at(m, x + 1) || at(a, x) || at(b, x));
        bool eight = !centre && (four || at(a, x - 1) || at(a, x + 1) || at(b, x - 1) || at(b, x + 1));
        EXPECT_EQ(ring4.row.testBit(x) != 0, four) << x;
        EXPECT_EQ(ring8.row.testBit(x) != 0, eight) << x;
    }
    // Without the centre: the rows above and below, and their sideways
    // neighbours for the eight-ring.
    ring8.row.loadOuterRing8(nullptr, &a.row, nullptr, 0, 2);
    // Bit 70 is bit 6 of word 2, so the ring covers columns 69, 70 and 71, the shifts 5, 6 and 7.
    EXPECT_EQ(ring8[2], (0x80000000u >> 5) | (0x80000000u >> 6) | (0x80000000u >> 7));
    ring4.row.loadOuterRing4(nullptr, nullptr, nullptr, 0, 2);
    EXPECT_TRUE(ring4.row.wordsClear(0, 3));
}

TEST_F(BitRows, BoundaryResultMayOverwriteItsSource)
{
    OWN_ROW m(2), copy(2), out(2);
    m[0] = 0x0F0F0F0Fu;
    m[1] = 0xF000000Fu;
    copy.row.copyWords(&m.row, 0, 0, 2);
    out.row.loadOuterRing4(&copy.row, nullptr, nullptr, 0, 1);
    // Word 1 takes its left neighbour from the old word 0, so the routine must not read back a
    // word it has already replaced. The run from the separate copy gives the reference.
    m.row.loadOuterRing4(&m.row, nullptr, nullptr, 0, 1);
    EXPECT_EQ(m[0], out[0]);
    EXPECT_EQ(m[1], out[1]);
}

TEST_F(BitRows, ViewAtTheStartOfABufferReadsNoWordBeforeIt)
{
    // A view over words that begin a buffer: the word before it and the
    // word after it are not the view's and read as zero.
    std::vector<uint32_t> page = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The view reads the vector's words in place, so the vector has to outlive it; declaring it
    // first ensures that.
    BIT_ROW view(BIT_ROW::newArgs());
    view.aim(page.data(), 2);
    OWN_ROW out(2);
    out.row.loadOuterRing8(nullptr, &view, nullptr, 0, 1);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    out.row.loadInnerBoundary(&view, &view, &view, 0, 1);
    EXPECT_EQ(out[0], 0x80000000u);
    EXPECT_EQ(out[1], 0x00000001u);
}

TEST_F(BitRows, StoredRowKeepsItsWords)
{
    MEM_PERS_FILE file;
    // The stored body: three words and the trailing guard.
    std::vector<unsigned char> body(3 * 4 + 4, 0);
    putU32(body.data(), 0, 0xDEADBEEFu);
    putU32(body.data(), 8, 0x00000001u);
    int32_t id = file.putEntity(BIT_ROW_TYPE, body, {}, 3);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " / " << errorWhere[errorLevel];
    BIT_ROW *row = dynamic_cast<BIT_ROW *>(object);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->viewWordCount(), 3);
    EXPECT_EQ(row->viewWords()[0], 0xDEADBEEFu);
    // The lowest bit of word 2 is column 2 x 32 + 31 = 95.
    EXPECT_NE(row->testBit(95), 0u);
}

TEST_F(BitRows, FloatRowTakesFractionsUntilFull)
{
    FLOAT_ROW row(5);
    ASSERT_EQ(row.viewCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row.viewValues()[i], 0.0f);
    float amount = -1;
    row.take(0.4f, amount);
    EXPECT_FLOAT_EQ(amount, 0.4f);
    EXPECT_FLOAT_EQ(row.viewRemaining(), 0.6f);
    row.take(0.4f, amount);
    EXPECT_FLOAT_EQ(amount, 0.4f);
    EXPECT_NEAR(row.viewRemaining(), 0.2f, 1e-6);
    // Two takes of 0.4 leave about 0.2, so the third asks for 0.4 and gets what is left. The total
    // must then be exactly 1.0, and a further take yields 0.
    row.take(0.4f, amount);
    EXPECT_NEAR(amount, 0.2f, 1e-6);
    EXPECT_EQ(row.viewTaken(), 1.0f);
    EXPECT_EQ(row.viewRemaining(), 0.0f);
    row.take(0.4f, amount);
    EXPECT_EQ(amount, 0.0f);

    FLOAT_ROW whole(1);
    // A row with a single value hands out whole pieces: 2.7 is cut to 2, counted as two pieces,
    // and nothing remains.
    whole.take(2.7f, amount);
    EXPECT_EQ(amount, 2.0f);
    EXPECT_EQ(whole.viewPieces(), 2);
    EXPECT_EQ(whole.viewRemaining(), 0.0f);
}

TEST_F(BitRows, FloatRowListRotatesOldestToNewest)
{
    FLOAT_ROW a(1), b(1), c(1);
    FLOAT_ROW_LIST list;
    list.addAtEnd(&a);
    list.addAtEnd(&b);
    list.addAtEnd(&c);
    // Rotating moves the front member to the end, so a, b, c becomes b, c, a.
    list.rotate();
    LL_Member member;
    Boolean found;
    list.viewFirst(&member, &found);
    EXPECT_EQ(member, &b);
    list.viewNext(&member, &found);
    list.viewNext(&member, &found);
    EXPECT_EQ(member, &a);
}

} // namespace
