// Matching and building replacement texts, on whole code-page-932
// characters; choosing snapshot names; pairing text records with lenses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/error_slots.h"
#include "text/search_string.h"
#include "text/search_text_op.h"

namespace {

// Two-byte characters: 0x82 0xA0 (a kana) and 0x83 0x61, whose trail byte
// is the letter 'a'.
const std::string KANA = "\x82\xA0";
const std::string TRAIL_A = "\x83\x61";

class SearchTextMatch : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(SearchTextMatch, MatchRuleFindsWholeCharacters)
{
    // Offsets count bytes, but the search steps by whole characters, so the letter after TRAIL_A
    // is found at 2. In the last case 82 82 reads as one character and leaves A0 alone, so the
    // kana's bytes at offset 1 are no match. An exact search demands the whole text, which is why
    // an empty find string fits an empty text only there.
    const struct {
        const char *name;
        std::string text, find;
        Boolean matchCase, exact;
        int offset;   // -1: no match
    } cases[] = {
        {"case-insensitive contains", "Hello World", "WORLD", FALSE, FALSE, 6},
        {"exact refuses a part", "Hello World", "WORLD", FALSE, TRUE, -1},
        {"case counts", "Hello World", "WORLD", TRUE, FALSE, -1},
        {"exact whole text", "abc", "ABC", FALSE, TRUE, 0},
        {"exact with case", "abc", "ABC", TRUE, TRUE, -1},
        {"first of several", "abcabc", "c", TRUE, FALSE, 2},
        {"empty find matches nothing inside", "abc", "", FALSE, FALSE, -1},
        {"empty find equals an empty text", "", "", FALSE, TRUE, 0},
        {"no match inside a two-byte character", TRAIL_A, "a", FALSE, FALSE, -1},
        {"trail byte not folded to a letter", TRAIL_A, "A", FALSE, FALSE, -1},
        {"lead byte alone does not match", KANA + "x", "\x82", TRUE, FALSE, -1},
        {"a whole two-byte character matches", "x" + KANA + "y", KANA, TRUE, FALSE, 1},
        {"match after a two-byte character", TRAIL_A + "a", "A", FALSE, FALSE, 2},
        {"a trail byte is not the start of a match", "\x82\x82\xA0", KANA, TRUE, FALSE, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The result points into the text passed in, so the checks below compare addresses;
        // EXPECT_EQ on char pointers does not look at the contents.
        const char *at = SEARCH_TEXT_OP::string2InString1(c.text.c_str(), c.find.c_str(), c.matchCase, c.exact);
        if (c.offset < 0)
            EXPECT_EQ(at, nullptr);
        else
            EXPECT_EQ(at, c.text.c_str() + c.offset);
    }
}

TEST_F(SearchTextMatch, ReplacementsAreLeftToRightAndNeverSplitACharacter)
{
    // The search resumes behind each match, so aaaaa gives two replacements and keeps its last
    // letter. The expected bytes of the trail-byte case are split into separate literals because a
    // hex escape would take the following b as one more digit.
    const struct {
        const char *name;
        std::string text, find, replace;
        Boolean matchCase, exact;
        const char *expected;   // null: out untouched
    } cases[] = {
        {"non-overlapping", "aaaa", "aa", "b", TRUE, FALSE, "bb"},
        {"odd remainder kept", "aaaaa", "aa", "b", TRUE, FALSE, "bba"},
        {"no match leaves out", "abc", "x", "y", TRUE, FALSE, nullptr},
        {"exact gives the replacement", "abc", "abc", "Sold", TRUE, TRUE, "Sold"},
        {"exact refuses a part", "abcd", "abc", "Sold", TRUE, TRUE, nullptr},
        {"case folded", "Price price PRICE", "price", "X", FALSE, FALSE, "X X X"},
        {"to empty", "a-b-c", "-", "", TRUE, FALSE, "abc"},
        {"trail-byte letters untouched", TRAIL_A + "a" + TRAIL_A, "a", "b", FALSE, FALSE,
         "\x83\x61" "b" "\x83\x61"},
        {"two-byte find", KANA + "x" + KANA, KANA, "k", TRUE, FALSE, "kxk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SEARCH_STRING search(c.find.c_str(), c.replace.c_str(), c.matchCase, c.exact);
        // Without a match the output pointer must not be written. Starting from the address of
        // sentinel tells an untouched pointer from one set to null.
        char sentinel = 0;
        char *out = &sentinel;
        SEARCH_TEXT_OP::_replaceAllString(search, c.text.c_str(), &out);
        if (c.expected == nullptr) {
            EXPECT_EQ(out, &sentinel);
        } else {
            // This has to end the test on failure, since the lines below would read sentinel as a
            // string and then delete it.
            ASSERT_NE(out, &sentinel);
            EXPECT_EQ(std::string(out), std::string(c.expected));
            // The new text is an array that the caller owns.
            delete[] out;
        }
    }
}

TEST_F(SearchTextMatch, EmptyFindStringNeverLoops)
{
    // An empty find string would match without moving the search forward, so it counts as no match
    // and out stays null.
    SEARCH_STRING search("", "x");
    char *out = nullptr;
    SEARCH_TEXT_OP::_replaceAllString(search, "abc", &out);
    EXPECT_EQ(out, nullptr);
}

TEST_F(SearchTextMatch, SingletonComesOnceAndGoes)
{
    SEARCH_TEXT_OP *op = SEARCH_TEXT_OP::instance();
    ASSERT_NE(op, nullptr);
    // Repeated calls give the same object until it is deleted, and the deleting is left to the
    // caller.
    EXPECT_EQ(SEARCH_TEXT_OP::instance(), op);
    delete op;
    SEARCH_TEXT_OP *again = SEARCH_TEXT_OP::instance();
    // Compared with null and not with op, because the new object may be placed at the address just
    // freed.
    EXPECT_NE(again, nullptr);
    delete again;
}

TEST_F(SearchTextMatch, SnapshotNamesForAWalk)
{
    const std::vector<std::string> three{"One", "Two", "Current"};
    const std::vector<std::string> five{"A", "B", "C", "D", "Current"};
    using NAMES = std::vector<std::string>;
    // With neither name the last entry is left out, but a walk from a first name runs through it.
    // Both named ends are included. The last name counts only from the first one onward, so C to A
    // finds no end and runs on to Current.
    const struct {
        const char *name;
        std::vector<std::string> list;
        const char *first, *last;
        NAMES expected;
    } cases[] = {
        {"neither name: all but the last", three, nullptr, nullptr, {"One", "Two"}},
        {"single entry: none", {"Current"}, nullptr, nullptr, {}},
        {"first only: to the end", five, "C", nullptr, {"C", "D", "Current"}},
        {"last only: from the first", five, nullptr, "B", {"A", "B"}},
        {"both", five, "B", "D", {"B", "C", "D"}},
        {"first not found: none", five, "Z", nullptr, {}},
        {"last before first: to the end", five, "C", "A", {"C", "D", "Current"}},
        {"empty list", {}, nullptr, nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseSnapshotNames(c.list, c.first, c.last), c.expected);
    }
    // A name past 31 characters is kept whole, so that its version is found.
    const std::string long_name(40, 'n');
    EXPECT_EQ(chooseSnapshotNames({long_name, "Current"}, nullptr, nullptr), NAMES{long_name});
}

TEST_F(SearchTextMatch, OverlayWalksItsLastLayerOnly)
{
    // Layers are given as indexes from 0, so the last of three is 2. With no layers there is no
    // last one, and the result is empty instead of an index below 0.
    EXPECT_EQ(textWalkLayers(3, TRUE), (std::vector<size_t>{2}));
    EXPECT_EQ(textWalkLayers(3, FALSE), (std::vector<size_t>{0, 1, 2}));
    EXPECT_TRUE(textWalkLayers(0, TRUE).empty());
}

TEST_F(SearchTextMatch, RecordsPairWithTextLensesByRunningIndex)
{
    // Layer 10: text, plain, text, text.  Layer 20: text, text.
    const std::vector<TEXT_LAYER_VIEW> layers{{10, {true, false, true, true}}, {20, {true, true}}};
    using PAIRS = std::vector<std::tuple<size_t, size_t, uint32_t>>;
    // Turns the pairings into tuples that EXPECT_EQ can compare, order included. The layer is its
    // index in the vector, not its id, so layer 20 appears as 1.
    auto pairsOf = [](const std::vector<TEXT_INFO_PAIRING> &got) {
        PAIRS out;
        for (const auto &p : got)
            out.emplace_back(p.layer, p.lens, p.record);
        return out;
    };
    // The two arrays run in parallel: an id and the first lens position to use in that layer. Id
    // 10 appears twice and its first entry wins, so layer 10 starts at lens 2 and layer 20 at lens
    // 1. Positions count plain lenses too; otherwise layer 10 would start at lens 3.
    const int32_t ids[] = {20, 10, 10};
    const int32_t firsts[] = {1, 2, 0};
    const struct {
        const char *name;
        int32_t count;
        // The number of records is a total, not what remains: starting at index 3 with 5 records
        // leaves only records 3 and 4 to hand out.
        uint32_t startIndex, records;
        PAIRS expected;
        uint32_t endIndex;
    } cases[] = {
        {"every text lens", 0, 0, 10, {{0, 0, 0}, {0, 2, 1}, {0, 3, 2}, {1, 0, 3}, {1, 1, 4}}, 5},
        {"two records change at most two lenses", 0, 0, 2, {{0, 0, 0}, {0, 2, 1}}, 2},
        {"first positions passed over (first match of an id)", 3, 0, 10,
         {{0, 2, 0}, {0, 3, 1}, {1, 1, 2}}, 3},
        {"running index carried in", 0, 3, 5, {{0, 0, 3}, {0, 2, 4}}, 5},
        {"index already at the end", 0, 4, 4, {}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The index is advanced through the pointer once for each pairing, so each case works on
        // its own copy.
        uint32_t index = c.startIndex;
        EXPECT_EQ(pairsOf(pairTextInfos(layers, c.count, ids, firsts, &index, c.records)), c.expected);
        EXPECT_EQ(index, c.endIndex);
    }
    // Layer 20 has two lenses, so a first position of 7 passes over all of them. Layer 10 is not
    // listed and is walked from its start.
    const int32_t past_end[] = {7};
    const int32_t layer_id[] = {20};
    uint32_t index = 0;
    EXPECT_EQ(pairsOf(pairTextInfos(layers, 1, layer_id, past_end, &index, 10)),
              (PAIRS{{0, 0, 0}, {0, 2, 1}, {0, 3, 2}}));
}

} // namespace
