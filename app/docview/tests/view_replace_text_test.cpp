// The view's double-click with the select tool on several selected items:
// where texts are among them and the point lies in the selection's box,
// the program's Replace Text is asked for instead of a press pair.
#include "app/docview/tests/view_fixture.h"

#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "platform/tests/dejavu_fixture.h"
#include "text/tests/text_lens_builder.h"

namespace {

// Stands in for the program's host and counts the requests for Replace Text, so a test can tell
// whether a double-click was taken over.
class REPLACING_VIEW_HOST : public ViewHost {
public:
    void RunReplaceText() override { ++replaceTexts; }
    int replaceTexts = 0;
};

class ViewReplaceText : public ViewFixture {
protected:
    // The font check comes first, so a skipped test sets up no documents. The counting host goes
    // in after the base SetUp, so it is the one in force when the test body runs.
    void SetUp() override
    {
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        ViewFixture::SetUp();
        installDocviewHost(&replacing);
    }
    // The counting host is a member of this fixture, so viewHost goes back in before the base
    // tears down and before the member is destroyed.
    void TearDown() override
    {
        installDocviewHost(&viewHost);
        ViewFixture::TearDown();
    }
    // Turns a page position into a client one by adding the centring offset and taking off the
    // scroll. No zoom is applied, so x and y are page pixels.
    static QPoint clientAt(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        return QPoint(x + offset.x - scroll.x, y + offset.y - scroll.y);
    }
    REPLACING_VIEW_HOST replacing;
};

TEST_F(ViewReplaceText, ADoubleClickOnSelectedTextsAsksForReplaceText)
{
    // The first and third rows click the same point, which lies inside the first object either
    // way, so only the presence of texts differs between them.
    const struct {
        const char *what;
        bool texts;
        int x, y;
        int asked;
    } cases[] = {
        {"texts, inside the selection", true, 20, 14, 1},
        {"texts, outside the selection", true, 150, 120, 0},
        {"no texts", false, 20, 14, 0},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CTessalyView *view = openPicture(200 + number++, 150);
        ASSERT_NE(view, nullptr);
        PICTURE *picture = view->GetPicture();
        ASSERT_NE(picture, nullptr);
        LENS *first = nullptr, *second = nullptr;
        if (c.texts) {
            first = addTestTextLens(picture, "One", LONG_POINT(10, 10), 12);
            second = addTestTextLens(picture, "Two", LONG_POINT(10, 30), 12);
        } else {
            picture->PICTURE::addLens(new REGION(new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(40, 20),
                                                               RECTANGLE::newArgs()),
                                                 REGION::newArgs()),
                                      &first);
            picture->PICTURE::addLens(new REGION(new RECTANGLE(LONG_POINT(10, 30), LONG_POINT(40, 40),
                                                               RECTANGLE::newArgs()),
                                                 REGION::newArgs()),
                                      &second);
        }
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(first, TRUE);
        selection->addLens(second, TRUE);
        selection->updateBBox();
        // Both kinds of selection must report the same mode, so a different outcome comes from the
        // objects and not from the mode.
        ASSERT_EQ(selection->viewMode(), 4);
        RECORDING_TOOL_OP select(65);
        useTool(&select);
        view->SetFocus();
        QApplication::processEvents();
        // The host outlives the loop's rounds, so the count starts again right before the click.
        replacing.replaceTexts = 0;
        QTest::mouseDClick(viewport(view), Qt::LeftButton, {}, clientAt(view, c.x, c.y));
        QApplication::processEvents();
        EXPECT_EQ(replacing.replaceTexts, c.asked);
        // Handled, the double-click ends no construction there.
        const std::vector<int16_t> kinds = select.kinds();
        // The empty check guards back(). With asked 1 the last recorded event must not be a
        // multiple click; with asked 0 it must be one.
        const bool ended = !kinds.empty() && kinds.back() == MULTI_CLICK_EVENT(FLOAT_POINT()).viewKind();
        EXPECT_EQ(ended, c.asked == 0);
        // The operation is local to this round, so it is taken out of use before it is destroyed.
        useTool(nullptr);
    }
}

} // namespace
