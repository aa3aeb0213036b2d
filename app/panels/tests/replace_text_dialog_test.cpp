// Replace Text over a picture with real text lenses, through the dialog's
// real edits and buttons: what it opens with, when OK is live, the fit
// check, what is replaced and what is refused with which message, and
// the collapse of its formatted part.
#include "app/panels/dialogs/replace_text_dialog.h"
#include "app/panels/tests/modal_steps.h"

#include "app/controls/message_dialog.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/graphic_select_host.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/poly_gc.h"
#include "text/search_text_op.h"
#include "text/tests/text_lens_builder.h"
#include "text/text_op.h"

#include <QAbstractButton>

namespace panels_test {
namespace {

// A click on the collapse toggle, which tells the dialog once it is let go.
void clickToggle(const CWnd *dialog)
{
    QWidget *toggle = itemOf(dialog, IDC_REPLACE_TOGGLE);
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, QPoint(toggle->width() / 2, toggle->height() / 2));
    process();
}

int clientHeight(const CWnd *window)
{
    CRect client;
    window->GetClientRect(&client);
    return client.Height();
}

class ReplaceText : public PictureEffectTest {
protected:
    void SetUp() override
    {
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        PictureEffectTest::SetUp();
        AfxScriptEnable(true);
        AfxScriptReset();
        messages = std::make_unique<CMessageDialogHost>();
        path = std::make_unique<TY_PATH>(temp.path("texts.tsy").c_str());
        picture = greyPicture(path.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->setCurrentPicture(picture);
        GRAPHIC_SELECT_HOST::install(&selector);
        SEARCH_TEXT_OP::instance()->forgetLastFound();
    }
    void TearDown() override
    {
        if (picture != nullptr) {
            resetErrorState();
            PICTURE::removeAllVersionHooks();
            session->setCurrentPicture(nullptr);
            picture->close(FALSE);
            delete picture;
        }
        SEARCH_TEXT_OP::instance()->forgetLastFound();
        GRAPHIC_SELECT_HOST::install(nullptr);
        messages.reset();
        AfxScriptReset();
        PictureEffectTest::TearDown();
    }
    LENS *addText(const char *text)
    {
        LENS *lens = addTestTextLens(picture, text, LONG_POINT(4, 4 + 12 * int32_t(count++)), 12);
        return lens;
    }
    void selectOnly(LENS *lens)
    {
        picture->clearSelection(FALSE);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (lens != nullptr)
            selection->addLens(lens, TRUE);
    }
    static std::string textOf(LENS *lens)
    {
        POLY_GC *shape = regionTextShape(lens->viewRegion());
        return shape != nullptr && shape->viewTextString() != nullptr ? shape->viewTextString() : "<none>";
    }
    // Runs the dialog when it may run; the steps once it shows.
    INT_PTR run(CReplaceTextDialog &dialog, const std::function<void(CReplaceTextDialog &)> &steps)
    {
        if (!dialog.CanRun())
            return -1;
        whenShown<CReplaceTextDialog>([steps](CReplaceTextDialog &d) {
            answerNextMessage();
            AfxScriptReset();
            steps(d);
        });
        return dialog.DoModal();
    }
    static bool okEnabled(const CWnd *d) { return itemOf(d, IDOK)->isEnabled(); }

    std::unique_ptr<CMessageDialogHost> messages;
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    TOOL_SELECTION_ADDER selector;
    int count = 0;
    MODAL_WATCHDOG watchdog;
};

TEST_F(ReplaceText, ASelectedTextFillsBothFieldsAndOKWaitsForADifference)
{
    addText("First");
    LENS *hello = addText("Hello");
    selectOnly(hello);
    CReplaceTextDialog dialog;
    EXPECT_EQ(dialog.m_find, "Hello");
    EXPECT_TRUE(dialog.m_textFound);
    run(dialog, [](CReplaceTextDialog &d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_REPLACE_FIND), "Hello");
        EXPECT_EQ(d.GetDlgItemText(IDC_REPLACE_PLAIN), "Hello");
        EXPECT_FALSE(okEnabled(&d));
        retype(&d, IDC_REPLACE_PLAIN, "Help");
        EXPECT_TRUE(okEnabled(&d));
        retype(&d, IDC_REPLACE_PLAIN, "Hello");
        EXPECT_FALSE(okEnabled(&d));
        // Blanks are no replacement.
        retype(&d, IDC_REPLACE_PLAIN, "   ");
        EXPECT_FALSE(okEnabled(&d));
        retype(&d, IDC_REPLACE_PLAIN, "Jello");
        click(&d, IDOK);
    });
    EXPECT_EQ(textOf(hello), "Jello");
}

TEST_F(ReplaceText, WithoutATextTheCommandSaysWhyAndOpensNothing)
{
    const struct {
        bool selectSomething;
        const char *message;
    } cases[] = {{false, "current document"}, {true, "current selection"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        AfxScriptReset();
        if (c.selectSomething) {
            LENS *plain = nullptr;
            picture->PICTURE::addLens(
                new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs()),
                &plain);
            selectOnly(plain);
        }
        CReplaceTextDialog dialog;
        AfxScriptAnswer("dialog", "ok");
        EXPECT_FALSE(dialog.CanRun());
        EXPECT_EQ(messagesSaying(c.message), 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The picture's snapshot list holds the working version and one entry
// for each snapshot taken: a picture never snapshotted has one.
TEST_F(ReplaceText, AllKeyFramesShowsOnlyFromTwoSnapshots)
{
    addText("Frame");
    for (int taken : {0, 1, 2}) {
        SCOPED_TRACE(taken);
        if (taken > 0) {
            picture->save(FALSE);
            picture->snapshot(taken == 1 ? "A" : "B");
        }
        const int snapshots = taken + 1;
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        CReplaceTextDialog dialog;
        bool shown = false, checked = false;
        run(dialog, [&](CReplaceTextDialog &d) {
            shown = !itemOf(&d, IDC_REPLACE_ALL_FRAMES)->isHidden();
            checked = d.IsDlgButtonChecked(int(IDC_REPLACE_ALL_FRAMES)) == BST_CHECKED;
            click(&d, IDCANCEL);
        });
        EXPECT_EQ(shown, snapshots >= 2);
        EXPECT_EQ(checked, snapshots >= 2);
    }
}

TEST_F(ReplaceText, FitRefusesOnlyAReplacementLongerThanTheScaleAllows)
{
    const std::string longest(101, 'w');
    const struct {
        const char *what;
        const char *text, *find;
        std::string replacement;
        const char *message;  // null: replaced
        const char *after;
    } cases[] = {
        {"2 x 100 / 5 is 40", "ab", "ab", "abcde", nullptr, "abcde"},
        {"1 x 100 / 101 is 0", "a", "a", longest, "too long", "a"},
        {"not found", "cd", "xy", "uv", "was not found", "cd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LENS *lens = addText(c.text);
        selectOnly(nullptr);
        CReplaceTextDialog dialog;
        bool stayed = false;
        run(dialog, [&](CReplaceTextDialog &d) {
            retype(&d, IDC_REPLACE_FIND, c.find);
            retype(&d, IDC_REPLACE_PLAIN, c.replacement.c_str());
            click(&d, IDC_TEXT_FIT);
            EXPECT_TRUE(d.IsDlgButtonChecked(int(IDC_TEXT_FIT)) == BST_CHECKED);
            AfxScriptAnswer("dialog", "ok");
            click(&d, IDOK);
            stayed = !itemOf(&d, IDOK)->isHidden() && !QApplication::activeModalWidget()->isHidden() &&
                     c.message != nullptr;
            if (c.message != nullptr)
                click(&d, IDCANCEL);
        });
        if (c.message != nullptr) {
            EXPECT_EQ(messagesSaying(c.message), 1);
            EXPECT_TRUE(stayed);
        }
        EXPECT_EQ(textOf(lens), c.after);
        AfxScriptReset();
    }
}

// The fit's check weighs the replacement's length: an empty replacement
// has none and is put in without any rescaling, never divided by.
TEST_F(ReplaceText, AnEmptyReplacementWithFitIsNotWeighed)
{
    addText("abc");
    selectOnly(nullptr);
    CReplaceTextDialog dialog;
    run(dialog, [&](CReplaceTextDialog &d) {
        retype(&d, IDC_REPLACE_FIND, "zz");
        retype(&d, IDC_REPLACE_PLAIN, "");
        click(&d, IDC_TEXT_FIT);
        EXPECT_FALSE(okEnabled(&d));
        // OK as Enter presses it, whatever the button shows.
        AfxScriptAnswer("dialog", "ok");
        d.OnOK();
        process();
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(messagesSaying("too long"), 0);
    EXPECT_EQ(messagesSaying("was not found"), 1);
}

// A replacement keeps the text's size, or scales it by the dialog's
// percentage, whether the text is selected (the replacement goes through
// the selection) or not (it goes through the picture): the selected road
// once took the size the dialog worked out for a percentage and shrank a
// 12-point text to a point.
TEST_F(ReplaceText, TheTextKeepsItsSizeOrTakesTheScaleWhetherSelectedOrNot)
{
    const struct {
        const char *what;
        const char *text, *replacement;
        bool selected;
        const char *scale;  // null: left as it opens
        int32_t size;
    } cases[] = {
        // Without a selection the dialog's size is the first text's (the
        // first case's, left at 12 points).
        {"not selected, find retyped", "Bravo", "Sigma", false, nullptr, 12},
        {"not selected, twice the size", "Gamma", "Theta", false, "200", 24},
        {"selected, find retyped", "Alpha", "Omega", true, nullptr, 12},
        {"selected, twice the size", "Delta", "Kappa", true, "200", 24},
    };
    auto sizeOf = [](LENS *lens) {
        POLY_GC *shape = regionTextShape(lens->viewRegion());
        const char *text = nullptr;
        const TY_FONT *font = nullptr;
        int32_t angle = 0, alignment = 0, letter = 0, line = 0;
        Boolean vertical = FALSE;
        if (shape != nullptr)
            shape->viewTextParams(&text, &font, &angle, &alignment, &letter, &line, &vertical);
        return font != nullptr ? font->size : -1;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LENS *lens = addText(c.text);
        ASSERT_EQ(sizeOf(lens), 12);
        selectOnly(c.selected ? lens : nullptr);
        CReplaceTextDialog dialog;
        run(dialog, [&](CReplaceTextDialog &d) {
            retype(&d, IDC_REPLACE_FIND, c.text);
            if (c.scale != nullptr) {
                clickToggle(&d);
                retype(&d, IDC_TEXT_SCALE, c.scale);
                clickToggle(&d);
            }
            retype(&d, IDC_REPLACE_PLAIN, c.replacement);
            click(&d, IDOK);
        });
        EXPECT_EQ(textOf(lens), c.replacement);
        EXPECT_EQ(sizeOf(lens), c.size);
        AfxScriptReset();
    }
}

TEST_F(ReplaceText, TheToggleCarriesTheTextAndTheCollapseTakesAddedHeightAlong)
{
    addText("Plain");
    CReplaceTextDialog dialog;
    run(dialog, [](CReplaceTextDialog &d) {
        ASSERT_FALSE(d.IsExpanded());
        const int collapsed = clientHeight(&d);
        const int collapse = d.GetCollapseHeight();
        EXPECT_GT(collapse, 0);
        EXPECT_TRUE(itemOf(&d, IDC_TEXT_FIELD)->isHidden());
        EXPECT_FALSE(itemOf(&d, IDC_REPLACE_PLAIN)->isHidden());
        retype(&d, IDC_REPLACE_PLAIN, "typed plainly");
        clickToggle(&d);
        ASSERT_TRUE(d.IsExpanded());
        EXPECT_EQ(clientHeight(&d), collapsed + collapse);
        EXPECT_EQ(d.GetDlgItemText(IDC_TEXT_FIELD), "typed plainly");
        EXPECT_FALSE(itemOf(&d, IDC_TEXT_FIELD)->isHidden());
        EXPECT_TRUE(itemOf(&d, IDC_REPLACE_PLAIN)->isHidden());
        // Taller by the user's drag while expanded: collapsing takes that too.
        widgetOf(&d)->resize(widgetOf(&d)->width(), widgetOf(&d)->height() + 40);
        process();
        EXPECT_EQ(d.GetCollapseHeight(), collapse + 40);
        retype(&d, IDC_TEXT_FIELD, "formatted");
        clickToggle(&d);
        ASSERT_FALSE(d.IsExpanded());
        EXPECT_EQ(clientHeight(&d), collapsed);
        EXPECT_EQ(d.GetDlgItemText(IDC_REPLACE_PLAIN), "formatted");
        // The plain edit takes at most 65536 characters.
        const std::string longer(65540, 'x');
        d.SetDlgItemText(IDC_REPLACE_PLAIN, longer.c_str());
        QTest::keyClick(itemOf(&d, IDC_REPLACE_PLAIN), Qt::Key_End);
        QTest::keyClicks(itemOf(&d, IDC_REPLACE_PLAIN), "yz");
        EXPECT_LE(d.GetDlgItemText(IDC_REPLACE_PLAIN).size(), 65536u);
        click(&d, IDCANCEL);
    });
    // Cancel leaves the next dialog collapsed as this one opened.
    CReplaceTextDialog next;
    bool expanded = true;
    run(next, [&](CReplaceTextDialog &d) {
        expanded = d.IsExpanded() != FALSE;
        clickToggle(&d);
        click(&d, IDCANCEL);
    });
    EXPECT_FALSE(expanded);
}

} // namespace
} // namespace panels_test
