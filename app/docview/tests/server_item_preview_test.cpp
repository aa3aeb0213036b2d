// What a picture document answers a container that embeds it, and the
// print-preview window of a picture view.
#include "app/docview/tests/view_fixture.h"

#include "app/afx/afx_dc.h"
#include "app/docview/tessaly_preview.h"
#include "app/docview/tessaly_srvr_item.h"
#include "app/docview/ty_scroll_view.h"
#include "app/afx/qt/peer.h"

#include <QImage>


namespace {

// The item tests open a picture, build a server item over its document and call the item's
// overrides directly, with no container in between. The preview tests pass AfxDoPrintPreview a
// page object and a view class, then ask AfxGetPreviewView whether a window came up. Both preview
// tests rely on that one lookup, so the successful one destroys its window and flushes the
// deferred deletion before it ends.
class ServerItem : public ViewFixture {};

TEST_F(ServerItem, AnswersTheSameSquareExtentWhateverThePictureSize)
{
    for (const CSize size : {CSize{40, 30}, CSize{300, 20}, CSize{7, 90}}) {
        CTessalyView *view = openPicture(size.cx, size.cy);
        ASSERT_NE(view, nullptr);
        CTessalySrvrItem item(static_cast<CTessalyDoc *>(view->GetDocument()));
        // Starts at neither zero nor the expected value, so the check below passes only if the
        // call fills it in.
        CSize extent{1, 1};
        EXPECT_TRUE(item.OnGetExtent(DVASPECT_CONTENT, extent)) << size.cx;
        EXPECT_EQ(extent, (CSize{3000, 3000})) << size.cx;
        // Other aspects have no extent of ours.
        CSize icon{5, 5};
        EXPECT_FALSE(item.OnGetExtent(DVASPECT_ICON, icon));
        EXPECT_EQ(icon, (CSize{5, 5}));
    }
}

TEST_F(ServerItem, StoresNoBytesAndDrawsOnlyTheMapping)
{
    CTessalyView *view = openPicture(64, 48);
    ASSERT_NE(view, nullptr);
    CTessalySrvrItem item(static_cast<CTessalyDoc *>(view->GetDocument()));
    EXPECT_TRUE(item.m_bAutoDelete);
    for (BOOL embedded : {TRUE, FALSE}) {
        item.SetEmbedded(embedded);
        CArchive archive(CArchive::store);
        item.Serialize(archive);
        EXPECT_TRUE(archive.Bytes().empty()) << embedded;
    }
    CDIBSection target(20, 20);
    CDC dc(target);
    // The fill has to come before OnDraw changes the mapping, while the rectangle still means 20 x
    // 20 device pixels.
    dc.FillSolidRect(CRect{0, 0, 20, 20}, RGB(1, 2, 3));
    CSize size{20, 20};
    EXPECT_TRUE(item.OnDraw(&dc, size));
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetWindowOrg(), (CPoint{0, 0}));
    EXPECT_EQ(dc.GetWindowExt(), (CSize{3000, 3000}));
    // RGB(1, 2, 3) keeps red in its low byte but a 32-bit DIB pixel keeps blue there, so the fill
    // reads back as 0x010203. The mask drops the unused top byte.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(target.Bits()[i] & 0xFFFFFFu, 0x010203u) << i;
}

// A page with a black square in its middle.
struct SQUARE_PAGE : AFX_PRINTING {
    BOOL OnPreparePrinting(CPrintInfo *pInfo) override { return AfxDoPreparePrinting(pInfo); }
    void OnPrint(CDC *pDC, CPrintInfo *pInfo) override
    {
        const CRect &page = pInfo->m_rectDraw;
        const int side = page.Width() / 2;
        // A page 200 wide and 300 high gets a square of side 100 at left 50, top 100.
        const int left = (page.Width() - side) / 2, top = (page.Height() - side) / 2;
        pDC->FillSolidRect(CRect{left, top, left + side, top + side}, RGB(0, 0, 0));
    }
};

TEST_F(ServerItem, ThePreviewRepaintsThePageAtEachSize)
{
    auto *state = new CPrintPreviewState;
    ASSERT_TRUE(AfxDoPrintPreview(AFX_IDR_PREVIEW_TOOLBAR, std::make_unique<SQUARE_PAGE>(),
                                  RUNTIME_CLASS(CTessalyPreview), state));
    CPreviewView *preview = AfxGetPreviewView();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsKindOf(RUNTIME_CLASS(CTessalyPreview)));
    for (const CSize size : {CSize{400, 500}, CSize{700, 360}}) {
        QWidget *widget = preview->Peer()->widget;
        widget->resize(size.cx, size.cy);
        QApplication::processEvents();
        // Read only after the events have run, so that the rectangle and the grab below belong to
        // the same window size.
        const CRect page = preview->PageRect();
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint middle((page.left + page.right) / 2, (page.top + page.bottom) / 2);
        EXPECT_EQ(shown.pixel(middle) & 0xFFFFFFu, 0x000000u) << size.cx;
        EXPECT_EQ(shown.pixel(page.left + 2, page.top + 2) & 0xFFFFFFu, 0xFFFFFFu) << size.cx;
        EXPECT_EQ(shown.pixel(page.left - 2, middle.y()) & 0xFFFFFFu, 0x808080u) << size.cx;
    }
    preview->DestroyWindow();
    // Qt leaves deleteLater objects to an event loop, and none is running here, so the deletion is
    // forced before the lookup is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
}

TEST_F(ServerItem, APreviewOfAClassThatIsNoPreviewFails)
{
    // A failed start leaves the state with the caller, hence the unique_ptr here.
    auto state = std::make_unique<CPrintPreviewState>();
    EXPECT_FALSE(AfxDoPrintPreview(AFX_IDR_PREVIEW_TOOLBAR, std::make_unique<SQUARE_PAGE>(), RUNTIME_CLASS(CWnd),
                                   state.get()));
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
}

} // namespace

