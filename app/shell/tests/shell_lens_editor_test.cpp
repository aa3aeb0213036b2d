// The lens editor in the running engine: its idle step runs before the
// picture's render slices, and the session's change codes reach it.
#include "app/lens_editor/lens_editor.h"
#include "app/shell/shell_lens_editor_link.h"
#include "app/shell/tests/shell_fixture.h"
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "foundation/sm_file.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/op_bases/int_object.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A palette that keeps its items by object and logs the calls that
// matter here.
class LISTING_PALETTE : public OP_LIST_PALETTE {
public:
    void Reset() override
    {
        for (auto &entry : items)
            if (INT_OBJECT::isLive(entry.first))
                entry.first->setListItem(nullptr);
        items.clear();
        log.push_back("reset");
    }
    void SyncItemStates() override {}
    void EnableControls(bool) override {}
    bool HasItems() override { return !items.empty(); }
    bool HasItem(INT_OBJECT *object) override { return items.count(object) != 0; }
    void AddItem(INT_OBJECT *object, INT_OBJECT *, const char *label, bool) override
    {
        items[object] = label;
        object->setListItem(object);
        log.push_back(std::string("add ") + label);
    }
    void InsertItem(INT_OBJECT *object, INT_OBJECT *, const char *label, int32_t, bool, bool) override
    {
        AddItem(object, nullptr, label, false);
    }
    void RemoveItem(INT_OBJECT *object) override { items.erase(object); }
    void SetItemText(INT_OBJECT *object, const char *label) override { items[object] = label; }
    void SetItemChecked(INT_OBJECT *, bool) override {}
    bool IsItemOpen(INT_OBJECT *) override { return false; }
    void SetItemCurrent(INT_OBJECT *, bool) override {}
    void SetCurrentLayerItem(INT_OBJECT *) override {}
    void UpdateControls(INT_OBJECT *) override {}
    void UpdateExportMark(INT_OBJECT *) override {}
    int GetMaskOutState() override { return 0; }
    void SetMaskOutState(int) override {}
    void EndLabelEdit() override {}
    CMenu *GetLayerMenu() override { return nullptr; }

    std::map<INT_OBJECT *, std::string> items;
    std::vector<std::string> log;
};

// Rendering that counts its slices and always has work.
class SLICE_COUNTER : public IDLE_RENDERING {
public:
    bool hasCurrentPicture() override { return true; }
    bool currentHasPendingPieces() override { return true; }
    int renderCurrentSlice() override
    {
        ++slices;
        return 1;
    }
    bool hasCurrentEditor() override { return false; }
    int32_t pendingPictureCount() override { return 0; }
    int renderPendingSlice(int32_t) override { return 0; }
    int slices = 0;
};

class ShellLensEditor : public ShellFixture {
protected:
    void TearDown() override
    {
        if (app != nullptr && app->LensEditorLink() != nullptr)
            app->LensEditorLink()->SetOpListPalette(nullptr);
        ShellFixture::TearDown();
    }
};

TEST_F(ShellLensEditor, TheScanRunsBeforeRenderingAndHearsTheSessionsCodes)
{
    ASSERT_EQ(LensEditor()->GetShell(), app->LensEditorLink());
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    LISTING_PALETTE palette;
    app->LensEditorLink()->SetOpListPalette(&palette);
    SLICE_COUNTER rendering;
    app->m_pIdleRendering = &rendering;
    ASSERT_TRUE(app->LensEditorLink()->isActiveFrameVisible());

    // A code from the session starts the scan over from an empty tree.
    SESSION::current()->broadcastChange(CHANGE_FLATTENED);
    EXPECT_EQ(palette.log, std::vector<std::string>{"reset"});
    int32_t count = 0;
    while (LensEditor()->IsScanActive() && count < 50)
        EXPECT_EQ(app->OnIdle(count++), 1);
    // Not a slice while the scan worked; the step that rests lets the
    // render slice run in the same call.
    EXPECT_EQ(rendering.slices, 1);
    EXPECT_EQ(palette.items.size(), 1u);
    EXPECT_NE(std::find(palette.log.begin(), palette.log.end(), "add Background"), palette.log.end());
    EXPECT_EQ(app->OnIdle(count++), 1);
    EXPECT_EQ(rendering.slices, 2);
    app->m_pIdleRendering = nullptr;
}

// An undo starts the Operation List palette over: what it listed may be
// gone.
TEST_F(ShellLensEditor, UndoResetsTheOperationListPalette)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    LISTING_PALETTE palette;
    app->LensEditorLink()->SetOpListPalette(&palette);
    auto *doc = dynamic_cast<CTessalyDoc *>(frame()->ActiveDocument());
    ASSERT_NE(doc, nullptr);
    messages.answers = {0};  // Delete All
    frame()->SendMessage(WM_COMMAND, 32925);
    SM_FILE *store = doc->viewPicture()->viewStore();
    ASSERT_NE(store, nullptr);
    if (!store->canUndo())
        GTEST_SKIP() << "deleting nothing left no step to undo";
    palette.log.clear();
    QTest::keyClick(frame()->MDIGetActive()->GetActiveView()->Peer()->client(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(store->canUndo());
    EXPECT_NE(std::find(palette.log.begin(), palette.log.end(), "reset"), palette.log.end());
}

// Show Object reaches the active picture window: without one there is
// nothing to show in; with one, a box outside the picture is refused by
// the view itself (message 4112).
TEST_F(ShellLensEditor, ShowingABoxReachesTheActiveView)
{
    SHELL_LENS_EDITOR_LINK *link = app->LensEditorLink();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->showInActiveView(BBOX(0, 0, 10, 10)));
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    messages.shown.clear();
    EXPECT_TRUE(link->showInActiveView(BBOX(0, 0, 10, 10)));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(link->showInActiveView(BBOX(90000, 90000, 90010, 90010)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Magnet\n", 0), 0u) << messages.shown[0].text;
}

// Show Object on a zoomed picture: the lens's box is scaled by the zoom
// before the view centres on it.
TEST_F(ShellLensEditor, ShowObjectScrollsTheZoomedViewToTheLens)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    PICTURE *picture = view->GetPicture();
    ASSERT_NE(picture, nullptr);
    BBOX whole;
    picture->viewBBox(&whole);
    // A small lens near the far corner.
    const BBOX box(whole.bottom - 20, whole.right - 20, whole.right - 10, whole.bottom - 10);
    LENS *lens = nullptr;
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                              RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &lens);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX lensBox;
    lens->viewRegionBBox(lensBox);
    view->SetZoom(4);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    view->ScrollToCentre(0, 0);

    LensEditor()->ShowObject(lens);
    const CPoint shown = view->GetDeviceScrollPosition();
    view->ScrollToBox(lensBox.top * 4, lensBox.left * 4, lensBox.right * 4, lensBox.bottom * 4);
    EXPECT_EQ(shown, view->GetDeviceScrollPosition());
    view->ScrollToBox(lensBox.top, lensBox.left, lensBox.right, lensBox.bottom);
    EXPECT_NE(shown, view->GetDeviceScrollPosition()) << "the box was not scaled";
}

TEST_F(ShellLensEditor, TheLinkIsTakenBackWhenTheEngineEnds)
{
    ASSERT_EQ(LensEditor()->GetShell(), app->LensEditorLink());
    app.reset();
    EXPECT_EQ(LensEditor()->GetShell(), nullptr);
}

} // namespace
