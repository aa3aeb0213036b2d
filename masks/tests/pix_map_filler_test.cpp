// Set operations of bit-mask maps with outline shapes, filled through an
// installed shape filler.
#include <gtest/gtest.h>

#include <random>

#include "masks/shape_filler.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

// Checks union, difference, intersection and assignment of a map with an outline shape, whose
// interior comes from whichever shape filler is installed. TEST_FILLER answers with an interpreter
// over a pixel set chosen by the test, so the outline supplies only a box and the expected result
// is plain set algebra, done by setOp. INSTALLED keeps the filler in place for the length of a
// test, and a second test makes the filler return null to check the error path.
class MaskFiller : public MaskTest {};

// Fills any shape with a fixed pixel set; null interpreters when `fails`.
class TEST_FILLER : public SHAPE_FILLER {
public:
    GEOM_INTERP *newInteriorInterpreter() override
    {
        // Counted before the failure check, so refused requests are included.
        ++made;
        return fails ? nullptr : new SET_INTERP(pixels);
    }
    PIXELS pixels;
    bool fails = false;
    int made = 0;
};

// Installs a filler for one scope and puts the previous one back.
struct INSTALLED {
    explicit INSTALLED(SHAPE_FILLER *f) : previous(installShapeFiller(f)) {}
    ~INSTALLED() { installShapeFiller(previous); }
    SHAPE_FILLER *previous;
};

// Reference for the three operators: with a = {1, 2} and b = {2, 3}, '+' gives {1, 2, 3}, '-'
// gives {1} and '&' gives {2}.
PIXELS setOp(const PIXELS &a, const PIXELS &b, char op)
{
    PIXELS out;
    for (const auto &q : a)
        if ((op == '+') || (op == '-' && !b.count(q)) || (op == '&' && b.count(q))) out.insert(q);
    if (op == '+') out.insert(b.begin(), b.end());
    return out;
}

TEST_F(MaskFiller, OutlineShapesJoinTheAlgebra)
{
    TEST_FILLER filler;
    // Declared after the filler, so it is destroyed first and the previous filler is back before
    // this one goes away.
    INSTALLED installed(&filler);
    std::mt19937 rng(2025);
    for (int trial = 0; trial < 12; ++trial) {
        const PIXELS p = randomMask(rng, int32_t(rng() % 40) - 20, int32_t(rng() % 40) - 20, 30, 20);
        const PIXELS q_in = randomMask(rng, int32_t(rng() % 40) - 20, int32_t(rng() % 40) - 20, 30, 20);
        if (p.empty() || q_in.empty()) continue;
        // What the interpreter's pixels amount to once added to a map.
        const PIXELS q = pixelsOf(*mapOf(q_in));
        filler.pixels = q_in;
        auto outline = shapeOver(q_in);
        const struct {
            char op;
            void (PIX_MAP::*make)(const GEOM_COMP &, GEOM_COMP **);
            void (PIX_MAP::*in_place)(const GEOM_COMP &);
        } ops[] = {{'+', &PIX_MAP::plus, &PIX_MAP::plusAssign},
                   {'-', &PIX_MAP::minus, &PIX_MAP::minusAssign},
                   {'&', &PIX_MAP::intersect, &PIX_MAP::intersectAssign}};
        for (const auto &o : ops) {
            auto map = mapOf(p);
            GEOM_COMP *made = nullptr;
            (map.get()->*o.make)(*outline, &made);
            ASSERT_NO_MAP_ERROR();
            // The caller owns the map handed out through `made`; the unique_ptr frees it even when
            // a later assertion leaves the test.
            std::unique_ptr<PIX_MAP> result(static_cast<PIX_MAP *>(made));
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(pixelsOf(*result), setOp(p, q, o.op)) << o.op << " trial " << trial;
            // This must come before the in-place call below, which changes the same map.
            EXPECT_EQ(pixelsOf(*map), p) << o.op << " leaves the operand";
            (map.get()->*o.in_place)(*outline);
            ASSERT_NO_MAP_ERROR();
            EXPECT_EQ(pixelsOf(*map), setOp(p, q, o.op)) << o.op << "= trial " << trial;
        }
        auto map = mapOf(p);
        // The map already holds p, so the result must be q alone and not their union.
        map->assign(*outline);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(pixelsOf(*map), q) << "assign trial " << trial;
    }
    // Fails if every trial was skipped or the operations never asked the installed filler.
    EXPECT_GT(filler.made, 0);
}

TEST_F(MaskFiller, AFillerThatCannotMakeAnInterpreterFails)
{
    TEST_FILLER filler;
    filler.fails = true;
    INSTALLED installed(&filler);
    const PIXELS p = {{1, 1}, {2, 1}, {2, 2}};
    auto map = mapOf(p);
    auto outline = shapeOver({{0, 0}, {5, 5}});
    GEOM_COMP *made = nullptr;
    map->plus(*outline, &made);
    EXPECT_EQ(errorCode[errorLevel], ERR_OUT_OF_MEMORY);
    // Cleared here so that the check after assign sees that call's own error.
    resetErrorState();
    EXPECT_EQ(made, nullptr);
    map->assign(*outline);
    EXPECT_EQ(errorCode[errorLevel], ERR_OUT_OF_MEMORY);
    resetErrorState();
    // One check covers both failed calls: assign must not drop the old pixels before it has an
    // interpreter.
    EXPECT_EQ(pixelsOf(*map), p);
}

} // namespace
