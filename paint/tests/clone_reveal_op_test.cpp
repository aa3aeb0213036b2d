// The clone and reveal brushes on real pictures: where a stroke takes its
// pixels from, the limit box it may paint in, drags outside it, the marker
// and the messages of a missing source; the reveal's settings, copies and
// comparison; both stored records with their older and damaged forms; and
// the raster operation's limit box and direct building.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/cross_hair.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "paint/clone_op.h"
#include "paint/fill_interp.h"
#include "paint/reveal_op.h"
#include "paint/tests/brush_source_session.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/source_raster.h"
#include "pixels/tests/memory_test_store.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace reveal_op_offsets {
namespace {

// The pattern the pictures are filled with: every pixel differs from its
// neighbours in both directions.
uint32_t brushSourcePixel(int32_t x, int32_t y)
{
    // Alpha is always 255, red is x, green is y and blue mixes both, so pixel (10, 10) is
    // 0xFF0A0A64: 7 * 10 + 3 * 10 = 100 = 0x64. The pattern repeats after 256 pixels either way,
    // so two places exactly 256 apart can't be told from each other by their colour.
    return 0xFF000000u | (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t((x * 7 + y * 3) & 0xFF);
}

// Works on the store directly, with no operation involved. The pixels are built in memory first
// and handed over in one call.
void fillWithPattern(PIX_STORE *store, uint32_t w, uint32_t h)
{
    // The cast comes first so that the product is formed in size_t and not in 32 bits.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = brushSourcePixel(int32_t(x), int32_t(y));
            // Highest byte first, so a pixel lies in memory as alpha, red, green, blue;
            // strokePixelAt puts the bytes together in the same order.
            for (int k = 0; k < 4; ++k) pixels[(size_t(y) * w + x) * 4 + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        }
    // BBOX takes top, left, right, bottom, and its right and bottom edges belong to the box, hence
    // the - 1. A 160 x 120 store is filled through (0, 0, 159, 119).
    store->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), -2);
}

// Reads through a box of one pixel and returns the value in the form brushSourcePixel gives, so
// the two can be compared directly.
uint32_t strokePixelAt(PIX_STORE *store, int32_t x, int32_t y)
{
    // Zeroed first: if the read stores nothing the result is 0, which no pattern pixel equals, as
    // their alpha is 255.
    uint8_t p[4] = {};
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), reinterpret_cast<char *>(p), TRUE);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A brush op whose stroke is a rectangle template the events drag open, as
// the tools hand their shapes to an op.
template <class OP>
class DRAGGED_STROKE_OP : public OP {
public:
    // Must run before the first press, since the events drag this shape. The template is a unit
    // rectangle whose size doesn't matter; prepareStroke looks for an error once it has been
    // handed over.
    void takeDraggedRectangle()
    {
        RECTANGLE outline(LONG_POINT(0, 0), LONG_POINT(1, 1), RECTANGLE::newArgs());
        GEOM_COMP *dragged = nullptr;
        // The op gets a copy because the outline itself is a local that ends with this method.
        outline.getConstrainedCopy(&dragged, FALSE);
        // The base class depends on the template parameter, so without this-> the compiler would
        // not look for putShape there.
        this->putShape(dragged, true);
    }
};
using STROKE_CLONE_OP = DRAGGED_STROKE_OP<CLONE_OP>;
using STROKE_REVEAL_OP = DRAGGED_STROKE_OP<REVEAL_OP>;

// A clone stroke reading a store that refuses its pages once told to, so
// that its paint fails part way.
class UNREADABLE_SOURCE_CLONE_OP : public STROKE_CLONE_OP {
public:
    // The store takes the size of the picture it stands in for, so the limit box comes out as it
    // would with the real source.
    UNREADABLE_SOURCE_CLONE_OP(uint32_t w, uint32_t h)
    {
        source.createWithBackground(w, h, OTYPE_RGBA, 72.0f, nullptr, 16, 16, 1, 0);
        source.commit();
    }
    // Replaces the lookup of the session's clone source: the op reads its own store, while the
    // marker still belongs to the picture given to defineClone.
    void getSrcPixStore(PIX_STORE **store) override { *store = &source; }
    // Setting failPageOpAfter to 0 makes the page operations fail, and -1 turns that off again. A
    // test can therefore let the press succeed and have only the later paint fail.
    MEMORY_TEST_STORE source;
};

// Shared ground for the stroke tests. A test makes its pictures, points host.picture at the one to
// be painted, defines a source in the session, prepares an op, and then sends it press, drag and
// release. Pictures and editors are owned here, so the raw pointers the helpers return stay good
// until TearDown.
class BrushSourceOps : public PictureEffectTest {
protected:
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before anything builds on the session. TearDown still runs after such a failure.
        if (HasFatalFailure()) return;
        // The host in place before is kept so that TearDown can put it back; this must come before
        // the install.
        saved = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
        installMessageHost(&messages);
    }
    // The order matters. The session lets go of its brush sources while the pictures they name
    // still exist, editors go before the pictures they were built on, and the hosts are taken out
    // before the base class clears up.
    void TearDown() override
    {
        resetErrorState();
        // The session is null when the base SetUp failed early.
        if (session != nullptr) paint_test::forgetBrushSources(session, pictures);
        editors.clear();
        pictures.clear();
        installMessageHost(nullptr);
        host.picture = nullptr;
        BRED_OP_HOST::install(saved);
        PictureEffectTest::TearDown();
    }
    // A new picture of the size filled with the pattern (its source store
    // too), with an editor showing it.
    PICTURE *patternPicture(const char *name, uint32_t w, uint32_t h, BRED **editor)
    {
        TY_PATH path(temp.path(name).c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        // This background is only what create asks for; the pattern covers it wherever a store is
        // found.
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        picture->create(w, h, OTYPE_RGBA, 72.0f, &grey);
        PIX_STORE *store = nullptr;
        // Both the current and the source store get the pattern, so a test sees the same pixels
        // whichever of them a brush or a render reads.
        picture->viewCurrPixStore(&store);
        if (store != nullptr) fillWithPattern(store, w, h);
        picture->viewSrcPixStore(&store);
        if (store != nullptr) fillWithPattern(store, w, h);
        // Comes after both fills, which wrote to the stores without going through an operation.
        picture->resetReplayBBox();
        editors.push_back(std::make_unique<BRED>(picture.get()));
        *editor = editors.back().get();
        // Moving the unique_ptr doesn't move the picture, so the editor's pointer and the one
        // returned stay valid, also when the vector grows later.
        pictures.push_back(std::move(picture));
        return pictures.back().get();
    }
    // A brush op painting whole pixels through a rectangle the events draw.
    template <class OP>
    void prepareStroke(OP &op)
    {
        // At full opacity a painted pixel equals its source pixel exactly, which lets the tests
        // compare for equality instead of within a tolerance.
        op.setOpacity(1.0f);
        op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        op.takeDraggedRectangle();
        // A failed ASSERT leaves only this helper, and the calling test goes on; the helper has to
        // return void for the macro to compile.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Begins a stroke. The result is the op's done flag, which the tests of a missing source
    // expect to be set at once because the stroke is refused.
    static Boolean press(BRED_OP &op, BRED *editor, int32_t x, int32_t y)
    {
        DOWN_EVENT down{FLOAT_POINT(float(x), float(y))};
        Boolean done = FALSE;
        op.handleEvent(down, editor, &done);
        return done;
    }
    // Unlike the press, a drag or a release names no editor: the op goes on with the one its press
    // gave it, so a press must come first.
    static void drag(BRED_OP &op, int32_t x, int32_t y)
    {
        DRAG_EVENT event{FLOAT_POINT(float(x), float(y))};
        Boolean done = FALSE;
        op.handleEvent(event, &done);
    }
    static void release(BRED_OP &op, int32_t x, int32_t y)
    {
        UP_EVENT event{FLOAT_POINT(float(x), float(y))};
        Boolean done = FALSE;
        op.handleEvent(event, &done);
    }
    // The marker is known by its box alone, so its place is worked out from the edges. The
    // division is whole-numbered and gives the exact centre when left + right and top + bottom are
    // even.
    LONG_POINT markerCentre()
    {
        BBOX box;
        session->viewCrossHair()->viewBBox(box);
        return LONG_POINT((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // Checks a refusal in both its parts: the error left pending is the silent one, and the text
    // the user saw is the given string.
    void expectSilentAbortAfter(int32_t message)
    {
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        // Has to stop here when nothing was shown, as back() on an empty vector is undefined.
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().text, loadString(message));
        // Cleared so that the next case starts without a pending error.
        resetErrorState();
    }
    // Does by hand what defining a clone source leaves behind: the session's flag and source, and
    // the marker centred there and shown in that picture's rubber band. A test that defines a
    // source again first takes the marker out of the layer with forgetShape.
    void defineClone(const LONG_POINT &point, PICTURE *picture, BRED *editor)
    {
        session->setCloneDefined(TRUE);
        session->setCloneSource(point, picture, editor);
        session->viewCrossHair()->centreAt(point);
        picture->viewRbandLayer()->addShape(session->viewCrossHair(), SOURCE_MARK_ORDINAL, FALSE);
    }
    void defineReveal(const LONG_POINT &source_point, const LONG_POINT &target_point, PICTURE *source, PICTURE *target)
    {
        // The shared helper takes each point followed by its picture, while this method takes both
        // points first; keep the pairs together when changing either.
        paint_test::defineRevealIn(session, source_point, source, target_point, target);
    }

    // Its picture is the one an op paints. Each stroke test sets it, and it has to agree with the
    // editor passed to press unless a refusal is wanted.
    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *saved = nullptr;
    SCRIPTED_MESSAGE_HOST messages;
    std::vector<std::unique_ptr<PICTURE>> pictures;
    // Declared after the pictures, so that even without TearDown the editors would be destroyed
    // first.
    std::vector<std::unique_ptr<BRED>> editors;
};

// The displacement is the first point minus the source point, and the box is the target cut with
// the source moved by it. In the first case that is (90, 50): the source covers columns 90 to 249
// and rows 50 to 169, and the target ends them at 159 and 119.
TEST(CloneLimitBox, HoldsWhatBothPicturesHoldAtTheDisplacement)
{
    const struct {
        const char *name;
        // In the third case the displacement is 20 - 195 = -175 across and 20 - 5 = 15 down, so
        // the source's last column 199 lands on 24 and its last row 99 on 114.
        LONG_POINT first, source;
        int32_t tw, th, sw, sh;
        BBOX want; // empty when nothing may be painted
    } cases[] = {
        {"up to the source point's distance left and above", {100, 60}, {10, 10}, 160, 120, 160, 120,
         BBOX(50, 90, 159, 119)},
        {"the target's right edge is tighter", {150, 60}, {100, 10}, 160, 120, 400, 400, BBOX(50, 50, 159, 119)},
        {"the source's right edge is tighter", {20, 20}, {195, 5}, 640, 480, 200, 100, BBOX(15, 0, 24, 114)},
        {"a first point left of the source point", {3, 4}, {50, 60}, 100, 100, 100, 100, BBOX(0, 0, 52, 43)},
        {"an empty source holds nothing", {20, 20}, {0, 0}, 100, 100, 0, 0, BBOX()},
        {"points far apart hold nothing and do not overflow", {INT32_MAX - 1, 0}, {INT32_MIN + 1, 0}, 10, 10, 10,
         10, BBOX()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In the last case the horizontal distance is 4294967293, more than 32 bits hold with a
        // sign; a wrapped difference could give a small displacement and a box that looks valid.
        const BBOX box = cloneLimitBox(c.first, c.source, c.tw, c.th, c.sw, c.sh);
        // Different edge values can all mean an empty box, so an empty result is tested for being
        // empty and not against particular edges.
        if (c.want.isEmpty())
            EXPECT_TRUE(box.isEmpty());
        else
            EXPECT_EQ(box, c.want);
    }
}

// Here the function gets whole boxes and a finished displacement, not points and sizes. At (-150,
// -60) the source's last pixel (199, 99) lands on (49, 39), while its first falls outside the
// target and is cut to (0, 0).
TEST(RevealLimitBox, IsTheTargetCutDownToTheShiftedSource)
{
    const struct {
        const char *name;
        BBOX target, source;
        LONG_POINT d;
        BBOX want;
    } cases[] = {
        {"200 x 100 at (100, 50) in 640 x 480", BBOX(0, 0, 639, 479), BBOX(0, 0, 199, 99), {100, 50},
         BBOX(50, 100, 299, 149)},
        {"a source moved up and left is cut at the target's corner", BBOX(0, 0, 639, 479), BBOX(0, 0, 199, 99),
         {-150, -60}, BBOX(0, 0, 49, 39)},
        {"a source larger than the target", BBOX(0, 0, 63, 47), BBOX(0, 0, 199, 99), {-10, -10},
         BBOX(0, 0, 63, 47)},
        {"a source shifted past the target", BBOX(0, 0, 63, 47), BBOX(0, 0, 9, 9), {100, 0}, BBOX()},
        {"an empty source", BBOX(0, 0, 63, 47), BBOX(), {0, 0}, BBOX()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BBOX box = revealLimitBox(c.target, c.source, c.d);
        if (c.want.isEmpty())
            EXPECT_TRUE(box.isEmpty());
        else
            EXPECT_EQ(box, c.want);
    }
}

// Source point (10, 10) and first point (100, 60) give the offset (90, 50) that the expectations
// below rest on. Source and target are the same picture here.
TEST_F(BrushSourceOps, ACloneStrokeTakesItsOffsetFromItsFirstPointAndIgnoresDragsOutsideItsLimit)
{
    BRED *editor = nullptr;
    PICTURE *picture = patternPicture("clone.tsy", 160, 120, &editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = picture;
    session->setCurrentBred(editor);
    defineClone(LONG_POINT(10, 10), picture, editor);
    PIX_STORE *rendered = nullptr;
    picture->viewRenderPixStore(&rendered);
    ASSERT_NE(rendered, nullptr);

    STROKE_CLONE_OP op;
    prepareStroke(op);
    press(op, editor, 100, 60);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_FALSE(op.isOnMarker());
    LONG_POINT offset;
    op.getOffset(LONG_POINT(100, 60), offset);
    EXPECT_EQ(offset, LONG_POINT(90, 50));
    BBOX limit;
    op.viewLimitBBox(limit);
    // Left and top are the offset itself, where source pixel (0, 0) lands. Right and bottom are
    // the picture's own edges, because the shifted source reaches beyond them.
    EXPECT_EQ(limit, BBOX(50, 90, 159, 119));

    // Inside the box the shape grows and the marker shows where pixels
    // come from; outside, neither moves.
    drag(op, 140, 100);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The pointer less the offset: (140 - 90, 100 - 50).
    EXPECT_EQ(markerCentre(), LONG_POINT(50, 50));
    // Column 60 lies left of the limit's edge at 90, so this drag is ignored although its row is
    // inside.
    drag(op, 60, 100);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(markerCentre(), LONG_POINT(50, 50));
    BBOX shape_box;
    op.GEOM_OP::viewShape()->viewBBox(shape_box);
    EXPECT_EQ(shape_box.left, 100);
    EXPECT_EQ(shape_box.right, 140);

    release(op, 140, 100);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // The end of the stroke brings the marker back from (50, 50) to the source point, ready for
    // the next stroke.
    EXPECT_EQ(markerCentre(), LONG_POINT(10, 10));
    // The first point shows the source point, and so on across the stroke;
    // nothing left of it was painted.
    EXPECT_EQ(strokePixelAt(rendered, 100, 60), brushSourcePixel(10, 10));
    // (120, 80) less the offset (90, 50) is (30, 30), and likewise (139, 99) gives (49, 49).
    EXPECT_EQ(strokePixelAt(rendered, 120, 80), brushSourcePixel(30, 30));
    EXPECT_EQ(strokePixelAt(rendered, 139, 99), brushSourcePixel(49, 49));
    // Left of the first point, so it still holds its own pattern value.
    EXPECT_EQ(strokePixelAt(rendered, 80, 80), brushSourcePixel(80, 80));
    ASSERT_NE(op.viewRaster(), nullptr);
}

// Later cases run on pictures that earlier ones have painted, so the expected colour is read anew
// before each stroke. The cases vary two things: how far the press is from the marker, and whether
// the editor shows the picture the marker lies in.
TEST_F(BrushSourceOps, AStrokeBeginningOnTheMarkerLeavesTheMarkerOutOfThePixels)
{
    BRED *editor = nullptr, *other = nullptr;
    PICTURE *picture = patternPicture("marker.tsy", 96, 64, &editor);
    PICTURE *second = patternPicture("other.tsy", 96, 64, &other);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    RBAND_REND_LAYER *layer = picture->viewRbandLayer();
    const struct {
        const char *name;
        bool sourceEditor;
        int32_t x, y;
        bool onMarker;
    } cases[] = {
        {"on the marker in the source editor", true, 12, 12, true},
        {"within the marker's width of it", true, 38, 12, true},
        {"beyond that", true, 60, 40, false},
        {"on the same spot in another editor", false, 12, 12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PICTURE *target = c.sourceEditor ? picture : second;
        // The host's picture, the session's current editor and the editor given to press must all
        // speak of the same target.
        host.picture = target;
        session->setCurrentBred(c.sourceEditor ? editor : other);
        defineClone(LONG_POINT(10, 10), picture, editor);
        // Every case starts 2 pixels right of and below the source point's
        // distance from its first point, so each shows source pixel (12, 12)
        // there, as it was before the stroke.
        PIX_STORE *source_store = nullptr;
        picture->viewRenderPixStore(&source_store);
        // The pattern value can't be used here: the first case paints over (12, 12) itself, as its
        // stroke runs from there to (18, 18).
        const uint32_t before = strokePixelAt(source_store, 12, 12);
        STROKE_CLONE_OP op;
        prepareStroke(op);
        press(op, c.sourceEditor ? editor : other, c.x, c.y);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        // The press has to fall near the marker and also be in the source's own editor; the last
        // case has the right spot but the wrong editor.
        EXPECT_EQ(op.isOnMarker(), c.onMarker ? TRUE : FALSE);
        drag(op, c.x + 6, c.y + 6);
        release(op, c.x + 6, c.y + 6);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_FALSE(op.isOnMarker());
        // The marker is back at the source point, shown in the source.
        EXPECT_TRUE(layer->isInOrdinal(session->viewCrossHair(), SOURCE_MARK_ORDINAL));
        EXPECT_EQ(markerCentre(), LONG_POINT(10, 10));
        PIX_STORE *rendered = nullptr;
        target->viewRenderPixStore(&rendered);
        // The offset is (x - 10, y - 10), so the pixel 2 right of and below the press comes from
        // (12, 12). In the first case that source pixel lies under the stroke too, and its value
        // from before the stroke is still what arrives.
        EXPECT_EQ(strokePixelAt(rendered, c.x + 2, c.y + 2), before);
        // Undoes the addShape in defineClone, so the next case begins with a layer that doesn't
        // hold the marker.
        layer->forgetShape(session->viewCrossHair());
    }
}

// A stroke that begins on the marker and fails while painting still puts
// the marker back: the source stays defined and shown.
TEST_F(BrushSourceOps, AFailedStrokeOnTheMarkerPutsTheMarkerBack)
{
    BRED *editor = nullptr;
    PICTURE *picture = patternPicture("failing.tsy", 96, 64, &editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    RBAND_REND_LAYER *layer = picture->viewRbandLayer();
    host.picture = picture;
    session->setCurrentBred(editor);
    defineClone(LONG_POINT(10, 10), picture, editor);
    // Has the picture's size, so only the refused pages set this stroke apart from an ordinary
    // one.
    UNREADABLE_SOURCE_CLONE_OP op(96, 64);
    prepareStroke(op);
    press(op, editor, 12, 12);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(op.isOnMarker());
    drag(op, 18, 18);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The paint at the end of the stroke fails reading its source.
    op.source.failPageOpAfter = 0;
    // Called directly in place of a release, so that the failure falls in the paint itself.
    op._perform();
    ASSERT_TRUE(errorPending());
    // Back in the source's rubber band, where the stroke had moved it.
    EXPECT_TRUE(layer->isInOrdinal(session->viewCrossHair(), SOURCE_MARK_ORDINAL));
    // The offset is (2, 2), so the drag to (18, 18) had put the marker at (16, 16). A failed paint
    // leaves it there, whereas a completed stroke takes it back to (10, 10).
    EXPECT_EQ(markerCentre(), LONG_POINT(16, 16));
    resetErrorState();
    // Turned off before the op and its store are destroyed at the end of the test.
    op.source.failPageOpAfter = -1;
    layer->forgetShape(session->viewCrossHair());
}

// A refused press does three things: it reports done, shows its own message under a silent abort,
// and leaves the op without a shape, so that later drags have nothing to draw.
TEST_F(BrushSourceOps, WithoutASourceNoStrokeStarts)
{
    BRED *editor = nullptr, *other = nullptr;
    PICTURE *target = patternPicture("target.tsy", 64, 48, &editor);
    PICTURE *source = patternPicture("source.tsy", 64, 48, &other);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = target;
    {
        // No clone has been defined in this session yet, which is all this block needs.
        STROKE_CLONE_OP op;
        prepareStroke(op);
        EXPECT_TRUE(press(op, editor, 5, 5));
        expectSilentAbortAfter(MSG_CLONE_SOURCE_NOT_SET);
        EXPECT_EQ(op.GEOM_OP::viewShape(), nullptr);
    }
    const struct {
        const char *name;
        bool defined;
        // The editor decides the second case: other shows the source picture, while the reveal is
        // defined with target as the one to paint.
        BRED *editor;
        int32_t message;
    } cases[] = {
        {"no reveal defined", false, editor, MSG_SOURCE_NOT_SET},
        {"a stroke outside the reveal's target", true, other, MSG_REVEAL_TARGET_NOT_SET},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that a definition made by one can't carry over to the next.
        session->setRevealDefined(FALSE);
        if (c.defined) defineReveal(LONG_POINT(1, 1), LONG_POINT(2, 2), source, target);
        STROKE_REVEAL_OP op;
        prepareStroke(op);
        EXPECT_TRUE(press(op, c.editor, 5, 5));
        expectSilentAbortAfter(c.message);
        EXPECT_EQ(op.GEOM_OP::viewShape(), nullptr);
    }
    // The source store is refused the same way when the op paints another
    // picture than the target.
    defineReveal(LONG_POINT(1, 1), LONG_POINT(2, 2), source, target);
    // The definition is complete, but the host now names the source as the picture being painted.
    // No event is sent: asking for the store is enough to be refused.
    host.picture = source;
    REVEAL_OP op;
    PIX_STORE *store = nullptr;
    op.getSrcPixStore(&store);
    expectSilentAbortAfter(MSG_REVEAL_TARGET_NOT_SET);
    EXPECT_EQ(store, nullptr);
}

// The displacement comes from the two defined points, (120 - 20, 80 - 30) = (100, 50), and not
// from where the stroke begins as it does for a clone. The press at (140, 80) therefore changes
// nothing about which source pixel shows where.
TEST_F(BrushSourceOps, ARevealStrokeShowsTheSourceAtTheTargetOffset)
{
    BRED *target_editor = nullptr, *source_editor = nullptr;
    PICTURE *target = patternPicture("reveal-target.tsy", 640, 480, &target_editor);
    PICTURE *source = patternPicture("reveal-source.tsy", 200, 100, &source_editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The source's own pixels, not what its recorded operations made of them.
    PIX_STORE *source_pixels = nullptr;
    source->viewCurrPixStore(&source_pixels);
    ASSERT_NE(source_pixels, nullptr);
    host.picture = target;
    session->setCurrentBred(target_editor);
    defineReveal(LONG_POINT(20, 30), LONG_POINT(120, 80), source, target);

    STROKE_REVEAL_OP op;
    prepareStroke(op);
    press(op, target_editor, 140, 80);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    BBOX limit;
    op.viewLimitBBox(limit);
    // The 200 x 100 source moved by (100, 50): columns 100 to 299 and rows 50 to 149, all within
    // the target.
    EXPECT_EQ(limit, BBOX(50, 100, 299, 149));
    drag(op, 170, 110);
    release(op, 170, 110);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    PIX_STORE *rendered = nullptr;
    target->viewRenderPixStore(&rendered);
    EXPECT_EQ(strokePixelAt(rendered, 150, 90), strokePixelAt(source_pixels, 50, 40));
    EXPECT_EQ(strokePixelAt(rendered, 150, 90), brushSourcePixel(50, 40));
    // Inside the limit box but left of the stroke, which begins at column 140, so the target keeps
    // its own pixel.
    EXPECT_EQ(strokePixelAt(rendered, 130, 90), brushSourcePixel(130, 90));
    // The kind depends on how the op paints: with the fill interpolator it is the fill kind, with
    // a brush REVEAL_OP_KIND.
    EXPECT_EQ(op.viewKind(), REVEAL_OP_FILL_KIND);
    // A copy saves the stroke's limit box; the two compare equal until the
    // op's box moves.
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The duplicate belongs to the caller. If the cast fails the pointer is null, and the next
    // line stops the test.
    std::unique_ptr<REVEAL_OP> copy(dynamic_cast<REVEAL_OP *>(made));
    ASSERT_NE(copy, nullptr);
    // Hides the fixture's member of the same name within this test.
    BBOX saved;
    copy->viewSavedLimitBBox(saved);
    EXPECT_EQ(saved, BBOX(50, 100, 299, 149));
    EXPECT_TRUE(op.isEquivalent(copy.get()));
    op.moveLimitBBoxBy(LONG_POINT(1, 0));
    EXPECT_FALSE(op.isEquivalent(copy.get()));
}

// With both points at (0, 0) an ordinary reveal would copy each pixel to its own place. Since the
// two pictures hold the same pattern, any change seen in the target must come from the uniform
// colour.
TEST_F(BrushSourceOps, UniformColourStrokesSampleAtTheFrequency)
{
    BRED *target_editor = nullptr, *source_editor = nullptr;
    PICTURE *target = patternPicture("uniform-target.tsy", 96, 64, &target_editor);
    PICTURE *source = patternPicture("uniform-source.tsy", 96, 64, &source_editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = target;
    session->setCurrentBred(target_editor);
    defineReveal(LONG_POINT(0, 0), LONG_POINT(0, 0), source, target);
    STROKE_REVEAL_OP op;
    prepareStroke(op);
    op.setUniformColor();
    op.setSampleFrequency(50);
    press(op, target_editor, 10, 10);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(op.viewSourceRaster(), nullptr);
    EXPECT_TRUE(op.viewSourceRaster()->pointSample);
    // The counter stands just over 1 as soon as the press is done, before a drag has added
    // anything to it.
    EXPECT_FLOAT_EQ(op.viewSourceRaster()->sampleCounter, 1.001f);
    drag(op, 30, 30);
    release(op, 30, 30);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // The frequency is a percentage: 50 becomes a step of 50 / 100 = 0.5.
    EXPECT_FLOAT_EQ(op.viewSourceRaster()->sampleStep, 0.5f);
    EXPECT_FALSE(op.viewSourceRaster()->pointSample);
    // One colour over the whole dab: the one under its centre.
    PIX_STORE *rendered = nullptr;
    target->viewRenderPixStore(&rendered);
    // Neighbours of the image always differ; one sampled colour covers both.
    EXPECT_EQ(strokePixelAt(rendered, 12, 12), strokePixelAt(rendered, 13, 12));
    // With no displacement a plain copy would give exactly this value, so the difference shows
    // that the colour was sampled elsewhere.
    EXPECT_NE(strokePixelAt(rendered, 12, 12), brushSourcePixel(12, 12));
}

// Covers what needs no stroke: the defaults, the kinds, the op each brush switches to for defining
// its source, and what duplicate and isEquivalent take into account.
TEST_F(BrushSourceOps, RevealSettingsCopiesAndComparisons)
{
    REVEAL_OP fresh;
    EXPECT_FALSE(fresh.isUniformColor());
    EXPECT_FALSE(fresh.viewSecondFlag());
    EXPECT_EQ(fresh.viewSampleFrequency(), 100);
    BBOX box;
    fresh.viewLimitBBox(box);
    EXPECT_TRUE(box.isEmpty());
    fresh.viewSavedLimitBBox(box);
    EXPECT_TRUE(box.isEmpty());
    // The getters fill these in the order column, category, row; the category is fetched but not
    // checked.
    int16_t column = 0, category = 0, row = 0;
    fresh.viewDefaultBrush(&column, &category, &row);
    EXPECT_EQ(column, 6);
    EXPECT_EQ(row, 4);
    ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
    fresh.setParts(nullptr, &brush);
    EXPECT_EQ(fresh.viewKind(), REVEAL_OP_KIND);
    CLONE_OP clone;
    EXPECT_EQ(clone.viewKind(), CLONE_OP_KIND);
    clone.viewUserBrush(&column, &category, &row);
    EXPECT_EQ(column, 6);
    EXPECT_EQ(row, 4);
    EXPECT_NE(clone.viewAltOp(), &clone);
    EXPECT_EQ(clone.viewAltOp()->viewKind(), DEFINE_CLONE_SRC_OP_KIND);
    EXPECT_EQ(fresh.viewAltOp()->viewKind(), DEFINE_REVEAL_SRC_TGT_OP_KIND);

    // A copy keeps the mode and frequency, and saves the limit box.
    REVEAL_OP op;
    op.setUniformColor();
    op.setSampleFrequency(40);
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::unique_ptr<REVEAL_OP> copy(dynamic_cast<REVEAL_OP *>(made));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isUniformColor());
    EXPECT_EQ(copy->viewSampleFrequency(), 40);
    EXPECT_TRUE(copy->isRecorded());
    // Compared both ways round, since one side is recorded and the other isn't, and the answer
    // must not depend on which of them is asked.
    EXPECT_TRUE(op.isEquivalent(copy.get()));
    EXPECT_TRUE(copy->isEquivalent(&op));

    const struct {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(REVEAL_OP &);
    } differences[] = {
        {"uniform colour", [](REVEAL_OP &o) { o.clearUniformColor(); }},
        {"second flag", [](REVEAL_OP &o) { o.setSecondFlag(); }},
        {"sample frequency", [](REVEAL_OP &o) { o.setSampleFrequency(41); }},
    };
    for (const auto &d : differences) {
        SCOPED_TRACE(d.name);
        REVEAL_OP a, b;
        a.setUniformColor();
        a.setSampleFrequency(40);
        a._copyTo(&b);
        // The pair must be equal first; otherwise the inequality after the change would prove
        // nothing about that one setting.
        ASSERT_TRUE(a.isEquivalent(&b));
        d.change(a);
        EXPECT_FALSE(a.isEquivalent(&b));
    }
    EXPECT_FALSE(op.isEquivalent(&clone));
    EXPECT_FALSE(op.isEquivalent(nullptr));
}

TEST_F(BrushSourceOps, TheLimitBoxMovesAndADirectlyBuiltOpOwnsItsParts)
{
    BRED *editor = nullptr;
    PICTURE *picture = patternPicture("limits.tsy", 64, 48, &editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = picture;
    session->setCurrentBred(editor);
    defineClone(LONG_POINT(10, 10), picture, editor);
    STROKE_CLONE_OP op;
    prepareStroke(op);
    press(op, editor, 30, 20);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX limit;
    op.viewLimitBBox(limit);
    // The displacement is (30 - 10, 20 - 10) = (20, 10), which gives the left and top edges.
    EXPECT_EQ(limit, BBOX(10, 20, 63, 47));
    op.moveLimitBBoxBy(LONG_POINT(-5, 7));
    op.viewLimitBBox(limit);
    // Every edge moves by (-5, 7) and nothing is cut again: the bottom goes from 47 to 54, past
    // the picture's last row.
    EXPECT_EQ(limit, BBOX(17, 15, 58, 54));
    release(op, 30, 20);
    // The stroke has no extent and its limit was moved by hand, so the outcome of its release is
    // not examined; the state is cleared for the second half.
    resetErrorState();

    PIX_STORE *store = nullptr;
    picture->viewCurrPixStore(&store);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    RECTANGLE outline(LONG_POINT(2, 3), LONG_POINT(12, 9), RECTANGLE::newArgs());
    {
        // The op lives in its own block so that it is destroyed before the given parts are
        // examined below.
        CLONE_OP built;
        built.setSourceAndParams(nullptr, 0.75f, store, &red, &outline, GRAPHIST_GI_OP::globalFillInterp());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(built.isRecorded());
        float opacity = 0;
        built.viewOpacity(&opacity);
        EXPECT_EQ(opacity, 0.75f);
        ASSERT_NE(built.viewRaster(), nullptr);
        // Here and below, the op has to hold objects other than the ones passed in. Otherwise
        // destroying it would take the caller's colour and outline, or the shared fill
        // interpolator, with it.
        EXPECT_NE(built.viewRaster(), store);
        EXPECT_NE(built.viewColor(), &red);
        EXPECT_NE(built.viewPlacedShape(), &outline);
        EXPECT_NE(built.viewInterp(), GRAPHIST_GI_OP::globalFillInterp());
    }
    // The op's parts went with it; the given ones are still whole.
    float r = 0, g = 0, b = 0;
    red.viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    BBOX outline_box;
    outline.viewBBox(outline_box);
    EXPECT_EQ(outline_box.left, 2);
}

// Each case stores an op, edits the stored bytes in place and loads it again. Buffer offsets count
// 4 bytes that the entity's data doesn't hold, which is why 4 is subtracted from every offset and
// length here.
TEST_F(BrushSourceOps, TheRecordsReadBackWidenAndRefuseDamage)
{
    const struct {
        const char *name;
        int32_t type;
        int32_t bodyBytes; // the layout's body for the type, 0 for the current one
        int32_t offset;    // a byte written over (buffer offset), 0 for none
        uint8_t value;
        bool refused;
    } cases[] = {
        {"a clone as written", CLONE_OP_TYPE, 0, 0, 0, false},
        {"a clone of an older layout ending with the painting settings", CLONE_OP_TYPE, 204, 0, 0, false},
        {"a clone whose refresh mark is 2", CLONE_OP_TYPE, 0, raster_op_offsets::RO_REFRESH_PENDING, 2, true},
        {"a reveal as written", REVEAL_OP_TYPE, 0, 0, 0, false},
        {"a reveal stored as long as a raster operation", REVEAL_OP_TYPE, 256, 0, 0, false},
        {"a reveal whose colour flag is 2", REVEAL_OP_TYPE, 0, RV_UNIFORM_COLOR, 2, true},
        {"a reveal whose second flag is 255", REVEAL_OP_TYPE, 0, RV_SECOND_FLAG, 255, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        // The 204-byte layout ends within the raster operation's part, so that level has to be
        // declared shorter as well as the clone's own type. At 256 bytes only the reveal's own
        // fields are absent.
        if (c.bodyBytes == 204)
            useLayoutBodies(file, {{RASTER_OP_LEVEL_TYPE, 204}, {c.type, 204}});
        else if (c.bodyBytes != 0)
            useLayoutBodies(file, {{c.type, c.bodyBytes}});
        RASTER_OP *op = nullptr;
        if (c.type == CLONE_OP_TYPE) {
            op = new CLONE_OP();
        } else {
            auto *reveal = new REVEAL_OP();
            // Both values differ from a new op's, which are off and 100, so reading them back
            // shows that they came from the record.
            reveal->setUniformColor();
            reveal->setSampleFrequency(30);
            op = reveal;
        }
        op->setOpacity(0.5f);
        op->setRasterBBox(BBOX(1, 2, 3, 4));
        file.storeObject(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The id is taken before the unload, and op isn't touched after it.
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        const int32_t full = c.type == CLONE_OP_TYPE ? RASTER_OP_BODY_END : REVEAL_OP_BODY_END;
        // Storing writes the full current length even when an older layout is declared, so the cut
        // to the older size is made by hand further down.
        ASSERT_EQ(e.size, full - 4);
        ASSERT_EQ(e.refs.size(), size_t(RASTER_OP_REF_SLOTS));
        if (c.type == REVEAL_OP_TYPE) {
            EXPECT_EQ(e.data[size_t(RV_UNIFORM_COLOR - 4)], 1);
            EXPECT_EQ(getInt32(e.data.data(), RV_SAMPLE_FREQUENCY - 4), 30);
        }
        if (c.bodyBytes != 0) {
            // The data and the recorded size are shortened together: 204 leaves 200 bytes, 256
            // leaves 252.
            e.data.resize(size_t(c.bodyBytes - 4));
            e.size = c.bodyBytes - 4;
        }
        if (c.offset != 0) e.data[size_t(c.offset - 4)] = c.value;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            // A refused record has nothing to compare, so the checks below are passed over.
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<RASTER_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        float opacity = 0;
        back->viewOpacity(&opacity);
        EXPECT_EQ(opacity, 0.5f);
        BBOX box;
        back->viewRasterBBox(box);
        // In the 204-byte layout the raster's box lies beyond the stored part and reads back as
        // zeros; the 256-byte one still holds it.
        EXPECT_EQ(box, c.bodyBytes == 204 ? BBOX(0, 0, 0, 0) : BBOX(1, 2, 3, 4));
        if (auto *reveal = dynamic_cast<REVEAL_OP *>(back)) {
            // A widened record keeps what it stored: nothing of the reveal.
            const bool widened = c.bodyBytes != 0;
            EXPECT_EQ(reveal->isUniformColor(), widened ? FALSE : TRUE);
            // A widened record gives 0, not the 100 a new op starts with: the absent bytes count
            // as zeros and the constructor's default does not survive the load.
            EXPECT_EQ(reveal->viewSampleFrequency(), widened ? 0 : 30);
        } else {
            EXPECT_NE(dynamic_cast<CLONE_OP *>(back), nullptr);
        }
    }
}

} // namespace

// Makes the same stroke as the offset test, but looks at the op's record of it instead of the
// pixels. Later transforms work from that box, so it has to be set by the time the stroke ends.
TEST_F(BrushSourceOps, ACloneStrokesRasterStandsForItsBoxSoATransformMapsIt)
{
    BRED *editor = nullptr;
    PICTURE *picture = patternPicture("clone-box.tsy", 160, 120, &editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    host.picture = picture;
    session->setCurrentBred(editor);
    defineClone(LONG_POINT(10, 10), picture, editor);

    STROKE_CLONE_OP op;
    prepareStroke(op);
    press(op, editor, 100, 60);
    drag(op, 140, 100);
    release(op, 140, 100);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    BBOX box;
    op.viewRasterBBox(box);
    // In the order top, left, right, bottom: the corners are the press at (100, 60) and the last
    // drag at (140, 100).
    EXPECT_EQ(box, BBOX(60, 100, 140, 100));

    // Scaled about the stroke's corner, the raster's box doubles from there
    // instead of being mapped from nothing.
    op.scale(2.0f, 2.0f, LONG_POINT(100, 60));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    op.viewRasterBBox(box);
    // The corner (100, 60) is the fixed point and stays. The extent of 40 becomes 80 both ways, so
    // right is 100 + 80 = 180 and bottom 60 + 80 = 140.
    EXPECT_EQ(box, BBOX(60, 100, 180, 140));
}

}  // namespace reveal_op_offsets
