/*
 * Runs the common dialogs, message boxes, printing and a modeless dialog without a person, by
 * queueing scripted answers and reading back the log of what was asked. An answer is queued under
 * a dialog kind, the dialog's DoModal or message box call takes it, and both the result and the
 * logged line are checked. Queue and log are shared by the whole process, so the fixture empties
 * them around each of its tests. One test passes its answers through the environment to a second
 * run of this same program, and the printing tests count the pages of a real PDF file.
 */
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/peer.h"
#include "app/res/resource_ids.h"
#include "platform/message_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Switches the scripted hook on and starts each test with no answers and no log left from an
// earlier one.
class AfxHookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxScriptEnable(true);
        AfxScriptReset();
    }
    void TearDown() override { AfxScriptReset(); }
};

TEST_F(AfxHookFixture, EachCommonDialogTakesItsAnswerAndLogsWhatItAsked)
{
    // The function in ask runs one dialog and flattens its results into a string, so dialogs of
    // different types can share one table.
    struct CASE {
        const char *kind;
        const char *answer;  // null: none queued
        std::function<std::string()> ask;  // what the program got
        std::string got;
        std::string logged;
    } cases[] = {
        {"msgbox", "no",
         [] { return std::to_string(AfxMessageBox("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION)); },
         std::to_string(IDNO), "msgbox 0x23 \"lensworks\" \"Save changes?\" -> no"},
        {"msgbox", nullptr, [] { return std::to_string(AfxMessageBox("Replace it?", MB_YESNO)); },
         std::to_string(IDNO), "msgbox 0x4 \"lensworks\" \"Replace it?\" -> no"},
        {"msgbox", nullptr, [] { return std::to_string(AfxMessageBox("Done.\nAll of it.")); }, std::to_string(IDOK),
         "msgbox 0x0 \"lensworks\" \"Done.\\nAll of it.\" -> ok"},
        {"msgbox", "retry",
         [] {
             // This window is never created; the message box has to work without one.
             CWnd wnd;
             return std::to_string(wnd.MessageBox("Disk busy", "Saving", MB_RETRYCANCEL));
         },
         std::to_string(IDRETRY), "msgbox 0x5 \"Saving\" \"Disk busy\" -> retry"},
        {"file", "/pictures/a.png|/pictures/b.jpg",
         [] {
             // The logged flags are the ones passed here: 0x200 | 0x1000 = 0x1200. In the answer a
             // | separates the chosen files.
             CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                             "Pictures|*.png;*.jpg|All files|*.*||");
             std::string got = std::to_string(dlg.DoModal());
             for (const std::string &path : dlg.GetPathNames())
                 got += " " + path;
             return got;
         },
         "1 /pictures/a.png /pictures/b.jpg",
         "file open flags 0x1200 filter \"Pictures|*.png;*.jpg|All files|*.*||\" name \"\" ext \"\" -> "
         "/pictures/a.png|/pictures/b.jpg"},
        {"file", "/out/picture",
         [] {
             // The answer "/out/picture" has no extension, so the default "png" is added to the
             // path. The log keeps the answer as it was given.
             CFileDialog dlg(FALSE, "png", "untitled", OFN_OVERWRITEPROMPT, "PNG|*.png||");
             std::string got = std::to_string(dlg.DoModal());
             return got + " " + dlg.GetPathName() + " " + dlg.GetFileTitle() + " " + dlg.GetFileExt() + " " +
                    dlg.GetFolderPath();
         },
         "1 /out/picture.png picture png /out/",
         "file save flags 0x2 filter \"PNG|*.png||\" name \"untitled\" ext \"png\" -> /out/picture"},
        {"file", "cancel",
         [] {
             // After a cancel the path is empty, hence "2 " with nothing behind the space.
             CFileDialog dlg(TRUE);
             INT_PTR result = dlg.DoModal();
             return std::to_string(result) + " " + dlg.GetPathName();
         },
         "2 ", "file open flags 0x6 filter \"\" name \"\" ext \"\" -> cancel"},
        {"folder", "/pictures/2026",
         [] {
             // The folder comes back with a closing slash that the answer did not have.
             CFolderDialog dlg("Choose a folder", "/pictures");
             INT_PTR result = dlg.DoModal();
             return std::to_string(result) + " " + dlg.GetFolderPath();
         },
         "1 /pictures/2026/", "folder \"Choose a folder\" start \"/pictures\" -> /pictures/2026"},
        {"color", "#ff8000",
         [] {
             // The answer is written red first: #ff8000 is red 255, green 128, blue 0.
             CColorDialog dlg(RGB(1, 2, 3));
             INT_PTR result = dlg.DoModal();
             return std::to_string(result) + " " + std::to_string(dlg.GetColor());
         },
         "1 " + std::to_string(RGB(255, 128, 0)), "color initial #010203 -> #ff8000"},
        {"color", nullptr,
         [] {
             // With no answer queued the dialog cancels and keeps the colour it was given.
             CColorDialog dlg(RGB(9, 9, 9));
             INT_PTR result = dlg.DoModal();
             return std::to_string(result) + " " + std::to_string(dlg.GetColor());
         },
         "2 " + std::to_string(RGB(9, 9, 9)), "color initial #090909 -> cancel"},
    };
    for (const CASE &c : cases) {
        AfxScriptReset();
        // Null queues nothing and so tests the fallback: a Yes/No box then answers no, a plain OK
        // box answers ok, and a colour dialog cancels.
        if (c.answer != nullptr)
            AfxScriptAnswer(c.kind, c.answer);
        EXPECT_EQ(c.ask(), c.got) << c.logged;
        // Each dialog must ask exactly once.
        ASSERT_EQ(AfxScriptAsked().size(), 1u) << c.logged;
        EXPECT_EQ(AfxScriptAsked()[0], c.logged);
    }
}

TEST_F(AfxHookFixture, AnswersAreTakenByKindInTheOrderQueued)
{
    AfxScriptAnswer("msgbox", "yes");
    AfxScriptAnswer("color", "#000010");
    // An answer may also be a button's number: 7 is IDNO.
    AfxScriptAnswer("msgbox", "7");
    CColorDialog colour;
    // The colour answer was queued between the two for message boxes, yet is found at once,
    // because answers are matched by kind first and by order only within a kind.
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(0, 0, 16));
    EXPECT_EQ(AfxMessageBox("first", MB_YESNO), IDYES);
    EXPECT_EQ(AfxMessageBox("second", MB_YESNO), IDNO);
    std::string left;
    // Both message box answers have been used, so nothing is left to take.
    EXPECT_FALSE(AfxScriptTakeAnswer("msgbox", &left));
}

TEST_F(AfxHookFixture, TheLibrarysMessagesShowThroughTheMessageBoxUntilAnotherHostIsInstalled)
{
    CWinApp app;
    MESSAGE_HOST *host = currentMessageHost();
    ASSERT_NE(host, nullptr);
    AfxScriptAnswer("msgbox", "cancel");
    EXPECT_EQ(host->showMessageBox("Out of memory", "Engine", MB_OKCANCEL), IDCANCEL);
    // No answer is queued for this one, so it ends with ok. The whole text, its last line
    // included, is logged as a single message.
    EXPECT_EQ(host->showMessageDialog("Title\nLine\nOK"), 0);
    ASSERT_EQ(AfxScriptAsked().size(), 2u);
    EXPECT_EQ(AfxScriptAsked()[0], "msgbox 0x1 \"Engine\" \"Out of memory\" -> cancel");
    EXPECT_EQ(AfxScriptAsked()[1], "msgbox 0x0 \"lensworks\" \"Title\\nLine\\nOK\" -> ok");

    SCRIPTED_MESSAGE_HOST own;
    installMessageHost(&own);
    AfxRemoveMessageHost();  // leaves a host it did not install alone
    EXPECT_EQ(currentMessageHost(), &own);
    // The host is a local object, so it must be uninstalled before the test returns.
    installMessageHost(nullptr);
}

// Runs when the parent test starts this program again with answers in
// the environment; skipped otherwise.
TEST(AfxHookChild, AsksWhatTheParentAnswers)
{
    // The parent sets this variable, so an ordinary run of the whole program skips the test.
    if (std::getenv("LW_HOOK_CHILD") == nullptr)
        GTEST_SKIP() << "run by AfxHookFixture.AnswersReachAChildProcessThroughTheEnvironment";
    // The parent searches the output for these printed lines, so their wording must match what it
    // looks for.
    std::printf("box %d\n", AfxMessageBox("Quit?", MB_YESNO));
    CColorDialog colour;
    int result = int(colour.DoModal());
    std::printf("colour %d %u\n", result, unsigned(colour.GetColor()));
}

TEST_F(AfxHookFixture, AnswersReachAChildProcessThroughTheEnvironment)
{
    std::string log = ::testing::TempDir() + "hook-child.log";
    // The log is compared as a whole, so lines of an earlier run must not be there.
    std::filesystem::remove(log);
    // The link leads to the running program itself, which the command then starts again.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Answers are written as kind=answer and separated by semicolons. The colour stands first
    // although the message box asks first, as answers are matched by kind. The shard variables are
    // set to a single shard, since settings inherited from a sharded parent run could leave the
    // one filtered test out.
    std::string command = "LW_HOOK_CHILD=1 LW_SCRIPTED_ANSWERS='color=#0000ff;msgbox=yes' LW_SCRIPT_LOG='" + log +
                          "' GTEST_TOTAL_SHARDS=1 GTEST_SHARD_INDEX=0 QT_QPA_PLATFORM=offscreen "
                          "'" + self + "' --gtest_filter=AfxHookChild.* 2>&1";
    FILE *child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    // Reads to the end before closing, so the child can write all its output.
    while (std::fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    EXPECT_EQ(::pclose(child), 0) << output;
    // A skipped test also exits with 0, so only the printed results prove that the child asked its
    // questions.
    EXPECT_NE(output.find("box " + std::to_string(IDYES)), std::string::npos) << output;
    EXPECT_NE(output.find("colour 1 " + std::to_string(RGB(0, 0, 255))), std::string::npos) << output;
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_EQ(lines.str(), "msgbox 0x4 \"lensworks\" \"Quit?\" -> yes\ncolor initial #000000 -> #0000ff\n");
    std::filesystem::remove(log);
}

// The number of pages Ghostscript finds in a PDF file.
int pdfPages(const std::string &path)
{
    // Ghostscript's bbox device reports a bounding box for each page on the error stream, so that
    // stream is joined to the output read here.
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + path + "' 2>&1";
    FILE *gs = ::popen(command.c_str(), "r");
    if (gs == nullptr)
        return -1;
    int pages = 0;
    char line[256];
    // Only lines that begin with this exact prefix count; the high-resolution line printed for the
    // same page starts differently, so a page is not counted twice.
    while (std::fgets(line, sizeof line, gs) != nullptr)
        if (std::string(line).rfind("%%BoundingBox:", 0) == 0)
            ++pages;
    // A failed run gives -1, which cannot be taken for a file with no pages.
    return ::pclose(gs) == 0 ? pages : -1;
}

TEST_F(AfxHookFixture, PrintingWritesOnePdfPageForEachPageEnded)
{
    std::string path = ::testing::TempDir() + "printed.pdf";
    struct CASE {
        int pages;
    } cases[] = {{1}, {2}};
    for (const CASE &c : cases) {
        AfxScriptReset();
        // Removes the previous case's file, so the pages counted are those of this job.
        std::filesystem::remove(path);
        AfxScriptAnswer("print", path.c_str());
        CPrintDialog dlg(FALSE);
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // The scripted answer, a file path, becomes the printer's name, and the job writes to it.
        EXPECT_EQ(dlg.GetPrinterName(), path);
        EXPECT_EQ(AfxScriptAsked().at(0).rfind("print print flags ", 0), 0u) << AfxScriptAsked()[0];

        CPrintJob job(dlg.GetPrinterName(), 100);
        EXPECT_EQ(job.GetDeviceCaps(LOGPIXELSX), 100);
        // 210 mm / 25.4 * 100 = 826.8, rounded to 827; the height of 297 mm gives 1169.3, so 1169.
        EXPECT_EQ(job.GetDeviceCaps(HORZRES), 827);  // A4 at 100 dots an inch
        EXPECT_EQ(job.GetDeviceCaps(VERTRES), 1169);
        ASSERT_TRUE(job.StartDoc("test"));
        for (int page = 0; page < c.pages; ++page) {
            CDC *dc = job.StartPage();
            ASSERT_NE(dc, nullptr);
            CBrush black(RGB(0, 0, 0));
            dc->SelectObject(&black);
            dc->Rectangle(100, 100, 400, 300);
            dc->TextOut(100, 320, "page " + std::to_string(page + 1));
            ASSERT_TRUE(job.EndPage());
        }
        // The pages are counted only after the document has ended and the file is complete.
        ASSERT_TRUE(job.EndDoc());
        EXPECT_EQ(pdfPages(path), c.pages);
    }
    std::filesystem::remove(path);

    AfxScriptReset();
    AfxScriptAnswer("print", "cancel");
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// A print template shows after the printer is chosen and answers as its
// own dialog ends; the printer's page follows the device mode.
TEST_F(AfxHookFixture, PrintTemplateShowsAfterThePrinterAndThePageFollowsTheDeviceMode)
{
    // The PDF a printer would write; choosing it makes no file.
    const std::string pdf = ::testing::TempDir() + "lw-print-choice.pdf";
    // Cancelling the printer ends everything before the template shows. Once a printer is chosen,
    // the template dialog's own answer decides the result.
    const struct {
        const char *printer;
        const char *answer;  // the template dialog's, null: not shown
        INT_PTR result;
    } cases[] = {{"cancel", nullptr, IDCANCEL}, {pdf.c_str(), "ok", IDOK}, {pdf.c_str(), "cancel", IDCANCEL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.printer) + (c.answer != nullptr ? c.answer : ""));
        AfxScriptReset();
        AfxScriptAnswer("print", c.printer);
        if (c.answer != nullptr)
            AfxScriptAnswer("dialog", c.answer);
        CPrintDialog dlg(FALSE);
        // The flag makes DoModal show the template whose number is set on the next line.
        dlg.m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
        dlg.m_pd.nPrintTemplate = 6243;
        EXPECT_EQ(dlg.DoModal(), c.result);
        std::string unused;
        // An answer still queued would mean that the template dialog never asked for it.
        EXPECT_FALSE(AfxScriptTakeAnswer("dialog", &unused));
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    CPrintDialog printer(FALSE);
    // Different resolutions across and down show that each is applied to its own direction: 297 mm
    // at 200 dots an inch is 2338.6, so 2339.
    printer.m_dm.dmPrintQuality = 100;
    printer.m_dm.dmYResolution = 200;
    EXPECT_EQ(printer.GetPrinterDeviceCaps(HORZRES), 827);
    EXPECT_EQ(printer.GetPrinterDeviceCaps(VERTRES), 2339);
    // Landscape swaps the paper's sides but not the resolutions: 297 mm at 100 gives 1169 across,
    // 210 mm at 200 gives 1653.5, so 1654 down.
    printer.m_dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(printer.GetPrinterDeviceCaps(HORZRES), 1169);
    EXPECT_EQ(printer.GetPrinterDeviceCaps(VERTRES), 1654);
    EXPECT_EQ(printer.GetPrinterDeviceCaps(LOGPIXELSY), 200);
}

// ---- a modeless dialog beside the frame

enum : unsigned { IDD_TOOLS = 9200, IDC_TOOLS_NEW = ID_FILE_NEW, IDC_TOOLS_NOTE = 1301 };

// The button carries the number of the frame's own File New command, so a click on it can be
// served by the frame.
const DLG_ITEM_TEMPLATE kToolsItems[] = {
    {WC_BUTTON, IDC_TOOLS_NEW, "New", WS_TABSTOP, 4, 4, 40, 14},
    {WC_EDIT, IDC_TOOLS_NOTE, "", WS_TABSTOP | WS_BORDER, 4, 22, 80, 14},
};
const DLG_TEMPLATE kToolsDialog = {IDD_TOOLS, "Tools", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 90, 40,
                                   "MS Shell Dlg", 8, kToolsItems, std::size(kToolsItems)};

class ToolsDialog : public CDialog {
public:
    int closed = 0;
    // A modeless dialog has no modal loop to end, so cancelling destroys the window. The count
    // shows that Escape came through here once.
    void OnCancel() override
    {
        ++closed;
        DestroyWindow();
    }
};

class ChildDoc : public CDocument {
    DECLARE_DYNCREATE(ChildDoc)
};
IMPLEMENT_DYNCREATE(ChildDoc, CDocument)
class ChildView : public CView {
    DECLARE_DYNCREATE(ChildView)
public:
    void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(ChildView, CView)

TEST_F(AfxHookFixture, AModelessDialogStaysWhileTheFrameTakesCommands)
{
    CWinApp app;
    auto *frame = new CMDIFrameWnd;
    app.m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    frame->ShowWindow(SW_SHOW);
    // File New needs a document template to open a child from.
    app.AddDocTemplate(new CDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(ChildDoc), RUNTIME_CLASS(CMDIChildWnd),
                                        RUNTIME_CLASS(ChildView)));
    ToolsDialog tools;
    // The failed call must leave the object usable, because the next line creates the same dialog
    // from a template in memory.
    ASSERT_TRUE(tools.Create(0, frame) == FALSE);  // no template of that number
    ASSERT_TRUE(tools.CreateIndirect(&kToolsDialog, frame));
    EXPECT_TRUE(tools.IsWindowVisible());

    // The frame's menu command, its accelerator, and the dialog's button
    // whose command the dialog leaves to its owner: each opens a child.
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
    QTest::keyClick(frame->Peer()->widget, Qt::Key_N, Qt::ControlModifier);
    QTest::mouseClick(tools.GetDlgItem(IDC_TOOLS_NEW)->Peer()->widget, Qt::LeftButton);
    // One child each for the menu command, the accelerator and the dialog's button.
    EXPECT_EQ(frame->MDIChildren().size(), 3u);
    EXPECT_TRUE(tools.IsWindowVisible());
    // Its own keys stay its own: Ctrl+N in its edit is no accelerator.
    QTest::keyClick(tools.GetDlgItem(IDC_TOOLS_NOTE)->Peer()->widget, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->MDIChildren().size(), 3u);

    QTest::keyClick(tools.GetDlgItem(IDC_TOOLS_NOTE)->Peer()->widget, Qt::Key_Escape);
    EXPECT_EQ(tools.closed, 1);
    // Deferred deletions wait for the event loop, which does not run here, so they are carried out
    // by hand before the window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tools.IsWindow());
    EXPECT_TRUE(frame->IsWindowVisible());

    app.m_pMainWnd = nullptr;
    delete frame->Peer()->widget.data();
}

} // namespace
