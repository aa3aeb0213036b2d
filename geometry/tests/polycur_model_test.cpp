// Random sequences of segment-flag edits, knot insertions and deletions and
// store-reload rounds on a curve, checked against a plain model: per
// segment, the straight, invisible and Bezier-line flags, and the knots.
// Flags set beyond the curve's segments are kept but never read as any
// segment's.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/tests/polycur_fixtures.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

struct POLYCUR_FLAG_MODEL {
    std::vector<FLOAT_POINT> knots;
    std::vector<bool> straight, invisible, bezline;
    bool flag(const std::vector<bool> &v, int32_t b) const { return b >= 0 && size_t(b) < v.size() && v[size_t(b)]; }
    void set(std::vector<bool> &v, int32_t b)
    {
        if (b < 0) return;
        if (size_t(b) >= v.size()) v.resize(size_t(b) + 1, false);
        v[size_t(b)] = true;
    }
};

void expectSame(TEST_POLYCUR &curve, const POLYCUR_FLAG_MODEL &m, int32_t upto)
{
    ASSERT_EQ(curve.viewKnotCount(), int32_t(m.knots.size()));
    for (size_t i = 0; i < m.knots.size(); ++i) {
        ASSERT_EQ(curve.viewKnot(int32_t(i)).x, m.knots[i].x) << i;
        ASSERT_EQ(curve.viewKnot(int32_t(i)).y, m.knots[i].y) << i;
    }
    for (int32_t b = -2; b < upto; ++b) {
        ASSERT_EQ(bool(curve._isStrline(b)), m.flag(m.straight, b)) << "straight " << b;
        ASSERT_EQ(bool(curve._isInvisible(b)), m.flag(m.invisible, b)) << "invisible " << b;
        ASSERT_EQ(bool(curve._isBezline(b)), m.flag(m.bezline, b)) << "Bezier-line " << b;
    }
}

TEST(PolyCurModel, RandomEditsAgreeWithTheModel)
{
    // A fixed seed; LW_POLYCUR_SEED replays another.  The seed is in every failure.
    const uint32_t base_seed = uint32_t(modelEnvNumber("LW_POLYCUR_SEED", 20261213));
    for (uint32_t run = 0; run < 20; ++run) {
        const uint32_t seed = base_seed + run;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        resetErrorState();
        MEM_PERS_FILE file;
        POLYCUR_FLAG_MODEL m;
        for (int i = 0; i < 6; ++i) m.knots.emplace_back(float(10 * i), float((i * 7) % 5));
        std::unique_ptr<TEST_POLYCUR> curve(new TEST_POLYCUR(FALSE, m.knots));
        for (int step = 0; step < 150; ++step) {
            const int op = int(rng() % 7);
            const int32_t b = int32_t(rng() % 140) - 4;
            if (op == 0) {
                curve->_setStrlineFlag(b);
                m.set(m.straight, b);
            } else if (op == 1) {
                curve->_setInvisibleFlag(b);
                m.set(m.invisible, b);
            } else if (op == 2) {
                curve->_setBezlineFlag(b);
                m.set(m.bezline, b);
            } else if (op == 3) {
                curve->_clearStrlineFlag(b);
                if (b >= 0 && size_t(b) < m.straight.size()) m.straight[size_t(b)] = false;
            } else if (op == 4 && m.knots.size() > 1) {
                // Split segment s: both halves keep its flags; later
                // segments move up by one.
                const int32_t s = int32_t(rng() % (m.knots.size() - 1));
                const FLOAT_POINT a = m.knots[size_t(s)], e = m.knots[size_t(s) + 1];
                const FLOAT_POINT mid((a.x + e.x) / 2 + 0.25f, (a.y + e.y) / 2);
                BBOX damage;
                curve->addKnotBetween(a, e, mid, damage);
                m.knots.insert(m.knots.begin() + s + 1, mid);
                for (std::vector<bool> *v : {&m.straight, &m.invisible, &m.bezline}) {
                    if (v->size() > size_t(s)) v->insert(v->begin() + s + 1, (*v)[size_t(s)]);
                }
            } else if (op == 5 && m.knots.size() > 2) {
                // Deleting knot k: the segment that started at it goes, the
                // later ones move down by one.
                const int32_t k = int32_t(rng() % m.knots.size());
                BBOX damage;
                curve->setCurrentKnot(k);
                curve->deleteKnot(m.knots[size_t(k)], damage, FALSE);
                m.knots.erase(m.knots.begin() + k);
                for (std::vector<bool> *v : {&m.straight, &m.invisible, &m.bezline})
                    if (v->size() > size_t(k)) v->erase(v->begin() + k);
            } else if (op == 6) {
                curve->storeTree(&file);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                const int32_t id = curve->viewObjectId();
                curve.release();
                file.unloadObjects();
                curve.reset(new TEST_POLYCUR(TEST_POLYCUR::loadArgs(&file, id)));
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
            ASSERT_FALSE(errorPending()) << "op " << op << ": " << errorMessage[errorLevel];
            // Flags of segments the curve has are what the model says.
            expectSame(*curve, m, int32_t(m.knots.size()));
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (curve->viewFile() != nullptr) {
            // Arrays made by edits since the last reload belong to the file
            // once stored.
            curve->storeTree(&file);
            curve.release();
            file.unloadObjects();
        }
    }
}

} // namespace
