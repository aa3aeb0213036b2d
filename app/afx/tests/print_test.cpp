// The stand-in's printing and preview: the print dialog is shown unless
// the print is direct or a preview, the pages go to the printer's PDF, the
// chosen printer becomes the application's; the preview shows the page
// and prints from its bar.  Also the file dialog's scripted type row and
// the device context's logical window.
#include "app/afx/afx_dc.h"
#include "app/afx/afx_print.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The pages of a PDF written by the stand-in.
int printedPageCount(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
        pages += text.compare(at, 12, "/Type /Pages") == 0 ? 0 : 1;
    return pages;
}

// Records the hooks' calls; prepares as the class library does or says no.
struct RECORDING_PRINT : AFX_PRINTING {
    BOOL refuse = FALSE;
    int prepared = 0, printed = 0;
    BOOL sawPreview = FALSE, sawDirect = FALSE;
    CRect drawn{0, 0, 0, 0};
    BOOL OnPreparePrinting(CPrintInfo *pInfo) override
    {
        ++prepared;
        sawPreview = pInfo->m_bPreview;
        sawDirect = pInfo->m_bDirect;
        return refuse ? FALSE : AfxDoPreparePrinting(pInfo);
    }
    void OnPrint(CDC *pDC, CPrintInfo *pInfo) override
    {
        ++printed;
        drawn = pInfo->m_rectDraw;
        pDC->FillSolidRect(CRect{0, 0, drawn.Width() / 2, drawn.Height()}, RGB(0, 0, 255));
    }
};

// Makes the print direct after its own dialog, as a view with its own
// print dialog does.
struct DIRECT_PRINT : RECORDING_PRINT {
    BOOL OnPreparePrinting(CPrintInfo *pInfo) override
    {
        pInfo->m_bDirect = TRUE;
        return RECORDING_PRINT::OnPreparePrinting(pInfo);
    }
};

class StandInPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxScriptEnable(true);
        AfxScriptReset();
        folder = ::testing::TempDir() + "lw-print-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (CPreviewView *preview = AfxGetPreviewView(); preview != nullptr)
            preview->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AfxScriptReset();
        std::filesystem::remove_all(folder);
    }
    size_t printAsked() const
    {
        size_t n = 0;
        for (const std::string &line : AfxScriptAsked())
            n += line.rfind("print ", 0) == 0 ? 1 : 0;
        return n;
    }
    std::string folder;
};

TEST_F(StandInPrinting, APrintAsksForItsPrinterUnlessDirect)
{
    const std::string pdf = folder + "asked.pdf";
    AfxScriptAnswer("print", pdf.c_str());
    RECORDING_PRINT asking;
    ASSERT_TRUE(AfxFilePrint(&asking));
    EXPECT_EQ(printAsked(), 1u);
    EXPECT_EQ(asking.printed, 1);
    EXPECT_EQ(asking.drawn, (CRect{0, 0, 1240, 1754})); // A4 at the default 150 dots an inch
    EXPECT_EQ(printedPageCount(pdf), 1);
    // The printer chosen is the application's from now on: a direct print
    // goes there without asking.
    EXPECT_EQ(AfxGetPrinter().path, pdf);
    std::filesystem::remove(pdf);
    DIRECT_PRINT direct;
    ASSERT_TRUE(AfxFilePrint(&direct));
    EXPECT_EQ(printAsked(), 1u);
    EXPECT_EQ(printedPageCount(pdf), 1);

    AfxScriptAnswer("print", "cancel");
    RECORDING_PRINT cancelled;
    EXPECT_FALSE(AfxFilePrint(&cancelled));
    EXPECT_EQ(cancelled.printed, 0);
    RECORDING_PRINT refusing;
    refusing.refuse = TRUE;
    EXPECT_FALSE(AfxFilePrint(&refusing));
    EXPECT_EQ(refusing.printed, 0);
}

TEST_F(StandInPrinting, APreviewShowsThePageAndItsPrintButtonAsksForThePrinter)
{
    auto printing = std::make_unique<RECORDING_PRINT>();
    RECORDING_PRINT *hooks = printing.get();
    auto *state = new CPrintPreviewState;
    ASSERT_TRUE(AfxDoPrintPreview(AFX_IDR_PREVIEW_TOOLBAR, std::move(printing), RUNTIME_CLASS(CPreviewView), state));
    EXPECT_TRUE(hooks->sawPreview);
    EXPECT_EQ(printAsked(), 0u);
    CPreviewView *preview = AfxGetPreviewView();
    ASSERT_NE(preview, nullptr);
    QWidget *window = preview->Peer()->widget;
    QApplication::processEvents();
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const CRect page = preview->PageRect();
    // The page's left half blue, its right half white, grey around it.
    EXPECT_EQ(shown.pixel(page.left + 3, (page.top + page.bottom) / 2) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(shown.pixel(page.right - 3, (page.top + page.bottom) / 2) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(page.left - 3, (page.top + page.bottom) / 2) & 0xFFFFFFu, 0x808080u);

    const std::string pdf = folder + "from-preview.pdf";
    AfxScriptAnswer("print", pdf.c_str());
    QTest::mouseClick(preview->GetDlgItem(int(AFX_ID_PREVIEW_PRINT))->Peer()->widget, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
    EXPECT_EQ(printAsked(), 1u);
    EXPECT_EQ(printedPageCount(pdf), 1);
}

TEST_F(StandInPrinting, APreviewTheHooksRefuseOpensNothing)
{
    auto printing = std::make_unique<RECORDING_PRINT>();
    printing->refuse = TRUE;
    auto state = std::make_unique<CPrintPreviewState>();
    EXPECT_FALSE(
        AfxDoPrintPreview(AFX_IDR_PREVIEW_TOOLBAR, std::move(printing), RUNTIME_CLASS(CPreviewView), state.get()));
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
}

TEST_F(StandInPrinting, TheFileDialogTakesTheScriptedTypeRow)
{
    const struct {
        const char *row;
        DWORD chosen;
    } cases[] = {{nullptr, 2}, {"3", 3}, {"0", 2}};
    for (const auto &c : cases) {
        AfxScriptReset();
        AfxScriptAnswer("file", "/out/picture.jpg");
        if (c.row != nullptr)
            AfxScriptAnswer("filetype", c.row);
        CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY, "A|*.a|B|*.b|C|*.c||");
        dialog.m_ofn.nFilterIndex = 2;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFilterIndex(), c.chosen) << (c.row != nullptr ? c.row : "none");
    }
}

TEST(StandInDC, KeepsTheLogicalWindowWithoutScalingTheDrawing)
{
    CDIBSection target(4, 4);
    CDC dc(target);
    EXPECT_EQ(dc.GetWindowExt(), (CSize{1, 1}));
    EXPECT_EQ(dc.SetWindowExt(3000, 3000), (CSize{1, 1}));
    EXPECT_EQ(dc.SetWindowOrg(5, 6), (CPoint{0, 0}));
    EXPECT_EQ(dc.GetWindowExt(), (CSize{3000, 3000}));
    EXPECT_EQ(dc.GetWindowOrg(), (CPoint{5, 6}));
    dc.FillSolidRect(CRect{0, 0, 1, 1}, RGB(255, 0, 0));
    EXPECT_EQ(target.Bits()[0] & 0xFFFFFFu, 0xFF0000u);
}

} // namespace
