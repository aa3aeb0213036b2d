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
#include <vector>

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
    size_t printAsked() const { return asked("print ").size(); }
    // The lines the hook logged that start with `kind`.
    static std::vector<std::string> asked(const std::string &kind)
    {
        std::vector<std::string> lines;
        for (const std::string &line : AfxScriptAsked())
            if (line.rfind(kind, 0) == 0)
                lines.push_back(line);
        return lines;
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

// A job's file is opened at its start and must take every byte: a folder
// that is missing or a folder in the file's place stops the start, a
// device that takes no byte (/dev/full) stops the page.  A job that fails,
// is aborted or is dropped without a page leaves no file behind.
TEST_F(StandInPrinting, AJobFailsWhenItsFileCannotBeWrittenAndLeavesNoneBehind)
{
    enum ENDING { ENDED, ABORTED, DROPPED };
    const struct {
        std::string path;
        BOOL started;
        BOOL pageEnded;
        ENDING ending;
        BOOL ended;
    } cases[] = {
        {folder + "whole.pdf", TRUE, TRUE, ENDED, TRUE},
        {folder + "aborted.pdf", TRUE, TRUE, ABORTED, FALSE},
        {folder + "dropped.pdf", TRUE, FALSE, DROPPED, FALSE},
        {folder + "missing/page.pdf", FALSE, FALSE, ENDED, FALSE},
        {folder.substr(0, folder.size() - 1), FALSE, FALSE, ENDED, FALSE},
        {"", FALSE, FALSE, ENDED, FALSE},
        {"/dev/full", TRUE, FALSE, ENDED, FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path == "/dev/full" && !std::filesystem::exists(c.path))
            continue;
        {
            CPrintJob job(c.path, 100);
            ASSERT_EQ(job.StartDoc("test"), c.started);
            if (c.started && c.ending != DROPPED) {
                CDC *dc = job.StartPage();
                ASSERT_NE(dc, nullptr);
                dc->FillSolidRect(CRect{10, 10, 400, 300}, RGB(0, 0, 255));
                EXPECT_EQ(job.EndPage(), c.pageEnded);
            } else if (!c.started) {
                EXPECT_EQ(job.StartPage(), nullptr);
            }
            if (c.ending == ABORTED) {
                job.AbortDoc();
            } else if (c.ending == ENDED) {
                EXPECT_EQ(job.EndDoc(), c.ended);
            }
            EXPECT_EQ(job.ErrorText().empty(), c.ended != FALSE || c.ending == DROPPED) << job.ErrorText();
        }
        if (c.path.rfind(folder, 0) == 0 && c.path.size() > folder.size()) {
            EXPECT_EQ(std::filesystem::is_regular_file(c.path), c.ended != FALSE);
        }
    }
    EXPECT_EQ(printedPageCount(folder + "whole.pdf"), 1);
    // The job removes only a plain file it wrote, never a device.
    EXPECT_TRUE(!std::filesystem::exists("/dev/full") || std::filesystem::is_character_file("/dev/full"));
}

// A print whose file cannot be written tells the person which file; a
// print that was cancelled or written says nothing.
TEST_F(StandInPrinting, APrintThatCannotBeWrittenSaysSoNamingTheFile)
{
    const struct {
        std::string answer;
        BOOL printed;
        bool told;
    } cases[] = {
        {folder + "written.pdf", TRUE, false},
        {"cancel", FALSE, false},
        {folder + "missing/page.pdf", FALSE, true},
        {folder.substr(0, folder.size() - 1), FALSE, true},
        {"/dev/full", FALSE, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        if (c.answer == "/dev/full" && !std::filesystem::exists(c.answer))
            continue;
        AfxScriptReset();
        AfxScriptAnswer("print", c.answer.c_str());
        RECORDING_PRINT hooks;
        EXPECT_EQ(AfxFilePrint(&hooks), c.printed);
        EXPECT_EQ(printAsked(), 1u);
        const std::vector<std::string> boxes = asked("msgbox ");
        ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(boxes[0].find("\"" + c.answer + "\":"), std::string::npos) << boxes[0];
        }
    }
    EXPECT_EQ(printedPageCount(folder + "written.pdf"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "missing"));
}

// The class library's own prompts are not in the string table; their box
// still says something.
TEST_F(StandInPrinting, TheCommandFailurePromptHasAText)
{
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
    const std::vector<std::string> boxes = asked("msgbox ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find("\"\" -> "), std::string::npos) << boxes[0];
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
