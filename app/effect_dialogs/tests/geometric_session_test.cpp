// The transform dialogs over a real session and picture: the ranges the
// picture's size gives, the centre in picture pixels, and the handle that
// marks it on the picture while a dialog is open.
#include "app/docview/tests/doc_fixture.h"
#include "app/afx/afx_script.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/geometric_dialogs.h"
#include "app/panels/tests/modal_steps.h"
#include "effects/library_start_up.h"
#include "effects/special_transform.h"
#include "geometry/cross_hair.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

#include <QTest>

#include <functional>

namespace {

using panels_test::click;
using panels_test::itemOf;
using panels_test::process;
using panels_test::retype;
using panels_test::whenShown;
using panels_test::widgetOf;

struct STARTED_LIBRARY {
    STARTED_LIBRARY() { startUp.install(); }
    LIBRARY_START_UP startUp;
};

class GeometricSession : public DocFixture {
protected:
    STARTED_LIBRARY library;
    PICTURE *openPicture(int width, int height)
    {
        const std::string path = writeImage("geometric.bmp", width, height, "BMP");
        CDocument *doc = templateOf(159)->OpenDocumentFile(path.c_str(), TRUE);
        EXPECT_NE(doc, nullptr);
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        return picture;
    }
    CView *pictureView()
    {
        CView *found = nullptr;
        for (CMDIChildWnd *child : frame->MDIChildren())
            found = child->GetActiveView();
        return found;
    }
    size_t rangeMessages() const
    {
        size_t count = 0;
        for (const std::string &line : AfxScriptAsked())
            count += line.rfind("message 4023", 0) == 0 ? 1 : 0;
        return count;
    }
    panels_test::MODAL_WATCHDOG watchdog;
};

// A picture 640 wide shifts by -641 to 641: those are taken, one more is
// refused at OK.
TEST_F(GeometricSession, ShiftRangesComeFromThePictureSize)
{
    PICTURE *picture = openPicture(640, 20);
    ASSERT_NE(picture, nullptr);
    struct CASE {
        const char *typed;
        bool refused;
        int32_t shift;
    } cases[] = {{"-641", false, -641}, {"641", false, 641}, {"642", true, 641}, {"-700", true, -641}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.typed);
        SHIFT_EFFECT_OP op;
        const size_t before = rangeMessages();
        CShiftDialog dialog(&op, pictureView(), FALSE, nullptr);
        whenShown<CShiftDialog>([&](CShiftDialog &d) {
            EXPECT_FLOAT_EQ(d.GetRangeX(), 641.0f);
            retype(&d, IDC_SHIFT_X, c.typed);
            // The range message is a modal dialog of its own.
            if (c.refused)
                AfxScriptAnswer("dialog", "ok");
            QTest::keyClick(itemOf(&d, IDC_SHIFT_X), Qt::Key_Return);
            process();
            EXPECT_EQ(rangeMessages(), before + (c.refused ? 1 : 0));
            if (c.refused) {
                EXPECT_EQ(d.GetDlgItemText(IDC_SHIFT_X), c.shift > 0 ? "641.00" : "-641.00");
                click(&d, IDCANCEL);
            }
        });
        EXPECT_EQ(dialog.DoModal(), c.refused ? IDCANCEL : IDOK);
        if (!c.refused) {
            GEOM_INTERP *interp = nullptr;
            int32_t x = 0, y = 0;
            op.viewShift(&interp, &x, &y);
            EXPECT_EQ(x, c.shift);
        }
    }
}

// The centre shows in picture pixels and is stored relative to the
// picture's box; the handle sits on it while the dialog is open and
// leaves the picture however the dialog closes.
TEST_F(GeometricSession, TheCenterHandleMarksTheCenterUntilTheDialogCloses)
{
    PICTURE *picture = openPicture(40, 20);
    ASSERT_NE(picture, nullptr);
    RBAND_REND_LAYER *layer = picture->viewRbandLayer();
    ASSERT_NE(layer, nullptr);
    FLIP_EFFECT_OP flipOp;
    ROTATE_EFFECT_OP rotateOp;
    SCALE_EFFECT_OP scaleOp;
    struct CASE {
        BRED_OP *op;
        AFFINE_EFFECT *effect;
        UINT close;
    } cases[] = {{&flipOp, flipOp.viewOwnEffect(), IDOK},     {&rotateOp, rotateOp.viewOwnEffect(), IDCANCEL},
                 {&scaleOp, scaleOp.viewOwnEffect(), IDOK},   {&flipOp, flipOp.viewOwnEffect(), IDCANCEL}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.op->viewName());
        c.effect->setNormalisedCentre(0.0f, 0.0f);
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(c.op, pictureView(), FALSE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CTransformEffectDialog>([&](CTransformEffectDialog &d) {
            // The middle of a 40 x 20 picture.
            EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_CENTER_X), "20.00");
            EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_CENTER_Y), "10.00");
            ASSERT_NE(d.GetHandle(), nullptr);
            EXPECT_TRUE(layer->isInOrdinal(d.GetHandle(), 1));
            retype(&d, IDC_TRANSFORM_CENTER_X, "30");
            EXPECT_FLOAT_EQ(c.effect->viewNormalisedCentre().x, 0.25f);
            BBOX box;
            d.GetHandle()->viewBBox(box);
            EXPECT_EQ((box.left + box.right) / 2, 30);
            click(&d, c.close);
        });
        dialog->DoModal();
        const std::vector<GEOM_COMP *> *shapes = layer->viewShapeList(1);
        EXPECT_TRUE(shapes == nullptr || shapes->empty());
    }
}

// With a lens selected the centre is the lens's: the dialog shows the
// middle of the lens, and a centre typed in is kept relative to the lens's
// box, the box the effect is worked in.
TEST_F(GeometricSession, WithALensSelectedTheCenterIsTheLenss)
{
    PICTURE *picture = openPicture(200, 100);
    ASSERT_NE(picture, nullptr);
    LENS *lens = nullptr;
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(20, 10), LONG_POINT(99, 49), RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_TRUE(lens != nullptr && selection != nullptr);
    selection->removeAll(FALSE);
    selection->addLens(lens, FALSE);
    FLIP_EFFECT_OP flipOp;
    ROTATE_EFFECT_OP rotateOp;
    SCALE_EFFECT_OP scaleOp;
    const struct {
        BRED_OP *op;
        AFFINE_EFFECT *effect;
    } cases[] = {{&flipOp, flipOp.viewOwnEffect()}, {&rotateOp, rotateOp.viewOwnEffect()},
                 {&scaleOp, scaleOp.viewOwnEffect()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op->viewName());
        c.effect->setNormalisedCentre(0.0f, 0.0f);
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(c.op, pictureView(), FALSE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CTransformEffectDialog>([&](CTransformEffectDialog &d) {
            // The lens covers the pixels 20 to 99 and 10 to 49.
            EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_CENTER_X), "60.00");
            EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_CENTER_Y), "30.00");
            retype(&d, IDC_TRANSFORM_CENTER_X, "80");
            EXPECT_FLOAT_EQ(c.effect->viewNormalisedCentre().x, 0.25f);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
}

} // namespace
