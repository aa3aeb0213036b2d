// What the tests of the general renderers share: a 64 x 64 RGBA picture in
// four 32 x 32 tiles whose work store counts the tiles opened and given
// back, interpreters that lay rectangles and brush plops in runs of any
// pixel type, and an effect and an attenuator that record what they are
// asked and change the runs in a way a model can follow.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/geom_interp.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_bases/rend_params.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/quiet_picture_effect.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace render_test {

constexpr int32_t SIDE = 64;
constexpr int32_t TILE_SIDE = 32;
using PIXEL4 = std::array<uint8_t, 4>;
using IMAGE = std::vector<PIXEL4>;

// A render target that keeps the level before the operation apart (what a
// commit made) and counts the tiles it hands out for editing and at the
// previous level.
class COUNTING_STORE : public MEMORY_TEST_STORE {
public:
    void editPage(int32_t n, PAGE **page) override
    {
        ++edits;
        MEMORY_TEST_STORE::editPage(n, page);
    }
    void viewPreviousPage(int32_t n, PAGE **page) override
    {
        ++previous;
        MEMORY_TEST_STORE::viewPreviousPage(n, page);
    }
    int32_t edits = 0, previous = 0;
};

// Lays every pixel of its rectangle with full coverage, at most three rows
// a call, in lists of any pixel type (coverage in the first byte of each
// pixel, the other bytes zero).
class RECT_INTERP : public GEOM_INTERP {
public:
    explicit RECT_INTERP(const BBOX &r, int32_t interp_kind = 800) : GEOM_INTERP(newPersArgs(31, 4, 4)), rect(r)
    {
        kind = interp_kind;
    }
    void viewOpBBox(BBOX &box) override { box = rect; }
    void initForInterpreting(int32_t) override { ++inits; }
    void setROI(const BBOX &given) override
    {
        roi = given;
        row = std::max(roi.top, rect.top);
    }
    void endInterpreting() override { ++ends; }
    void _viewValue9(int32_t &steps) override { steps = rect.bottom - rect.top + 1; }
    int32_t viewNumPlops() override { return row - rect.top; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        seenType = list->viewPixelType();
        const int32_t last = std::min(rect.bottom, roi.bottom);
        const int32_t left = std::max(rect.left, roi.left), right = std::min(rect.right, roi.right);
        for (int32_t n = 0; n < 3 && row <= last && left <= right; ++n, ++row) {
            PIX_ROW *run = nullptr;
            Boolean full = FALSE;
            list->addPixRow(left, row, right - left + 1, &run, full);
            const int32_t bytes = list->viewBytesPerPixel();
            std::memset(run->viewData(), 0, size_t(run->viewCount() * bytes));
            for (int32_t i = 0; i < run->viewCount(); ++i) run->viewData()[i * bytes] = 255;
        }
        *complete = row > last || left > right ? TRUE : FALSE;
    }
    bool covers(int32_t x, int32_t y) const
    {
        return y >= rect.top && y <= rect.bottom && x >= rect.left && x <= rect.right;
    }

    BBOX rect, roi;
    int32_t row = 0, inits = 0, ends = 0;
    Otype seenType = 0;
};

// A stroke whose pressure list holds the values given; no list when empty.
class PRESSURED_STROKE : public PIC_TEST_SHAPE {
public:
    explicit PRESSURED_STROKE(const std::vector<int16_t> &values)
        : PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 63, 63)), pressures(values)
    {
    }
    Boolean _freehandFlag107() override { return pressures.empty() ? FALSE : TRUE; }
    int32_t viewNumOpacityLists() override { return int32_t(pressures.size()); }
    void viewOpacityListAt(Ordinal ord, int16_t **pressure_ptr) override { *pressure_ptr = &pressures.at(ord); }
    std::vector<int16_t> pressures;
};

// A brush laying square plops of `size` at the given corners, in order,
// one plop a call when asked, else every plop of the region at once.  The
// current brush point's tag is the plop's number; the interpreter's own
// pressure list is the stroke's.
class PLOPS_INTERP : public GEOM_INTERP {
public:
    PLOPS_INTERP(std::vector<std::array<int32_t, 2>> corners, int32_t plop_size, PRESSURED_STROKE *stroke = nullptr)
        : GEOM_INTERP(newPersArgs(31, 4, 4)), plops(std::move(corners)), size(plop_size)
    {
        kind = 801;
        shape = stroke;
    }
    void viewOpBBox(BBOX &box) override
    {
        box = BBOX(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (const auto &p : plops)
            box = BBOX(std::min(box.top, p[1]), std::min(box.left, p[0]), std::max(box.right, p[0] + size - 1),
                       std::max(box.bottom, p[1] + size - 1));
    }
    void initForInterpreting(int32_t) override {}
    void endInterpreting() override { ++ends; }
    void setROI(const BBOX &given) override
    {
        roi = given;
        next = 0;
    }
    void _viewValue9(int32_t &steps) override { steps = int32_t(plops.size()); }
    int32_t viewNumPlops() override { return next; }
    void viewCurrBrushPoint(LONG_POINT &point) override
    {
        point = LONG_POINT(plops[size_t(current)][0], plops[size_t(current)][1]);
        point.tag = int16_t(current);
    }
    int32_t _brushQuery25() override
    {
        auto *stroke = static_cast<PRESSURED_STROKE *>(shape);
        return stroke != nullptr ? int32_t(stroke->pressures.size()) : 0;
    }
    void viewOpacityAt(int16_t &value, Ordinal ord) override
    {
        value = static_cast<PRESSURED_STROKE *>(shape)->pressures.at(ord);
    }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean one_plop) override
    {
        onePlopAlways = onePlopAlways && one_plop;
        for (; next < int32_t(plops.size()); ++next) {
            const auto &p = plops[size_t(next)];
            const int32_t left = std::max(p[0], roi.left), right = std::min(p[0] + size - 1, roi.right);
            const int32_t top = std::max(p[1], roi.top), bottom = std::min(p[1] + size - 1, roi.bottom);
            if (left > right || top > bottom)
                continue;
            const int32_t bytes = list->viewBytesPerPixel();
            for (int32_t y = top; y <= bottom; ++y) {
                PIX_ROW *run = nullptr;
                Boolean full = FALSE;
                list->addPixRow(left, y, right - left + 1, &run, full);
                std::memset(run->viewData(), 0, size_t(run->viewCount() * bytes));
                for (int32_t i = 0; i < run->viewCount(); ++i) run->viewData()[i * bytes] = 255;
            }
            current = next;
            if (one_plop) {
                ++next;
                break;
            }
        }
        *complete = next >= int32_t(plops.size()) ? TRUE : FALSE;
    }
    bool covers(size_t n, int32_t x, int32_t y) const
    {
        const auto &p = plops[n];
        return x >= p[0] && x < p[0] + size && y >= p[1] && y < p[1] + size;
    }

    std::vector<std::array<int32_t, 2>> plops;
    int32_t size;
    BBOX roi;
    int32_t next = 0, current = 0, ends = 0;
    bool onePlopAlways = true;
};

// An effect that fills every run with its colour weighted by the run's
// coverage, and records what it was asked.
class RECORDING_EFFECT : public QUIET_PICTURE_EFFECT {
public:
    void initEffect(PIX_STORE *store, Otype type) override
    {
        ++inits;
        initStore = store;
        initType = type;
    }
    void endEffect() override { ++ends; }
    void setSourceTile(TILE *tile) override
    {
        ++sourceTiles;
        lastSourceTile = tile;
    }
    void setOverlayMode(Boolean on) override { overlay = on; }
    void takeFromInterpreter(GEOM_INTERP *interp) override { taken = interp; }
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        ++loads;
        const int32_t bytes = list->viewBytesPerPixel();
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                unsigned char *p = vec->viewData() + i * bytes;
                const uint32_t a = p[0];
                for (int32_t k = 1; k < bytes; ++k) p[k] = uint8_t((colour[size_t(k)] * a + 127) / 255);
            }
    }

    PIXEL4 colour = {255, 40, 160, 220};
    int32_t inits = 0, ends = 0, sourceTiles = 0, loads = 0;
    PIX_STORE *initStore = nullptr;
    TILE *lastSourceTile = nullptr;
    Otype initType = 0;
    GEOM_INTERP *taken = nullptr;
    Boolean overlay = FALSE;
};

// An attenuator that halves every byte of the runs it is handed.
class HALVING_ATTENUATOR : public ATTENUATOR {
public:
    HALVING_ATTENUATOR() : ATTENUATOR(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), ATTENUATOR_KIND_BASE) {}
    void initForPixelType(Otype type) override { initType = type; }
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        ++loads;
        const int32_t bytes = list->viewBytesPerPixel();
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount() * bytes; ++i) vec->viewData()[i] = uint8_t(vec->viewData()[i] / 2);
    }
    Otype initType = 0;
    int32_t loads = 0;
};

class RenderTest : public HistoryPictureTest {
protected:
    void SetUp() override
    {
        HistoryPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        // The picture renders into a store that counts its tiles.
        target = new COUNTING_STORE();
        target->createWithBackground(SIDE, SIDE, OTYPE_RGBA, 72.0f, nullptr, TILE_SIDE, TILE_SIDE, 1, 0);
        ASSERT_NO_PICTURE_ERROR();
        picture->setSrcPixStore(target);
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) setPixel(target, x, y, startAt(x, y));
        // What was painted is the level before the operation.
        target->commit();
        ASSERT_NO_PICTURE_ERROR();
        target->edits = target->previous = 0;
    }
    void TearDown() override
    {
        HistoryPictureTest::TearDown();
        delete target;
        target = nullptr;
    }

    static PIXEL4 startAt(int32_t x, int32_t y) { return {255, uint8_t(x * 3), uint8_t(y * 3), uint8_t(x ^ y)}; }

    static PIXEL4 pixel(PIX_STORE *store, int32_t x, int32_t y)
    {
        PAGE *page = nullptr;
        store->viewPage((y / TILE_SIDE) * 2 + x / TILE_SIDE, &page);
        PIXEL4 p;
        std::memcpy(p.data(), page->data + ((y % TILE_SIDE) * TILE_SIDE + x % TILE_SIDE) * 4, 4);
        store->freePage(page);
        return p;
    }
    static void setPixel(PIX_STORE *store, int32_t x, int32_t y, const PIXEL4 &p)
    {
        PAGE *page = nullptr;
        store->editPage((y / TILE_SIDE) * 2 + x / TILE_SIDE, &page);
        std::memcpy(page->data + ((y % TILE_SIDE) * TILE_SIDE + x % TILE_SIDE) * 4, p.data(), 4);
        store->freePage(page);
    }
    static IMAGE image(PIX_STORE *store)
    {
        IMAGE out;
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) out.push_back(pixel(store, x, y));
        return out;
    }
    // Every pixel against the model: `want(x, y, was)` gives the expected
    // pixel; within `slack` per byte.
    template <typename WANT>
    void expectImage(const IMAGE &before, WANT want, int slack = 0)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const PIXEL4 was = before[size_t(y * SIDE + x)];
                const std::array<double, 4> w = want(x, y, was);
                const PIXEL4 now = pixel(target, x, y);
                for (int k = 0; k < 4; ++k)
                    ASSERT_LE(std::abs(double(now[k]) - w[size_t(k)]), slack + 1e-9)
                        << x << "," << y << " byte " << k << " is " << int(now[k]) << " want " << w[size_t(k)];
            }
    }
    // `was` moved towards `to` by the share a.
    static std::array<double, 4> towards(const PIXEL4 &was, const PIXEL4 &to, double a)
    {
        std::array<double, 4> out{};
        for (size_t k = 0; k < 4; ++k) out[k] = was[k] + (double(to[k]) - was[k]) * a;
        return out;
    }
    static std::array<double, 4> same(const PIXEL4 &was) { return towards(was, was, 0.0); }

    // A colour as a pixel of the picture's type.
    static PIXEL4 valueOf(COLOR &colour)
    {
        char *bytes = nullptr;
        colour.viewValue(OTYPE_RGBA, &bytes);
        PIXEL4 p;
        std::memcpy(p.data(), bytes, 4);
        return p;
    }
    // Fills the region-mask store with the coverage `c(x, y)`.
    template <typename COVERAGE>
    void fillMask(COVERAGE c)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const uint8_t v = c(x, y);
                setPixel(mask, x, y, {v, v, v, v});
            }
    }

    COUNTING_STORE *target = nullptr;
};

} // namespace render_test
