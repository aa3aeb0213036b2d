// The effect dialogs over a real session and picture window: what Apply
// and OK leave in the pixels the picture shows when the session's own host
// performs.
#include "app/docview/tests/doc_fixture.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/panels/tests/modal_steps.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "editor/picture_state_ops.h"
#include "foundation/error_slots.h"
#include "effects/brighten_op.h"
#include "effects/contrast_map_op.h"
#include "geometry/rectangle.h"
#include "paint/brush_box.h"
#include "picture/objects/region.h"
#include "effects/library_start_up.h"
#include "effects/negative_effect.h"
#include "effects/special_transform.h"
#include "effects/tests/whole_pixel_maps.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "geometry/rectangle.h"
#include "picture/objects/graphic.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using panels_test::click;
using panels_test::retype;
using panels_test::whenShown;

// The library's operation hosts answer from the session, as in the program:
// installed before the fixture makes its session.
struct INSTALLED_START_UP {
    INSTALLED_START_UP() { startUp.install(); }
    LIBRARY_START_UP startUp;
};

class EffectDialogSession : public DocFixture {
protected:
    INSTALLED_START_UP startUp;
    // The pixels the picture shows, RGBA bytes row by row.
    static std::vector<uint8_t> pixelsOf(PICTURE *picture)
    {
        PIX_STORE *store = nullptr;
        picture->viewDisplayPixStore(&store);
        std::vector<uint8_t> bytes;
        if (store == nullptr)
            return bytes;
        BBOX box;
        store->viewBBox(box);
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
        if (buffer == nullptr)
            return bytes;
        const size_t count = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4;
        bytes.assign(reinterpret_cast<uint8_t *>(buffer), reinterpret_cast<uint8_t *>(buffer) + count);
        PIX_STORE::deletePixelBuffer(buffer);
        return bytes;
    }
    PICTURE *openPicture(const std::string &name = "effect.bmp")
    {
        const std::string path = writeImage(name, 24, 16, "BMP");
        CDocument *doc = templateOf(159)->OpenDocumentFile(path.c_str(), TRUE);
        EXPECT_NE(doc, nullptr);
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        return picture;
    }
    // The view of the picture's window, which a view's command opens its
    // dialog over.
    CView *activeView()
    {
        CView *view = nullptr;
        for (CMDIChildWnd *child : frame->MDIChildren())
            view = child->GetActiveView();
        return view;
    }
    panels_test::MODAL_WATCHDOG watchdog;
};

// Negative turns every colour byte c into 255 - c and keeps alpha.
bool negativeOf(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)
{
    if (before.size() != after.size() || before.empty())
        return false;
    for (size_t i = 0; i < before.size(); ++i) {
        const bool alpha = i % 4 == 0;
        if (after[i] != (alpha ? before[i] : uint8_t(255 - before[i])))
            return false;
    }
    return true;
}

TEST_F(EffectDialogSession, ApplyChangesThePicturesPixelsAndOkKeepsThem)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = pixelsOf(picture);
    ASSERT_FALSE(before.empty());
    NEGATIVE_OP op;
    CView *view = activeView();
    ASSERT_NE(view, nullptr);
    std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        click(&d, IDC_EFFECT_APPLY);
        EXPECT_TRUE(negativeOf(before, pixelsOf(picture)));
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog->DoModal(), IDOK);
    EXPECT_TRUE(negativeOf(before, pixelsOf(picture)));
    EXPECT_TRUE(messages.shown.empty());
}

// The image a preview control shows.
std::vector<uint32_t> imageOf(CPixStorePreview &preview)
{
    CDIBSection *image = preview.GetImage();
    if (image == nullptr)
        return {};
    return std::vector<uint32_t>(image->Bits(), image->Bits() + size_t(image->Width()) * size_t(image->Height()));
}

// The previews show the picture reduced into the Before item: the After
// control follows every accepted keystroke, the Before control keeps the
// picture's pixels, and the opacity is no part of the preview.
TEST_F(EffectDialogSession, TheAfterPreviewFollowsTheSettingsAndTheBeforePreviewStays)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> pixels = pixelsOf(picture);
    CView *view = activeView();
    BRIGHTEN_OP op;
    op.setAmount(1);
    CBrightenDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        CBeforeAfterPreview &preview = d.GetPreview();
        ASSERT_TRUE(preview.HasStore());
        // A 24 x 16 picture in a larger item: shown whole, at its own scale
        // at most.
        uint32_t width = 0, height = 0;
        preview.GetStore()->viewSize(&width, &height);
        EXPECT_FLOAT_EQ(d.GetPreviewScale(), std::min(float(width) / 24.0f, float(height) / 16.0f));
        const std::vector<uint32_t> before = imageOf(preview.GetBefore());
        ASSERT_FALSE(before.empty());
        const std::vector<uint32_t> dim = imageOf(preview.GetAfter());
        retype(&d, IDC_EFFECT_PARAMETER, "80");
        const std::vector<uint32_t> bright = imageOf(preview.GetAfter());
        EXPECT_NE(bright, dim);
        EXPECT_EQ(imageOf(preview.GetBefore()), before);
        // Brighter in green, channel by channel, wherever it can be.
        size_t brighter = 0;
        for (size_t i = 0; i < bright.size() && i < before.size(); ++i)
            brighter += ((bright[i] >> 8) & 0xFF) > ((before[i] >> 8) & 0xFF) ? 1 : 0;
        EXPECT_GT(brighter, bright.size() / 2);
        // Going back to the first setting gives the first image again: each
        // refresh starts from the picture's pixels.
        retype(&d, IDC_EFFECT_PARAMETER, "1");
        EXPECT_EQ(imageOf(preview.GetAfter()), dim);
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "40");
        EXPECT_EQ(imageOf(preview.GetAfter()), dim);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    // The preview never touched the picture.
    EXPECT_EQ(pixelsOf(picture), pixels);
    EXPECT_TRUE(messages.shown.empty());
}

// Whether every colour byte of `after` is the one of `before` moved by
// `delta` and held to 0..255, alpha kept: bytes of the picture, alpha
// first, or preview pixels (a colour in each of the low three bytes).
template <class T>
bool movedBy(const std::vector<T> &before, const std::vector<T> &after, int delta)
{
    if (before.size() != after.size() || before.empty())
        return false;
    for (size_t i = 0; i < before.size(); ++i) {
        for (int shift = 0; shift < int(sizeof(T)) * 8; shift += 8) {
            const int was = int((uint32_t(before[i]) >> shift) & 0xFF);
            const int now = int((uint32_t(after[i]) >> shift) & 0xFF);
            const bool colour = sizeof(T) == 1 ? i % 4 != 0 : shift < 24;
            if (now != (colour ? std::clamp(was + delta, 0, 255) : was))
                return false;
        }
    }
    return true;
}

// Brighten and Darken opened fresh from a view: the number the dialog shows
// is the one its After preview and its OK apply, in the effect's own
// direction, left as it starts or typed.
TEST_F(EffectDialogSession, BrightenAndDarkenApplyTheAmountTheyShowAndPreview)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    CView *view = activeView();
    ASSERT_NE(view, nullptr);
    const struct {
        const char *name;
        std::function<BRED_OP *()> make;
        const char *typed; // null: left as it starts
        const char *shown;
        int delta;
    } cases[] = {
        {"Brighten at its start", [] { return static_cast<BRED_OP *>(new BRIGHTEN_OP()); }, nullptr, "20", 20},
        {"Darken at its start", [] { return static_cast<BRED_OP *>(new DARKEN_OP()); }, nullptr, "20", -20},
        {"Brighten 37", [] { return static_cast<BRED_OP *>(new BRIGHTEN_OP()); }, "37", "37", 37},
        {"Darken 37", [] { return static_cast<BRED_OP *>(new DARKEN_OP()); }, "37", "37", -37},
    };
    // Each case starts from the picture the one before left.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before = pixelsOf(picture);
        ASSERT_FALSE(before.empty());
        std::unique_ptr<BRED_OP> op(c.make());
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op.get(), view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            if (c.typed != nullptr)
                retype(&d, IDC_EFFECT_PARAMETER, c.typed);
            EXPECT_EQ(d.GetDlgItemText(IDC_EFFECT_PARAMETER), c.shown);
            CBeforeAfterPreview &preview = d.GetPreview();
            EXPECT_TRUE(movedBy(imageOf(preview.GetBefore()), imageOf(preview.GetAfter()), c.delta));
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        EXPECT_TRUE(movedBy(before, pixelsOf(picture), c.delta));
    }
    EXPECT_TRUE(messages.shown.empty());
}

// The Histogram dialog opened from a view fills its bars from every pixel
// of the picture, or of the selection's one region, as the picture holds
// them: per channel, the count of each level under the shape (the
// operation holds the current brush by then, which is no part of it).
TEST_F(EffectDialogSession, TheHistogramDialogCountsEveryPixelUnderTheSelection)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    CView *view = activeView();
    ASSERT_NE(view, nullptr);
    const std::vector<uint8_t> pixels = pixelsOf(picture);
    ASSERT_EQ(pixels.size(), size_t(24 * 16 * 4));
    // The brush box holds its brushes, as in the program: the operation
    // takes up the current one as the dialog opens.
    CBrushBox::instance().initialize(0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const struct {
        const char *name;
        bool region;
        int32_t left, top, right, bottom;
    } cases[] = {{"whole picture", false, 0, 0, 24, 16}, {"one region", true, 3, 2, 20, 13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.region)
            picture->addRegion(new REGION(new RECTANGLE(LONG_POINT(c.left, c.top), LONG_POINT(c.right, c.bottom),
                                                        RECTANGLE::newArgs()),
                                          REGION::newArgs()),
                               FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Each channel's count of every level under the shape, from the pixels.
        std::vector<std::vector<int32_t>> expected(3, std::vector<int32_t>(256, 0));
        for (int32_t y = c.top; y < c.bottom; ++y)
            for (int32_t x = c.left; x < c.right; ++x)
                for (int32_t t = 0; t < 3; ++t)
                    ++expected[size_t(t)][pixels[size_t(y * 24 + x) * 4 + 1 + size_t(t)]];
        CONTRAST_MAP_OP op;
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            GEOM_INTERP *interp = nullptr;
            CONTRAST_MAP_PARAMS params;
            op.viewParams(&interp, &params);
            for (int32_t t = 0; t < 3; ++t) {
                std::vector<int32_t> counted(256, 0);
                for (int32_t level = 0; level < 256; ++level)
                    counted[size_t(level)] = params.histogram.viewTable(t).viewCount(level);
                EXPECT_EQ(counted, expected[size_t(t)]) << "channel " << t;
            }
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    }
}

} // namespace

namespace {

// The lens editor's case: an operation recorded in the picture, opened
// over the main frame, is re-rendered in place with its new opacity, and
// Cancel re-renders it as it was; the picture records nothing new.
TEST_F(EffectDialogSession, ARecordedOperationIsReRenderedInPlace)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = pixelsOf(picture);
    CView *view = activeView();
    NEGATIVE_OP prototype;
    std::unique_ptr<CEffectDialogBase> first = makeEffectDialog(&prototype, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([](CEffectDialogBase &d) { click(&d, IDOK); });
    first->DoModal();
    ASSERT_TRUE(negativeOf(before, pixelsOf(picture)));
    // The operation the perform recorded: the last of the current layer's
    // last graphic.
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    ASSERT_NE(layer, nullptr);
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    ASSERT_NE(graphics, nullptr);
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    graphics->viewLast(&graphic, &found);
    ASSERT_TRUE(found);
    PERS_OBJECT *last = nullptr;
    graphic->viewOpList()->viewLast(&last, &found);
    auto *recorded = dynamic_cast<NEGATIVE_OP *>(last);
    ASSERT_NE(recorded, nullptr);
    const int32_t opsBefore = graphic->viewOpList()->viewCount();
    CEffectDialogBase dialog(recorded, IDD_EFFECT_PLAIN, frame, 0, 0, TRUE, nullptr, "Negative");
    EXPECT_TRUE(dialog.IsRecorded());
    EXPECT_FALSE(dialog.IsModified());
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        retype(&d, IDC_EFFECT_OPACITY_EDIT, "50");
        click(&d, IDC_EFFECT_APPLY);
        // Half of the negative over the picture: every colour byte near the
        // middle.
        const std::vector<uint8_t> half = pixelsOf(picture);
        ASSERT_EQ(half.size(), before.size());
        for (size_t i = 0; i < half.size(); ++i)
            if (i % 4 != 0 && std::abs(int(half[i]) - 127) > 2) {
                ADD_FAILURE() << "byte " << i << " is " << int(half[i]);
                break;
            }
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_TRUE(negativeOf(before, pixelsOf(picture)));
    EXPECT_EQ(graphic->viewOpList()->viewCount(), opsBefore);
    float opacity = 0.0f;
    recorded->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

} // namespace

namespace {

// Cancel takes back what Apply performed, a second Apply having taken back
// the first: the picture shows its own pixels again, exactly, and the
// session's undo command afterwards finds nothing of the dialog's left.
TEST_F(EffectDialogSession, CancelAfterApplyPutsThePicturesPixelsBack)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = pixelsOf(picture);
    ASSERT_FALSE(before.empty());
    CView *view = activeView();
    ASSERT_NE(view, nullptr);
    // Each case starts from the picture the one before gave back.
    const int applies[] = {1, 2};
    for (int count : applies) {
        SCOPED_TRACE(count);
        BRIGHTEN_OP op;
        op.setAmount(40);
        CBrightenDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            for (int i = 0; i < count; ++i) {
                retype(&d, IDC_EFFECT_PARAMETER, i == 0 ? "40" : "70");
                click(&d, IDC_EFFECT_APPLY);
                EXPECT_NE(pixelsOf(picture), before);
            }
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(pixelsOf(picture), before);
        EXPECT_TRUE(messages.shown.empty());
    }
}

// The user's road after OK: the undo command performed through the session
// gives the picture's pixels back.
TEST_F(EffectDialogSession, UndoAfterOkPutsThePicturesPixelsBack)
{
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> before = pixelsOf(picture);
    CView *view = activeView();
    NEGATIVE_OP op;
    std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([](CEffectDialogBase &d) { click(&d, IDOK); });
    EXPECT_EQ(dialog->DoModal(), IDOK);
    ASSERT_TRUE(negativeOf(before, pixelsOf(picture)));
    UNDO_OP undo;
    session->performOp(&undo);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(pixelsOf(picture), before);
    EXPECT_TRUE(messages.shown.empty());
}

// A box drawn with the rectangle tool (edges smoothed, as the program
// starts) ends a hair (0.0001 pixel) inside its last column and row.
// Negated (which makes it a lens) and then flipped or turned about its
// middle, and the picture replayed, every pixel of the lens shows the
// negative of the source pixel that the whole-pixel map names, its last
// column as whole as the others, and nothing outside it changes.  Sides
// even and odd; the maps that turn rows into columns on squares, whose
// pixels all come from inside the lens.
TEST_F(EffectDialogSession, ADrawnLensFlipsAndTurnsByWholePixels)
{
    const struct {
        const char *name;
        int32_t left, top, right, bottom;
    } lenses[] = {
        {"even", 3, 2, 16, 11}, {"odd", 4, 3, 14, 13}, {"even square", 8, 3, 17, 12}, {"odd square", 5, 2, 15, 12}};
    int n = 0;
    for (const WHOLE_PIXEL_MAP &m : WHOLE_PIXEL_MAPS)
        for (const auto &l : lenses) {
            if (!m.keepsAxes() && l.right - l.left != l.bottom - l.top)
                continue;
            SCOPED_TRACE(std::string(m.name) + ", " + l.name);
            PICTURE *picture = openPicture("lens" + std::to_string(n++) + ".bmp");
            ASSERT_NE(picture, nullptr);
            const std::vector<uint8_t> before = pixelsOf(picture);
            auto *outline = new RECTANGLE(RECTANGLE::newArgs());
            outline->setCorners(FLOAT_POINT(float(l.left), float(l.top)),
                                FLOAT_POINT(float(l.right) + 0.9999f, float(l.bottom) + 0.9999f));
            outline->setAntiAlias(TRUE);
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            ASSERT_NE(selection, nullptr);
            selection->removeAll(FALSE);
            selection->setRegion(new REGION(outline, REGION::newArgs()), TRUE);
            NEGATIVE_OP negative;
            session->performOp(&negative);
            FLIP_EFFECT_OP flip;
            ROTATE_EFFECT_OP rotate;
            flip.viewOwnEffect()->setAngle(m.angle);
            rotate.viewOwnEffect()->setAngle(m.angle);
            session->performOp(m.flip ? static_cast<BRED_OP *>(&flip) : &rotate);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            BBOX whole;
            picture->viewBBox(&whole);
            picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const std::vector<uint8_t> after = pixelsOf(picture);
            ASSERT_EQ(after.size(), before.size());
            int wrong = 0;
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    const bool inside = x >= l.left && x <= l.right && y >= l.top && y <= l.bottom;
                    int32_t sx = x, sy = y;
                    if (inside)
                        wholePixelSource(m, BBOX(l.top, l.left, l.right, l.bottom), x, y, &sx, &sy);
                    for (int c = 1; c < 4; ++c) {
                        const uint8_t source = before[size_t(sy * 24 + sx) * 4 + size_t(c)];
                        const uint8_t expected = inside ? uint8_t(255 - source) : source;
                        const uint8_t got = after[size_t(y * 24 + x) * 4 + size_t(c)];
                        if (got != expected && ++wrong <= 3)
                            ADD_FAILURE() << "at " << x << "," << y << " byte " << c << ": " << int(got)
                                          << ", expected " << int(expected) << " (source " << sx << "," << sy << ")";
                    }
                }
            EXPECT_EQ(wrong, 0);
        }
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace

namespace {

// What Cancel takes back is gone for good: Ctrl+Z (the picture's Undo
// command) never brings it back as a Redo, and finds the step made before
// the dialog where the history keeps one.  After OK, Ctrl+Z takes back the
// last Apply's result only.  Run with one undo level and with three.
class EffectDialogHistory : public EffectDialogSession, public ::testing::WithParamInterface<int32_t> {
protected:
    // The fixture's session gives way to one keeping the parameter's count
    // of undo steps, as the "-u" argument asks.
    void SetUp() override
    {
        EffectDialogSession::SetUp();
        std::string count = std::to_string(GetParam());
        char program[] = "lensworks", option[] = "-u";
        char *argv[] = {program, option, count.data()};
        session.reset();
        session = std::make_unique<SESSION>(3, argv);
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(SESSION::undoLevelCount, GetParam());
    }
    void TearDown() override
    {
        EffectDialogSession::TearDown();
        SESSION::undoLevelCount = keptLevels;
    }
    // Brighten by 40 and, past the first Apply, by 70; the dialog then
    // ends with `button`.
    void brighten(CView *view, int applies, UINT button)
    {
        BRIGHTEN_OP op;
        CBrightenDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            for (int i = 0; i < applies; ++i) {
                retype(&d, IDC_EFFECT_PARAMETER, i == 0 ? "40" : "70");
                click(&d, IDC_EFFECT_APPLY);
            }
            click(&d, button);
        });
        EXPECT_EQ(dialog.DoModal(), INT_PTR(button));
    }
    static void undoCommand(CView *view)
    {
        view->GetDocument()->OnCmdMsg(ID_DOC_EDIT_UNDO, CN_COMMAND, nullptr, nullptr);
    }
    const int32_t keptLevels = SESSION::undoLevelCount;
};

TEST_P(EffectDialogHistory, CancelLeavesNoRedoOfTheTakenBackApply)
{
    const bool keepsEarlierStep = GetParam() > 1;
    PICTURE *picture = openPicture();
    ASSERT_NE(picture, nullptr);
    SM_FILE *store = picture->viewStore();
    ASSERT_NE(store, nullptr);
    CView *view = activeView();
    ASSERT_NE(view, nullptr);
    const std::vector<uint8_t> original = pixelsOf(picture);
    // The user's own step before the dialog.
    NEGATIVE_OP negative;
    std::unique_ptr<CEffectDialogBase> first = makeEffectDialog(&negative, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([](CEffectDialogBase &d) { click(&d, IDOK); });
    ASSERT_EQ(first->DoModal(), IDOK);
    const std::vector<uint8_t> negated = pixelsOf(picture);
    ASSERT_TRUE(negativeOf(original, negated));
    // One Apply, or a second Apply over the first, then Cancel; each case
    // starts from the picture the one before left.
    for (int applies : {1, 2}) {
        SCOPED_TRACE(testing::Message() << applies << " applies, then Cancel");
        brighten(view, applies, IDCANCEL);
        EXPECT_TRUE(pixelsOf(picture) == negated);
        EXPECT_FALSE(store->canRedo());
        EXPECT_EQ(bool(store->canUndo()), keepsEarlierStep);
        // Ctrl+Z takes the negative back where the history keeps it, and
        // changes nothing where it does not; the next Ctrl+Z redoes it.
        undoCommand(view);
        EXPECT_TRUE(pixelsOf(picture) == (keepsEarlierStep ? original : negated));
        if (keepsEarlierStep) {
            undoCommand(view);
            EXPECT_TRUE(pixelsOf(picture) == negated);
        }
    }
    // Two Applies and OK: the first Apply's result is no step of its own,
    // so Ctrl+Z gives the picture as it was before the dialog.
    brighten(view, 2, IDOK);
    EXPECT_FALSE(pixelsOf(picture) == negated);
    undoCommand(view);
    EXPECT_TRUE(pixelsOf(picture) == negated);
    EXPECT_EQ(bool(store->canUndo()), keepsEarlierStep);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(UndoLevels, EffectDialogHistory, ::testing::Values(1, 3));

} // namespace
