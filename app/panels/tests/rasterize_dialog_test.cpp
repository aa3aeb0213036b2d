// Rasterize to Image Clip and Reveal on their real controls: the enabling
// rules, presets from the channel radios, the ranges, Default, what OK
// stores in the operation, and the foreground colour and brush opacity
// put back after performing, even when performing fails; the questions
// before a text lens or a lens with operations is rasterized.
#include "app/panels/dialogs/rasterize_dialog.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "editor/op_prototypes.h"
#include "editor/tests/op_list_picture.h"
#include "geometry/rectangle.h"
#include "geometry/ty_text.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "foundation/error_slots.h"
#include "editor/tool_switcher.h"
#include "paint/clip_op.h"
#include "paint/reveal_op.h"
#include "pixels/color.h"
#include "app/panels/colors/color_drawing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace panels_test {
namespace {

// The Brushes palette's opacity.
class TEST_BRUSH_PALETTE : public TOOL_PALETTE_HOST {
public:
    float viewCurrentOpacity() override { return opacity; }
    void setCurrentOpacity(float value) override { opacity = value; }
    float opacity = 0.4f;
};
// Shared by all the cases and by the performer, which reads the opacity from it; SetUp therefore
// puts it back to 0.4.
TEST_BRUSH_PALETTE brushPalette;

// Records what performing found and fails when asked.
class RECORDING_PERFORMER : public RASTERIZE_PERFORMER {
public:
    void Perform(BRED_OP *) override
    {
        // The count and the opacity are stored before the failure is reported, so a failing run is
        // recorded as well.
        ++performs;
        opacityDuring = brushPalette.opacity;
        if (fail)
            reportError(-9, "the picture cannot be changed", "RECORDING_PERFORMER::Perform( )");
    }
    int performs = 0;
    // -1 lies outside the opacities used here and means that nothing was performed.
    float opacityDuring = -1.0f;
    bool fail = false;
};

// Takes components of 0 to 255 and scales them to the 0 to 1 that setRGB gets here, so 200 becomes
// about 0.784. The caller owns the colour.
std::unique_ptr<RGB_COLOR> rgbOf(int r, int g, int b)
{
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    color->setRGB(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f);
    return color;
}

class Rasterize : public PictureDialogFixture {
protected:
    void SetUp() override
    {
        PictureDialogFixture::SetUp();
        // The makers have to be set before constructAll, which builds the prototypes from them.
        OP_PROTOTYPES::setMaker(PROTO_REVEAL, []() -> PERS_OBJECT * { return new REVEAL_OP(); });
        OP_PROTOTYPES::setMaker(CLIP_OP_PROTO_ROW, []() -> PERS_OBJECT * { return new CLIP_OP(); });
        OP_PROTOTYPES::constructAll();
        // The installed pointer refers to a member of this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        installRasterizePerformer(&performer);
        brushPalette.opacity = 0.4f;
        TOOL_PALETTE_HOST::install(&brushPalette);
        session->setCurrentPicture(makePicture("raster", 16, 12, OTYPE_RGBA, 9, 9, 9));
    }
    void TearDown() override
    {
        // Palette and performer are taken out and the prototypes destroyed before the base fixture
        // goes, the reverse of SetUp.
        TOOL_PALETTE_HOST::install(nullptr);
        installRasterizePerformer(nullptr);
        OP_PROTOTYPES::destroyAll();
        PictureDialogFixture::TearDown();
    }
    // Opens the dialog modally with the steps waiting for it and returns the modal result. Checks
    // on the controls belong in the steps, since the window is up only while they run.
    static INT_PTR run(CRasterizeDialogBase &dialog, const std::function<void(CRasterizeDialogBase &)> &steps)
    {
        whenShown<CRasterizeDialogBase>([steps](CRasterizeDialogBase &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }
    static float brushOpacity() { return brushPalette.opacity; }
    RECORDING_PERFORMER performer;
};

TEST_F(Rasterize, SubtractOrAddDisablesThePresetsTheSwatchAndTheRadios)
{
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
    run(dialog, [](CRasterizeDialogBase &d) {
        EXPECT_EQ(d.GetWindowText(), "Reveal Image Clip");
        // Blend, 0, comes last: this checks that the controls come back after being disabled, and
        // leaves the dialog in that mode for the range checks below.
        for (int combine : {1, 2, 0}) {
            SCOPED_TRACE(combine);
            choose(&d, IDC_RASTER_COMBINE, combine);
            const bool blend = combine == 0;
            EXPECT_EQ(isEnabledItem(&d, IDC_RASTER_PRESET), blend);
            EXPECT_EQ(isEnabledItem(&d, IDC_RASTER_COLOR), blend);
            // All the radios of all the rows are checked, with the id in the message to tell which
            // one failed.
            for (const auto &row : CRasterizeDialogBase::ROW_RADIOS)
                for (UINT id : row)
                    EXPECT_EQ(isEnabledItem(&d, id), blend) << id;
        }
        // The range radio moves the enabling to the range edits.
        EXPECT_TRUE(isEnabledItem(&d, IDC_RASTER_CONDITION));
        EXPECT_FALSE(isEnabledItem(&d, IDC_RASTER_SEL_MIN));
        click(&d, IDC_RASTER_RANGE_RADIO);
        EXPECT_FALSE(isEnabledItem(&d, IDC_RASTER_CONDITION));
        EXPECT_TRUE(isEnabledItem(&d, IDC_RASTER_BACK_MAX));
        click(&d, IDCANCEL);
    });
}

TEST_F(Rasterize, TheRadiosChooseTheirPreset)
{
    // A preset stands for one combination of the three channel sources. A new dialog takes all
    // three from the selection, so a single click on 1018 is enough for the colour-only preset. A
    // combination that no preset covers must show as custom.
    const struct {
        const char *what;
        std::vector<UINT> clicks;
        int preset;
    } cases[] = {
        {"H, S from Background, B from Selection", {1016, 1017, 1015}, CRasterizeDialogBase::PRESET_BRIGHTNESS_ONLY},
        {"B from Background", {1018}, CRasterizeDialogBase::PRESET_COLOR_ONLY},
        {"S, B from Background", {1017, 1018}, CRasterizeDialogBase::PRESET_HUE_ONLY},
        {"H from the colour", {1204}, CRasterizeDialogBase::PRESET_CUSTOM},
        {"S from Background alone", {1017}, CRasterizeDialogBase::PRESET_CUSTOM},
        {"back to all Selection", {1017, 1014}, CRasterizeDialogBase::PRESET_ALL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each row, so that the clicks start from the default sources and not
        // from those of the row before.
        CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
        run(dialog, [&](CRasterizeDialogBase &d) {
            for (UINT id : c.clicks)
                click(&d, id);
            EXPECT_EQ(comboSelection(&d, IDC_RASTER_PRESET), c.preset);
            // Exactly one radio of each channel is checked.
            for (int k = 0; k < 3; ++k) {
                int checked = 0;
                // A row of the table is a source and its column k a channel, so walking down one
                // column visits the radios that exclude each other.
                for (const auto &row : CRasterizeDialogBase::ROW_RADIOS)
                    checked += qobject_cast<QAbstractButton *>(itemOf(&d, row[k]))->isChecked() ? 1 : 0;
                EXPECT_EQ(checked, 1) << k;
            }
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(Rasterize, AMinimumTypedAboveItsMaximumIsClamped)
{
    const struct {
        const char *what;
        UINT first, second;
        const char *firstText, *secondText;
        // A pointer to member lets each row name the value it expects to be clamped.
        int CRasterizeDialogBase::*member;
        int expected;
    } cases[] = {
        {"a selection minimum above the maximum", IDC_RASTER_SEL_MAX, IDC_RASTER_SEL_MIN, "100", "200",
         &CRasterizeDialogBase::m_nSelMin, 100},
        {"a background minimum above the maximum", IDC_RASTER_BACK_MAX, IDC_RASTER_BACK_MIN, "30", "99",
         &CRasterizeDialogBase::m_nBackMin, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
        run(dialog, [&](CRasterizeDialogBase &d) {
            // The range edits are disabled while the condition radio is on, so the range radio is
            // clicked before anything is typed.
            click(&d, IDC_RASTER_RANGE_RADIO);
            // The maximum is typed first, to give the minimum something to exceed: with a maximum
            // of 100 a minimum of 200 becomes 100.
            retype(&d, c.first, c.firstText);
            retype(&d, c.second, c.secondText);
            EXPECT_EQ(d.*c.member, c.expected);
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(Rasterize, DefaultKeepsANewOperationsOpacityAndFillsALensWith100)
{
    CLIP_OP lensOp;
    lensOp.setOpacity(0.3f);
    // A new operation opens with the brush opacity, 0.4 shown as 40, and Default leaves it. A lens
    // opens with its own 0.3, shown as 30, and Default raises it to 100.
    const struct {
        const char *what;
        GRAPHIST_GI_OP *op;
        const char *before, *after;
    } cases[] = {{"new", nullptr, "40", "40"}, {"lens", &lensOp, "30", "100"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CRasterizeClipDialog dialog(c.op, CRasterizeDialogBase::MODE_REVEAL, c.op != nullptr, nullptr);
        run(dialog, [&](CRasterizeDialogBase &d) {
            EXPECT_EQ(textOf(&d, IDC_RASTER_OPACITY), c.before);
            // The combine mode and the range radio are moved away from their defaults first,
            // otherwise the checks after Default would hold without it doing anything.
            choose(&d, IDC_RASTER_COMBINE, 2);
            click(&d, IDC_RASTER_RANGE_RADIO);
            click(&d, IDC_RASTER_DEFAULT);
            EXPECT_EQ(textOf(&d, IDC_RASTER_OPACITY), c.after);
            EXPECT_EQ(comboSelection(&d, IDC_RASTER_COMBINE), 0);
            EXPECT_EQ(comboSelection(&d, IDC_RASTER_PRESET), 0);
            EXPECT_TRUE(isEnabledItem(&d, IDC_RASTER_CONDITION));
            EXPECT_EQ(textOf(&d, IDC_RASTER_SEL_MAX), "255");
            // Cancelled, so the case ends without performing or storing anything.
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(Rasterize, OkStoresTheSettingsInTheLensOperation)
{
    // Condition 2 is chosen in both rows. Stored as it is it gives 2, but with the range radio on
    // 3 is stored in its place.
    const struct {
        const char *what;
        bool range;
        uint8_t condition;
    } cases[] = {{"the range radio", true, 3}, {"a condition", false, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CLIP_OP lensOp;
        CRasterizeClipDialog dialog(&lensOp, CRasterizeDialogBase::MODE_CLIP, TRUE, nullptr);
        EXPECT_EQ(run(dialog,
                      [&](CRasterizeDialogBase &d) {
                          // Chosen before the range radio is clicked, because that click disables
                          // the condition list.
                          choose(&d, IDC_RASTER_CONDITION, 2);
                          if (c.range)
                              click(&d, IDC_RASTER_RANGE_RADIO);
                          retype(&d, IDC_RASTER_OPACITY, "60");
                          click(&d, IDOK);
                      }),
                  IDOK);
        uint8_t bytes[4];
        lensOp.viewReplaceBytes(bytes);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[2], c.condition);
        float opacity = 0.0f;
        lensOp.viewOpacity(&opacity);
        // The edit holds percent and the operation a fraction, so 60 is stored as 0.6.
        EXPECT_FLOAT_EQ(opacity, 0.6f);
        // With an existing lens operation OK only stores the settings; nothing is performed on the
        // picture.
        EXPECT_EQ(performer.performs, 0);
    }
}

TEST_F(Rasterize, PerformingPutsTheBrushOpacityAndColourBackOnEveryPath)
{
    std::unique_ptr<RGB_COLOR> red = rgbOf(200, 10, 20);
    session->setForegroundColor(red.get());
    // The failing run comes first, so an opacity, a colour or an error it left behind would also
    // upset the run after it.
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        AfxScriptReset();
        // Assigned in place: the installed pointer keeps pointing at this object while its
        // counters start afresh.
        performer = RECORDING_PERFORMER();
        performer.fail = fail;
        CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
        EXPECT_EQ(run(dialog,
                      [](CRasterizeDialogBase &d) {
                          retype(&d, IDC_RASTER_OPACITY, "70");
                          // The failure's alert is answered.
                          answerNextMessage();
                          click(&d, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(performer.performs, 1);
        // Both halves matter: the typed 70 % has to be the brush opacity while performing, and the
        // old 0.4 has to be back afterwards.
        EXPECT_FLOAT_EQ(performer.opacityDuring, 0.7f);
        EXPECT_FLOAT_EQ(brushOpacity(), 0.4f);
        COLOR *foreground = nullptr;
        session->viewForegroundColor(&foreground);
        float r = 0, g = 0, b = 0;
        foreground->viewRGB(&r, &g, &b);
        // The colour went through a division by 255 and back, so half a level is allowed for
        // rounding.
        EXPECT_NEAR(r * 255.0f, 200.0f, 0.5f);
        EXPECT_NEAR(g * 255.0f, 10.0f, 0.5f);
        // The failure has been dealt with by the alert and must not stay pending for whatever runs
        // next.
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(Rasterize, AClipWithoutASelectionIsRefusedBeforeTheDialog)
{
    // Queued before the dialog is constructed, so the refusal finds its answer at whatever point
    // it is raised.
    AfxScriptAnswer("msgbox", "ok");
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_CLIP, FALSE, nullptr);
    EXPECT_FALSE(dialog.CanOpen());
    // DoModal must give up by itself here; no steps are registered that could close a window.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    bool told = false;
    for (const std::string &line : AfxScriptAsked())
        told = told || line.find("doesn't support the current selection") != std::string::npos;
    EXPECT_TRUE(told);
}

// A selected lens over the current picture, with text or operations.
LENS *selectedLens(SESSION *session, const char *text, int operations)
{
    PICTURE *picture = nullptr;
    session->viewCurrentPicture(&picture);
    LENS *lens = nullptr;
    // The rectangle from (2, 2) to (10, 8) lies within the 16 x 12 picture that SetUp makes.
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(10, 8), RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &lens);
    // With null text the lens has a plain shape, and with a count of 0 no operation is recorded,
    // so each question can be provoked on its own.
    if (text != nullptr) {
        TY_FONT font = TY_FONT::zeroed();
        lens->viewRegion()->setShapeText(new TY_TEXT(text, &font, LONG_POINT(3, 3), 0, 0, 0, 0, FALSE));
    }
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    // The operation is a local that ends with each pass; recordOp hands back the recorded one
    // through copy.
    for (int i = 0; i < operations; ++i) {
        op_list_test::KIND_OP op(1);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, mgr, &copy);
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    // The lens becomes the current selection, which is what the clip mode goes by when it opens.
    selection->addLens(lens, FALSE);
    return lens;
}

TEST_F(Rasterize, ATextLensIsRasterizedOnlyAfterTheUserAgrees)
{
    // One lens serves both passes: neither opens the dialog, so the text is still there for the
    // second question.
    selectedLens(session.get(), "Hello", 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const char *answer : {"cancel", "ok"}) {
        SCOPED_TRACE(answer);
        AfxScriptReset();
        // The answer has to be in place before the constructor runs, because the question is asked
        // there; the count is checked before CanOpen is called.
        AfxScriptAnswer("dialog", answer);
        CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_CLIP, FALSE, nullptr);
        EXPECT_EQ(messagesSaying("no longer be editable"), 1);
        // CanOpen carries the user's answer. The comparison with FALSE turns its BOOL into a bool
        // that can be set against the text comparison.
        EXPECT_EQ(dialog.CanOpen() != FALSE, std::string(answer) == "ok");
    }
}

TEST_F(Rasterize, ALensWithOperationsIsFlattenedOnlyAfterTheUserAgrees)
{
    const struct {
        int operations;
        const char *answer;  // null: nothing is asked
        int performs;
    } cases[] = {{0, nullptr, 1}, {2, "cancel", 0}, {2, "ok", 1}};
    // Three ways through: a lens without operations is performed without a question, a refusal
    // performs nothing, and consent performs once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operations);
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "-");
        SELECTION *selection = nullptr;
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        picture->viewSelection(&selection);
        // Takes the lens of the case before out of the selection, so that the new one is the only
        // lens the dialog finds.
        selection->removeAll(FALSE);
        selectedLens(session.get(), nullptr, c.operations);
        // Reset after the lens is built and before the dialog, so the messages counted below come
        // from this dialog alone.
        AfxScriptReset();
        performer = RECORDING_PERFORMER();
        CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_CLIP, FALSE, nullptr);
        ASSERT_TRUE(dialog.CanOpen());
        EXPECT_EQ(run(dialog,
                      [&](CRasterizeDialogBase &d) {
                          if (c.answer != nullptr)
                              AfxScriptAnswer("dialog", c.answer);
                          click(&d, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(messagesSaying("Objects inside lens will be lost"), c.answer != nullptr ? 1 : 0);
        EXPECT_EQ(performer.performs, c.performs);
    }
}

TEST_F(Rasterize, TheSlidersAndTheirEditsFollowEachOther)
{
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
    EXPECT_EQ(run(dialog,
                  [](CRasterizeDialogBase &d) {
                      CRangeSliderBar *selection = d.RangeSlider(0);
                      CTriangleSlider *opacity = d.OpacitySlider();
                      ASSERT_NE(selection, nullptr);
                      ASSERT_NE(d.RangeSlider(1), nullptr);
                      ASSERT_NE(opacity, nullptr);
                      EXPECT_FALSE(selection->IsWindowEnabled()) << "the condition radio is on";
                      click(&d, IDC_RASTER_RANGE_RADIO);
                      EXPECT_TRUE(selection->IsWindowEnabled());
                      // Typed values move the thumbs (to the pixel: a track
                      // shorter than the range reads back within one).
                      retype(&d, IDC_RASTER_SEL_MAX, "200");
                      EXPECT_NEAR(selection->GetHigh(), 200, 1);
                      EXPECT_EQ(d.m_nSelMax, 200);
                      retype(&d, IDC_RASTER_OPACITY, "35");
                      EXPECT_NEAR(opacity->GetValue(), 35, 1);
                      EXPECT_EQ(d.m_nOpacity, 35);
                      // A dragged thumb writes its edit and the value.
                      const CRect &track = selection->Layout().track;
                      QWidget *widget = widgetOf(selection);
                      const QPoint low(track.left + selection->GetLowPixel(), (track.top + track.bottom) / 2);
                      QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, low);
                      // The move is built by hand so that it carries the held button: a Qt move
                      // event has no button of its own, only the left one in its set of pressed
                      // buttons.
                      QMouseEvent move(QEvent::MouseMove, QPointF(low + QPoint(30, 0)),
                                       widget->mapToGlobal(QPointF(low + QPoint(30, 0))), Qt::NoButton,
                                       Qt::LeftButton, Qt::NoModifier);
                      QApplication::sendEvent(widget, &move);
                      QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, low + QPoint(30, 0));
                      // How far 30 pixels go depends on the length of the track, so only a rise
                      // above 0 is required, and the edit and the member are compared with the
                      // slider's own value.
                      EXPECT_GT(selection->GetLow(), 0);
                      EXPECT_EQ(textOf(&d, IDC_RASTER_SEL_MIN), std::to_string(selection->GetLow()));
                      EXPECT_EQ(d.m_nSelMin, selection->GetLow());
                      // Default has to move the thumbs as well as the numbers, here back from the
                      // dragged low and the typed 200 to 0 and 255.
                      click(&d, IDC_RASTER_DEFAULT);
                      EXPECT_EQ(selection->GetLow(), 0);
                      EXPECT_EQ(selection->GetHigh(), 255);
                      click(&d, IDOK);
                  }),
              IDOK);
}

TEST_F(Rasterize, TheResultPreviewFollowsTheChannelSources)
{
    std::unique_ptr<RGB_COLOR> red = rgbOf(230, 20, 20);
    // The colour is set before the dialog is built; the colour row of radios is expected to draw
    // on it.
    session->setForegroundColor(red.get());
    CRasterizeClipDialog dialog(nullptr, CRasterizeDialogBase::MODE_REVEAL, FALSE, nullptr);
    QRgb fromSelection = 0, fromColor = 0;
    EXPECT_EQ(run(dialog,
                  [&](CRasterizeDialogBase &d) {
                      ASSERT_TRUE(d.Group().IsActive());
                      CWnd *result = d.GetDlgItem(int(IDC_RASTER_RESULT_PREVIEW));
                      ASSERT_NE(result, nullptr);
                      // Events are processed first so that the preview has repainted after the
                      // clicks before its picture is taken.
                      auto centre = [&]() {
                          process();
                          const QImage image = grab(result);
                          return image.pixel(image.width() / 2, image.height() / 2);
                      };
                      fromSelection = centre();
                      // One radio for each of the three channels, so that hue, saturation and
                      // brightness all come from the colour and none from the picture.
                      for (UINT id : CRasterizeDialogBase::ROW_RADIOS[CRasterizeDialogBase::ROW_COLOR])
                          click(&d, id);
                      fromColor = centre();
                      click(&d, IDCANCEL);
                  }),
              IDCANCEL);
    // The picture is a uniform dark 9, 9, 9 and the colour 230, 20, 20. The limits of 60 and 150
    // lie well apart, so the check doesn't depend on the exact blend.
    EXPECT_LT(qRed(fromSelection), 60) << "the dark picture itself";
    EXPECT_GT(qRed(fromColor), 150) << "every channel from the red colour";
    EXPECT_LT(qGreen(fromColor), 100);
}

} // namespace
} // namespace panels_test
