// PIX_MAP: scaling by area coverage.
//
// Each source row gives its share (the y factor) to the output rows it
// covers, through three float rows that take fractions of one output row
// each; within a row, each source column spreads the x factor over the
// output columns it covers.  A set source pixel adds the covered area,
// weighted by the row's share, to the output cells; an output row is
// written once full, setting the cells covered to at least 5 per cent
// (0.2 per cent for the rows still open at the end).  Only three float
// rows are kept however large the map.
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "pixels/float_row.h"

namespace {

const char W_SCALE[] = "PIX_MAP::___scale( float x_scale, float y_scale )";

constexpr float FULL_THRESHOLD = 0.05f;
constexpr float FLUSH_THRESHOLD = 0.002f;

} // namespace

void PIX_MAP::___scale(float x_scale, float y_scale)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX box = viewRawBBox(), rb = viewRowBBox();
    BIT_ROW_ARRAY *old = viewBitRows();
    if (errorPending() || box.isEmpty() || old == nullptr) return;
    if (!std::isfinite(x_scale) || !std::isfinite(y_scale) || x_scale <= 0 || y_scale <= 0) return;
    const double thousandths_x = std::trunc(double(x_scale) * 1000), thousandths_y = std::trunc(double(y_scale) * 1000);
    if (thousandths_x == 1000 && thousandths_y == 1000) return;
    const float fx = float(thousandths_x) * 0.001f, fy = float(thousandths_y) * 0.001f;
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    const double nw_d = std::ceil(double(w) * fx), nh_d = std::ceil(double(h) * fy);
    if (fx < 0.0005f || fy < 0.0005f || nw_d < 1 || nh_d < 1 || nw_d > (1 << 24) || nh_d > (1 << 24)) {
        reportOutOfMemory(W_SCALE);
        return;
    }
    const int32_t nw = int32_t(nw_d), nh = int32_t(nh_d);
    std::deque<std::unique_ptr<FLOAT_ROW>> open;
    for (int k = 0; k < 3 && !errorPending(); ++k) open.emplace_back(checkedNew<FLOAT_ROW>(W_SCALE, nw));
    if (errorPending()) return;
    const int32_t words = int32_t((int64_t(nw) + 33) / 32);
    std::unique_ptr<BIT_ROW_ARRAY> made(newRowArray(words, nh, opRasterMgr, W_SCALE));
    if (made == nullptr) return;
    int32_t out_row = 0;
    // Writes a float row out as many times as it stands for, then makes
    // it fresh at the back.
    auto writeOut = [&](float threshold) {
        FLOAT_ROW *row = open.front().get();
        for (int16_t k = 0; k < row->viewPieces() && out_row < nh; ++k, ++out_row) {
            BIT_ROW *target = *made->viewRow(out_row);
            const float *v = row->viewValues();
            for (int32_t c = 0; c < nw; ++c)
                if (v[c] >= threshold) target->setBit(c + 1);
        }
        open.pop_front();
        open.emplace_back(checkedNew<FLOAT_ROW>(W_SCALE, nw));
    };
    for (int32_t y = box.top; y <= box.bottom && !errorPending(); ++y) {
        // The row's share of the open output rows.
        float q = fy;
        size_t visited = 0;
        std::vector<float> weight;
        for (; visited < open.size() && q >= 0.002f; ++visited) {
            float taken = 0;
            open[visited]->take(q, taken);
            q -= taken;
            weight.push_back(open[visited]->viewTaken());
        }
        const BIT_ROW *src = *old->viewRow(y - rb.top);
        int32_t first = -1, last = -1;
        const int32_t from = box.left - rb.left;
        forEachRun(src, from, box.right - rb.left, [&](int32_t s, int32_t n) {
            if (first < 0) first = s;
            last = s + n - 1;
        });
        for (int32_t b = first; first >= 0 && b <= last; ++b) {
            if (!src->testBit(b) || fx < 0.002f) continue;
            const double p = double(b - from) * fx;
            int32_t i = int32_t(p);
            double room = 1.0 - (p - std::trunc(p)), left = fx;
            auto give = [&](double g) {
                if (i >= nw) return;
                for (size_t k = 0; k < visited; ++k) open[k]->viewValues()[i] += float(g * weight[k]);
            };
            while (left >= room) {
                give(room);
                left -= room;
                ++i;
                room = 1.0;
            }
            if (left > 0) give(left);
        }
        if (y == box.bottom) break;
        while (!errorPending() && open.front() != nullptr && open.front()->viewRemaining() < 0.002f)
            writeOut(FULL_THRESHOLD);
    }
    while (!errorPending() && out_row < nh && !open.empty()) {
        if (open.front() == nullptr) break;
        if (open.front()->viewPieces() == 0) break;
        writeOut(FLUSH_THRESHOLD);
    }
    if (errorPending()) return;
    const BBOX keep = viewRawBBox();
    installRows(made.release(), rb, words, nh);
    writeBox(pix_map_body::BBOX_AT, keep);
    _installTransformedRows(300, fx, fy, nw, nh);
}

void PIX_MAP::scale(float sx, float sy, const FLOAT_POINT &centre) { scaleAbout(sx, sy, &centre); }
void PIX_MAP::scale(float sx, float sy, const LONG_POINT &centre) { scale(sx, sy, FLOAT_POINT(centre)); }
void PIX_MAP::scale(float sx, float sy) { scaleAbout(sx, sy, nullptr); }

void PIX_MAP::scaleAbout(float sx, float sy, const FLOAT_POINT *centre)
{
    CALL_GUARD guard;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return;
    combineAbout(sx, 0, 0, sy, centre);
    resampleAbout(300, sx, sy, centre, [&] { ___scale(sx, sy); });
    if (!errorPending()) recordScaleObj(sx, sy);
}
