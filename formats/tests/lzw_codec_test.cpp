// The TIFF LZW codec: round trips across every code width, the table's
// clears and the ratio test; streams made code by code for the cases a
// round trip never produces (a code equal to the next free entry, codes
// before a clear or past the table); slices of any size decode alike.
// The files libtiff reads and writes are in the TIFF tests.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "formats/lzw_codec.h"
#include "formats/tests/lzw_memory_stream.h"
#include "foundation/error_slots.h"

namespace {

using LZW_BYTES = std::vector<uint8_t>;

// Codes of the given widths, most significant bit first.
LZW_BYTES packCodes(const std::vector<std::pair<int32_t, int32_t>> &codes)
{
    LZW_BYTES out;
    uint32_t bits = 0;
    int32_t count = 0;
    for (const auto &[code, width] : codes) {
        bits = (bits << width) | uint32_t(code);
        count += width;
        while (count >= 8) {
            count -= 8;
            out.push_back(uint8_t(bits >> count));
        }
    }
    if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
    return out;
}

LZW_BYTES lzwSample(size_t size, int kind)
{
    LZW_BYTES data(size);
    std::mt19937 random(uint32_t(size * 31 + kind));
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
        case 0: data[i] = 0x41; break;                                     // one byte repeated
        case 1: data[i] = uint8_t(random()); break;                        // noise: fills the table
        case 2: data[i] = uint8_t((i / 7) % 5 + (random() % 3 == 0)); break;  // compressible
        default: data[i] = uint8_t(i * i >> 3); break;
        }
    }
    return data;
}

class LzwCodec : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// Sizes that stay in 9 bits, step through 10, 11 and 12, fill the table
// (clear at 4094) and run past the ratio test's checkpoints.
TEST_F(LzwCodec, RoundTripsAtEveryWidth)
{
    const size_t sizes[] = {1, 2, 600, 5000, 70000, 300000};
    for (size_t size : sizes)
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE("size " + std::to_string(size) + " kind " + std::to_string(kind));
            const LZW_BYTES data = lzwSample(size, kind);
            const LZW_BYTES packed = LZW_MEMORY_STREAM::encode(data);
            ASSERT_FALSE(errorPending());
            EXPECT_EQ(LZW_MEMORY_STREAM::decode({packed}, size + 100), data);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
}

// 600 equal bytes are strings of 1, 2, ..., 34 bytes and a last one of 5:
// a clear, 35 codes, the end code, all 9 bits wide.
TEST_F(LzwCodec, SixHundredEqualBytes)
{
    const LZW_BYTES data(600, 0x41);
    const LZW_BYTES packed = LZW_MEMORY_STREAM::encode(data);
    EXPECT_EQ(packed.size(), size_t((37 * 9 + 7) / 8));
    std::vector<std::pair<int32_t, int32_t>> codes = {{256, 9}, {0x41, 9}};
    for (int32_t c = 258; c < 258 + 33; ++c) codes.push_back({c, 9});
    codes.push_back({258 + 3, 9});  // the last 5 bytes: the entry of length 5
    codes.push_back({257, 9});
    EXPECT_EQ(packed, packCodes(codes));
    EXPECT_EQ(LZW_MEMORY_STREAM::decode({packed}, 1000), data);
}

// The encoder widens one code before the decoder must: after entry 511
// has been assigned the codes are 10 bits, and the decoder (which makes
// its entries one code later) switches at entry 510.  A hand-made stream
// of single-byte codes crosses that boundary.
TEST_F(LzwCodec, WidthsStepOneCodeEarly)
{
    std::vector<std::pair<int32_t, int32_t>> codes = {{256, 9}};
    LZW_BYTES want;
    // Each code after the first makes one entry: entry 258 + i - 1 after
    // code i.  Entries up to 510 are made by codes 1 to 253; from the code
    // that makes entry 510 on, codes are 10 bits.
    for (int32_t i = 0; i < 600; ++i) {
        const int32_t width = i >= 254 ? 10 : 9;
        codes.push_back({i % 256, width});
        want.push_back(uint8_t(i % 256));
    }
    codes.push_back({257, 10});
    EXPECT_EQ(LZW_MEMORY_STREAM::decode({packCodes(codes)}, 1000), want);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The encoder's output of the same bytes decodes back: its widths agree.
    EXPECT_EQ(LZW_MEMORY_STREAM::decode({LZW_MEMORY_STREAM::encode(want)}, 1000), want);
}

// A code equal to the entry being made: the previous string followed by
// its own first byte.
TEST_F(LzwCodec, ACodeEqualToTheNextEntryRepeatsThePreviousString)
{
    // 'a', then 258 ("a" + 'a'), before entry 258 exists.
    EXPECT_EQ(LZW_MEMORY_STREAM::decode({packCodes({{256, 9}, {'a', 9}, {258, 9}, {257, 9}})}, 100),
              (LZW_BYTES{'a', 'a', 'a'}));
    // 'a', 'b' (entry 258 "ab"), then 259 = "b" + 'b'; then 258 and 260.
    EXPECT_EQ(LZW_MEMORY_STREAM::decode(
                  {packCodes({{256, 9}, {'a', 9}, {'b', 9}, {259, 9}, {258, 9}, {260, 9}, {257, 9}})}, 100),
              (LZW_BYTES{'a', 'b', 'b', 'b', 'a', 'b', 'b', 'b', 'a'}));
    EXPECT_FALSE(errorPending());
}

// Slices cut strings anywhere, so a string is delivered partly in one call
// and partly in the next, and strings delivered in earlier calls are
// repeated in later ones: long runs of one byte, compressible data, noise
// that fills the table, and steps between.
TEST_F(LzwCodec, SlicesOfAnySizeDecodeAsOneCall)
{
    for (const int kind : {0, 1, 2, 3}) {
        const LZW_BYTES data = lzwSample(kind == 1 ? 60000 : 20000, kind);
        const LZW_BYTES packed = LZW_MEMORY_STREAM::encode(data);
        for (uint32_t slice : {1u, 3u, 7u, 100u, 4095u, 8192u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " slice " << slice);
            EXPECT_EQ(LZW_MEMORY_STREAM::decode({packed}, data.size(), slice), data);
        }
    }
    const LZW_BYTES data = lzwSample(20000, 2);
    const LZW_BYTES packed = LZW_MEMORY_STREAM::encode(data);
    // And with the input handed over a byte at a time.
    LZW_MEMORY_STREAM stream;
    stream.segments = {packed};
    stream.chunk = 1;
    stream.initLZWDecode();
    LZW_BYTES out(data.size());
    EXPECT_EQ(stream.LZWDecode(out.data(), uint32_t(out.size())), data.size());
    EXPECT_EQ(out, data);
}

// An end code moves on to the next segment, whose stream starts afresh.
TEST_F(LzwCodec, SegmentsFollowEachOther)
{
    const LZW_BYTES a = lzwSample(3000, 2), b = lzwSample(5000, 1);
    LZW_BYTES both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(LZW_MEMORY_STREAM::decode({LZW_MEMORY_STREAM::encode(a), LZW_MEMORY_STREAM::encode(b)}, 9000), both);
    // A stream cut short delivers what it holds and stops.
    LZW_BYTES cut = LZW_MEMORY_STREAM::encode(a);
    cut.resize(cut.size() / 2);
    const LZW_BYTES got = LZW_MEMORY_STREAM::decode({cut}, 3000);
    EXPECT_LT(got.size(), a.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), a.begin()));
    EXPECT_FALSE(errorPending());
}

TEST_F(LzwCodec, HostileCodesAreRefused)
{
    struct CASE {
        const char *what;
        std::vector<std::pair<int32_t, int32_t>> codes;
        size_t delivered;
    } cases[] = {
        {"a code before any clear", {{'a', 9}, {257, 9}}, 0},
        {"a code past the next entry", {{256, 9}, {'a', 9}, {259, 9}, {257, 9}}, 1},
        {"a code far past the table", {{256, 9}, {'a', 9}, {511, 9}, {257, 9}}, 1},
        {"a clear followed by a string code", {{256, 9}, {300, 9}, {257, 9}}, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        resetErrorState();
        const LZW_BYTES got = LZW_MEMORY_STREAM::decode({packCodes(c.codes)}, 100);
        EXPECT_EQ(got.size(), c.delivered);
        EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED);
    }
    resetErrorState();
}

// Codes of a stream that starts with a clear and a byte and then makes an
// entry with each code, at the width the decoder reads it: `n` codes in
// all, each the byte or (once it exists) the entry for two of them.
std::vector<std::pair<int32_t, int32_t>> codesFillingTheTable(int32_t n, LZW_BYTES *bytes)
{
    std::vector<std::pair<int32_t, int32_t>> codes = {{256, 9}, {'a', 9}};
    bytes->assign(1, 'a');
    int32_t width = 9, next_free = 258;
    for (int32_t i = 1; i < n; ++i) {
        const bool pair = i % 2 == 0;
        codes.push_back({pair ? 258 : 'a', width});
        bytes->insert(bytes->end(), pair ? 2 : 1, 'a');
        if (next_free < 4095 && ++next_free > (1 << width) - 2 && width < 12) ++width;
    }
    return codes;
}

// A strip decoded whole gives exactly what the stream gives for it, and
// takes only a stream that delivers exactly the strip's bytes and then
// ends; every other stream is left to the stream decoder.  The encoder's
// streams cross every width and clear the table; the hand-made ones hold
// what it never writes.
TEST_F(LzwCodec, AWholeStripDecodesAsTheStreamDoes)
{
    struct CASE {
        std::string what;
        LZW_BYTES packed;
        uint32_t count;
        bool whole;
    };
    std::vector<CASE> cases;
    for (size_t size : {size_t(1), size_t(600), size_t(5000), size_t(70000), size_t(300000)})
        for (int kind = 0; kind < 4; ++kind) {
            const LZW_BYTES packed = LZW_MEMORY_STREAM::encode(lzwSample(size, kind));
            const std::string what = "size " + std::to_string(size) + " kind " + std::to_string(kind);
            cases.push_back({what, packed, uint32_t(size), true});
            cases.push_back({what + ", one byte more than the stream", packed, uint32_t(size + 1), false});
            if (size > 1)
                cases.push_back({what + ", one byte less than the stream", packed, uint32_t(size - 1), false});
        }
    LZW_BYTES full;
    auto filled = codesFillingTheTable(4000, &full);
    filled.push_back({'a', 12});
    filled.push_back({257, 12});
    cases.push_back({"a full table", packCodes(filled), uint32_t(full.size() + 1), true});
    filled.pop_back();
    filled.back() = {4095, 12};
    cases.push_back({"a full table's next code, a repeat to the stream", packCodes(filled), uint32_t(full.size() + 2),
                     false});
    const std::vector<CASE> made = {
        {"the entry being made", packCodes({{256, 9}, {'a', 9}, {258, 9}, {257, 9}}), 3, true},
        {"entries of entries", packCodes({{256, 9}, {'a', 9}, {'b', 9}, {259, 9}, {258, 9}, {260, 9}, {257, 9}}), 9,
         true},
        {"no end code", packCodes({{256, 9}, {'a', 9}, {'b', 9}}), 2, true},
        {"codes after the end code", packCodes({{256, 9}, {'a', 9}, {257, 9}, {300, 9}, {511, 9}}), 1, true},
        {"a clear inside, then the entry being made",
         packCodes({{256, 9}, {'a', 9}, {'b', 9}, {256, 9}, {'c', 9}, {258, 9}, {257, 9}}), 5, true},
        {"a clear inside, then the entry it emptied",
         packCodes({{256, 9}, {'a', 9}, {'b', 9}, {256, 9}, {'c', 9}, {'d', 9}, {258, 9}, {257, 9}}), 6, true},
        {"a clear and the end after the strip's bytes", packCodes({{256, 9}, {'a', 9}, {256, 9}, {257, 9}}), 1, false},
        {"a code before any clear", packCodes({{'a', 9}, {257, 9}}), 1, false},
        {"a code past the next entry", packCodes({{256, 9}, {'a', 9}, {259, 9}, {257, 9}}), 3, false},
        {"a clear followed by a string code", packCodes({{256, 9}, {300, 9}, {257, 9}}), 2, false},
        {"an end code before the strip's bytes", packCodes({{256, 9}, {'a', 9}, {257, 9}, {'b', 9}}), 2, false},
        {"no codes", {}, 0, false},
    };
    cases.insert(cases.end(), made.begin(), made.end());
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        resetErrorState();
        // Exactly the strip's bytes, so that a write past them is caught
        // by the sanitized builds.
        std::unique_ptr<uint8_t[]> out(new uint8_t[std::max<uint32_t>(c.count, 1)]);
        const Boolean whole = FOREIGN_RASTER_FILE::decodeLZWStrip(c.packed.data(), c.packed.size(), out.get(), c.count);
        EXPECT_EQ(whole != FALSE, c.whole);
        EXPECT_FALSE(errorPending());
        if (whole) {
            const LZW_BYTES stream = LZW_MEMORY_STREAM::decode({c.packed}, size_t(c.count) + 100);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(LZW_BYTES(out.get(), out.get() + c.count), stream);
        }
    }
    resetErrorState();
}

}  // namespace

// The decoder takes input a word at a time when the buffer holds one and
// a byte at a time near its end: input chunks around a word's size, three
// segments each ending inside a chunk, decoded whole and in slices.
TEST_F(LzwCodec, InputChunksAroundAWordAcrossSegments)
{
    const LZW_BYTES a = lzwSample(4000, 1), b = lzwSample(3000, 2), c = lzwSample(2500, 3);
    LZW_BYTES all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    const std::vector<LZW_BYTES> segments = {LZW_MEMORY_STREAM::encode(a), LZW_MEMORY_STREAM::encode(b),
                                             LZW_MEMORY_STREAM::encode(c)};
    for (uint32_t chunk : {1u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 8192u})
        for (uint32_t slice : {7u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << " slice " << slice);
            LZW_MEMORY_STREAM stream;
            stream.segments = segments;
            stream.chunk = chunk;
            stream.initLZWDecode();
            LZW_BYTES out;
            while (out.size() < all.size()) {
                LZW_BYTES piece(std::min<size_t>(slice, all.size() - out.size()), 0xA5);
                const uint32_t n = stream.LZWDecode(piece.data(), uint32_t(piece.size()));
                out.insert(out.end(), piece.begin(), piece.begin() + n);
                if (n < piece.size()) break;
            }
            EXPECT_EQ(out, all);
            EXPECT_FALSE(errorPending());
        }
}
