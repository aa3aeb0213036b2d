/*
 * Builds and takes down what the stroke panel tests run against, and works the panels' controls
 * for them. SetUp installs the recorder that notes render requests; prepare gives an operation its
 * brush, opacity and spacing; makeCurrentPicture makes a picture and a BRED over it and puts that
 * in the session, with a selected lens if asked. TearDown undoes this from the outside in, because
 * the session, the BRED and the picture refer to one another by plain pointers.
 */
#include "app/panels/tests/stroke_panel_fixture.h"

#include "app/panels/options/brush_dialogs.h"

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/brush.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <QTabBar>

namespace panels_test {

void STROKE_RENDERS::UpdateObject(BRED_OP *pOp, void *pContext)
{
    // The opacity is read now and kept as a number, so a later change to the operation leaves the
    // recorded call as it was.
    calls.push_back({pOp, pContext, strokeOpacity(pOp)});
}

void StrokePanelFixture::SetUp()
{
    BrushFixture::SetUp();
    PANEL_RERENDER::install(&renders);
}

void StrokePanelFixture::TearDown()
{
    // The recorder is a member of the fixture, so its pointer is withdrawn before the fixture
    // goes.
    PANEL_RERENDER::install(nullptr);
    if (picture != nullptr) {
        // The session lets go of the BRED before it is destroyed, and the BRED goes before the
        // picture it was made over.
        session->setCurrentBred(nullptr);
        bred.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
    resetErrorState();
    BrushFixture::TearDown();
}

void StrokePanelFixture::prepare(GRAPHIST_GI_OP *op, float opacity, int32_t spacing)
{
    op->setRecorded(TRUE);
    op->setBrush(4, 0, 2);
    op->setOpacity(opacity);
    // The percentage is stored as a fraction: 25 becomes 0.25. An operation without a brush skips
    // this.
    if (BRUSH *brush = BrushOf(op); brush != nullptr)
        brush->setEdgeFactor(float(spacing) * 0.01f);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
}

PICTURE *StrokePanelFixture::makeCurrentPicture(bool selectLens)
{
    // The test program's folder lives as long as it: each picture a file
    // of its own.
    static int made = 0;
    const std::string path = std::string(SESSION::viewLibraryFolder()) + "strokes" + std::to_string(made++) + ".tsy";
    TY_PATH at(path.c_str());
    picture = std::make_unique<PICTURE>(&at);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    picture->create(400, 300, OTYPE_RGBA, 72.0f, &white);
    // EXPECT is used because ASSERT needs a function that returns void, and this one returns the
    // picture.
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    bred = std::make_unique<BRED>(picture.get());
    session->setCurrentBred(bred.get());
    if (selectLens) {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(10, 10), LONG_POINT(60, 60), RECTANGLE::newArgs()), REGION::newArgs());
        picture->addLens(region, &lens);
        selectOnly(lens);
    }
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    return picture.get();
}

void StrokePanelFixture::selectOnly(LENS *selected)
{
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    selection->removeAll(FALSE);
    selection->addLens(selected, FALSE);
    ASSERT_EQ(selection->viewMode(), 2);
}

float strokeOpacity(BRED_OP *op)
{
    float value = -1.0f;
    if (GRAPHIST_GI_OP *painting = PaintingOf(op); painting != nullptr)
        painting->viewOpacity(&value);
    return value;
}

float strokeSpacing(BRED_OP *op)
{
    float value = -1.0f;
    if (BRUSH *brush = BrushOf(op); brush != nullptr)
        brush->viewEdgeFactor(&value);
    return value;
}

bool StrokePanelFixture::enabled(const CWnd *panel, UINT id)
{
    CWnd *item = panel->GetDlgItem(int(id));
    // A control that does not exist counts as disabled.
    return item != nullptr && item->IsWindowEnabled();
}

bool StrokePanelFixture::checked(const CWnd *panel, UINT id) { return panel->IsDlgButtonChecked(int(id)) != 0; }

std::string StrokePanelFixture::text(const CWnd *panel, UINT id) { return panel->GetDlgItemText(int(id)); }

void StrokePanelFixture::press(const CWnd *panel, UINT id) { click(panel, id); }

} // namespace panels_test

namespace panels_test {

void takeBrushThrough(const CWnd *panel, UINT button, int sizeIndex)
{
    // The steps are registered before the click at the end, which opens the dialog they act on.
    whenShown<CBrushChangeDialog>([sizeIndex](CBrushChangeDialog &dialog) {
        CBitmapPickerButton &picker = dialog.Picker();
        mouse(&picker, QEvent::MouseButtonPress, CPoint{8, 8});
        process();
        CBitmapGridPopup &popup = picker.Popup();
        ASSERT_TRUE(popup.IsWindow());
        const CRect cell = popup.CellRect(sizeIndex);
        const CPoint centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        mouse(&popup, QEvent::MouseMove, centre);
        // The button went down on the picker and comes up over the popup's cell, so one drag makes
        // the choice.
        mouse(&popup, QEvent::MouseButtonRelease, centre);
        process();
        dialog.OnOK();
    });
    click(panel, button);
}

void selectPage(const CWnd *panel, int page)
{
    auto *tabs = qobject_cast<QTabBar *>(itemOf(panel, 239));
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    process();
}

} // namespace panels_test
