// A brush stroke drawn through the editor as a user draws it, against
// pixman compositing the same dabs, both sides in one process through
// their C APIs.
//
// Ours: a session and a 4000 x 3000 RGBA picture of its own (file-backed,
// as the tools paint it), the paint tool current with a soft (0.5) 117 x 117
// round brush at spacing 25 %, and a press, 9,095 drags 8 pixels apart in
// rows across the picture and a release sent to the editor: every drag
// paints its segment, the release records the operation.  "Replayed"
// replays the recorded copy of that stroke onto the picture
// (PAINT_OP::replayOn, tile by tile).
//
// Pixman: the coverage of each dab, taken once from the same brush walk
// over the recorded stroke, as an A8 image of the dab's box, composited
// OVER with a solid colour at the dab's place into an a8r8g8b8 image of
// the same size.  Pixman gets the tips ready made.
//
// Start-up (session, pictures, brush, images) is not timed; each live
// round draws on a fresh picture made untimed before it; the sides run in
// interleaved rounds and the figures are the medians of the per-round
// ratios ours / pixman (above 1: we are slower), per dab.
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_stroke_editor.sh runs it.
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/brush_plops.h"
#include "bench/compare/compare_timing.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "paint/paint_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr int32_t WIDTH = 4000;
constexpr int32_t HEIGHT = 3000;
constexpr int32_t DRAGS = 9095;
constexpr float STEP = 8.0f;
constexpr uint32_t BUCKET = 1u << 22;

// The session's painting host with the stroke's brush and shape current,
// as the brush box would hand them out.
class STROKE_HOST : public SESSION_GI_OP_HOST {
public:
    using SESSION_GI_OP_HOST::SESSION_GI_OP_HOST;
    GEOM_COMP *viewCurrentGC() override { return gc; }
    GEOM_INTERP *viewCurrentBrush() override { return brush; }
    int32_t viewBrushFrequency() override { return 75; }
    int32_t viewBrushFade() override { return 0; }
    GEOM_COMP *gc = nullptr;
    GEOM_INTERP *brush = nullptr;
};

std::unique_ptr<ELLIPSE_BRUSH> strokeBrush()
{
    auto brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
    brush->setNominalSize(117, 117);
    brush->setSoftness(0.5f);
    brush->setFrequencyPercent(75);
    return brush;
}

// Rows across the picture, 150 apart.
std::vector<FLOAT_POINT> strokePath()
{
    std::vector<FLOAT_POINT> path;
    const int32_t across = int32_t((WIDTH - 200) / STEP);
    for (int32_t i = 0; i <= DRAGS; ++i) {
        const int32_t row = i / across, col = i % across;
        const float x = 100.0f + STEP * float(row % 2 == 0 ? col : across - 1 - col);
        path.emplace_back(x, 100.0f + 150.0f * float(row));
    }
    return path;
}

bool failed(const char *what)
{
    if (!errorPending())
        return false;
    std::fprintf(stderr, "%s: %s: %s\n", what, errorWhere[errorLevel], errorMessage[errorLevel]);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    BENCH_FOLDER folder("stroke_editor");
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();
    STROKE_HOST host(session);
    host.install();
    auto brush = strokeBrush();
    auto shape = std::make_unique<FREEHAND_STR>(FALSE);
    host.brush = brush.get();
    host.gc = shape.get();
    auto op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
    TOOL_SWITCHER *switcher = session->viewToolSwitcher();
    switcher->setCurrentOp(op.get());
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    const std::vector<FLOAT_POINT> path = strokePath();

    PICTURE *picture = nullptr;
    BRED *editor = nullptr;
    int made = 0;
    auto closePicture = [&] {
        if (picture == nullptr)
            return;
        session->setCurrentBred(nullptr);
        session->setCurrentPicture(nullptr);
        delete editor;
        editor = nullptr;
        picture->close(FALSE);
        delete picture;
        picture = nullptr;
    };
    auto freshPicture = [&] {
        closePicture();
        TY_PATH file((folder.path + "stroke" + std::to_string(made++) + ".tsy").c_str());
        picture = new PICTURE(&file);
        picture->create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white);
        editor = new BRED(picture);
        session->setCurrentBred(editor);
        session->setCurrentPicture(picture);
    };
    auto draw = [&] {
        DOWN_EVENT down(path[0], 0, 0);
        editor->handleEvent(down);
        for (size_t i = 1; i < path.size(); ++i) {
            DRAG_EVENT drag(path[i], 0, 0);
            editor->handleEvent(drag);
        }
        UP_EVENT up(path.back(), 0, 0);
        editor->handleEvent(up);
    };

    // One stroke drawn untimed: its recorded copy is what the replay and
    // pixman's dabs come from.
    freshPicture();
    draw();
    if (failed("draw"))
        return 1;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    RTOP *rtop = nullptr;
    Boolean found = FALSE;
    if (graphics != nullptr)
        graphics->viewFirst(reinterpret_cast<GRAPHIC **>(&rtop), &found);
    BRED_OP *recorded = nullptr;
    if (found && rtop != nullptr)
        rtop->viewFirstOp(&recorded);
    auto *copy = dynamic_cast<PAINT_OP *>(recorded);
    if (copy == nullptr || failed("recorded copy")) {
        std::fprintf(stderr, "no recorded stroke\n");
        return 1;
    }
    GEOM_COMP *recordedShape = nullptr;
    copy->viewShape(&recordedShape);
    auto *stroke = dynamic_cast<FREEHAND_STR *>(recordedShape);
    if (stroke == nullptr) {
        std::fprintf(stderr, "the recorded stroke is no freehand stroke\n");
        return 1;
    }
    auto walkBrush = strokeBrush();
    PIX_VEC_LIST list(BUCKET, OTYPE_MASK);
    std::vector<PLOP_MASK> masks;
    walkPlops(*walkBrush, *stroke, list, &masks);
    if (failed("walk") || masks.empty())
        return 1;

    std::vector<uint32_t> peerBits(size_t(WIDTH) * HEIGHT, 0xFFFFFFFFu);
    pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, peerBits.data(), WIDTH * 4);
    const pixman_color_t solid = {0, 0, 0xFFFF, 0xFFFF};
    pixman_image_t *source = pixman_image_create_solid_fill(&solid);
    auto peer = [&] {
        for (const PLOP_MASK &m : masks)
            pixman_image_composite32(PIXMAN_OP_OVER, source, m.image, dest, 0, 0, 0, 0, m.left, m.top, m.width,
                                     m.height);
    };
    auto replay = [&] { copy->replayOn(picture); };

    std::printf("editor stroke: %zu dabs of a soft 117 x 117 tip on %d x %d RGBA, %d rounds\n", masks.size(), WIDTH,
                HEIGHT, rounds);
    const PEER_ROUNDS r = interleavedRounds(rounds, replay, [] {}, peer);
    if (failed("replay"))
        return 1;
    // Each live round on a fresh picture, made untimed after the round
    // before it.
    const PEER_ROUNDS l = interleavedRounds(rounds, draw, freshPicture, peer);
    if (failed("live"))
        return 1;
    const double dabs = double(masks.size());
    std::printf("%-26s %10s %10s %12s %12s\n", "ours", "ours ms", "pixman ms", "us/dab ours", "ours/pixman");
    std::printf("%-26s %10.1f %10.1f %12.2f %12.2f\n", "live (drawn in the editor)", l.ours * 1e3, l.peer * 1e3,
                l.ours * 1e6 / dabs, l.ratio);
    std::printf("%-26s %10.1f %10.1f %12.2f %12.2f\n", "replayed (recorded op)", r.ours * 1e3, r.peer * 1e3,
                r.ours * 1e6 / dabs, r.ratio);

    pixman_image_unref(source);
    pixman_image_unref(dest);
    for (PLOP_MASK &m : masks)
        pixman_image_unref(m.image);
    std::fflush(stdout);
    switcher->setCurrentOp(nullptr);
    closePicture();
    op.reset();
    GRAPHIST_GI_OP_HOST::install(nullptr);
    delete session;
    resetErrorState();
    return 0;
}
