// Web Saver, printing and print preview of the picture view, driven through
// the main frame's command routing and the preview's own buttons, the
// dialogs answered by the scripted hook (the print dialog by a person's
// steps).  The printed PDF is rendered back with pdftoppm.
#include "app/afx/afx_print.h"
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_preview.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/dialogs/print_dialogs.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/shell_fixture.h"
#include "app/shell/view_output_commands.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "platform/user_folders.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// The three channels differ clearly, so a swap of red and blue fails the colour checks as surely
// as a missing picture does.
constexpr QRgb OUTPUT_RED = qRgb(220, 30, 40);

// The steps run on the print dialog once it shows in its modal loop.
void whenPrintDialogShows(std::function<void(CScalePrintDialog &)> steps, int triesLeft = 300)
{
    // The command that opens the dialog blocks in its modal loop, so the steps have to be queued
    // first and run from a timer. A look that finds no dialog queues another with one try fewer:
    // 300 retries at 10 ms give about three seconds before the test fails. The steps are captured
    // by value because this call has returned long before the timer fires.
    QTimer::singleShot(10, [steps, triesLeft]() {
        QWidget *modal = QApplication::activeModalWidget();
        // Some other modal window in front counts as not shown yet, and the polling goes on.
        auto *dialog = modal != nullptr ? dynamic_cast<CScalePrintDialog *>(windowOfWidget(modal)) : nullptr;
        if (dialog != nullptr)
            steps(*dialog);
        else if (triesLeft > 0)
            whenPrintDialogShows(steps, triesLeft - 1);
        else
            ADD_FAILURE() << "the print dialog did not show";
    });
}

// The print dialog given the scale and confirmed.
void printAtScale(const char *scale)
{
    // The lambda runs after this function has returned, so it holds its own copy of the text and
    // not the caller's pointer.
    const std::string typed = scale;
    whenPrintDialogShows([typed](CScalePrintDialog &d) {
        d.GetDlgItem(int(IDC_PRINT_SCALE))->SetWindowText(typed.c_str());
        QTest::mouseClick(d.GetDlgItem(IDOK)->Peer()->widget, Qt::LeftButton);
    });
}

std::string firstBytes(const std::string &path, size_t count)
{
    // A missing or unreadable file gives an empty string and a short file gives just the bytes it
    // has, so a comparison with a signature fails cleanly in both cases.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), std::streamsize(count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

class ViewOutput : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        AfxScriptReset();
        AfxScriptEnable(true);
        // The trailing slash is part of the value; the tests append bare file names to it.
        folder = userDataFolder() + "output/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // A test may end with its preview still open, also when an assertion stops it halfway. The
        // window goes, and its deferred deletes are delivered, while the fixture's application is
        // still up.
        if (CPreviewView *preview = AfxGetPreviewView(); preview != nullptr)
            preview->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFixture::TearDown();
    }
    // A red picture of w x h at 150 pixels an inch in a window of the
    // shown main frame, a lens of it selected.
    CTessalyView *openRedPicture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(OUTPUT_RED);
        // 150 pixels an inch is 150 / 0.0254 = 5905.5 pixels a metre, rounded up to 5906.
        image.setDotsPerMeterX(5906);
        image.setDotsPerMeterY(5906);
        const std::string path = folder + "red.bmp";
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        app->ShowMainWindow(TRUE);
        if (app->OpenDocumentFile(path.c_str()) == nullptr)
            return nullptr;
        QApplication::processEvents();
        CTessalyView *view = app->ActiveTessalyView();
        PICTURE *picture = view != nullptr ? view->GetPicture() : nullptr;
        if (picture == nullptr)
            return nullptr;
        LENS *lens = nullptr;
        // The rectangle from 2,2 to 10,10 fits in the smallest picture the tests open, 30 x 20.
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(10, 10), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        // An error left over from the preparation is reported here, so that it is not blamed on
        // the command under test.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return view;
    }
    // SendMessage returns after the handler has finished, modal dialogs included. Scripted answers
    // and dialog steps must therefore be in place before this is called.
    void command(UINT id) { frame()->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    bool enabled(UINT id)
    {
        CCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    // The lines the hook logged of the kind ("file", "print", ...).
    std::vector<std::string> asked(const char *kind) const
    {
        std::vector<std::string> lines;
        // The space after the kind belongs to the match: without it "file" would also pick up
        // lines that start with "filetype". The search is tied to position 0, so the word further
        // along a line does not count.
        for (const std::string &line : AfxScriptAsked())
            if (line.rfind(std::string(kind) + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::string folder;
};

TEST_F(ViewOutput, WebSaverProposesTheLastFormatAndTheRowDecidesTheData)
{
    ASSERT_NE(openRedPicture(30, 20), nullptr);
    EXPECT_TRUE(enabled(CViewOutputCommands::ID_WEB_SAVER));
    const std::string filter = "filter \"JPEG (*.JPG)|*.JPG|GIF (*.GIF)|*.GIF|PNG (*.PNG)|*.PNG||\"";
    // The steps depend on their order, since the format chosen in one is the proposal of the next.
    // The second step picks row 3 of the filter, PNG, while JPG is still offered; the third is
    // then offered PNG and keeps it, so third.jpg holds PNG data. Rows count from 1 in the order
    // of the filter.
    const struct {
        const char *what;
        const char *name;     // typed, in the output folder; null cancels
        const char *row;      // the type row left selected; null keeps it
        const char *proposed; // the default extension offered
        const char *magic;    // what the written file starts with
    } steps[] = {
        {"first save: JPEG proposed", "first.jpg", nullptr, "JPG", "\xFF\xD8"},
        {"PNG chosen", "second.png", "3", "JPG", "\x89PNG"},
        {"PNG proposed next; a JPEG name is PNG data", "third.jpg", nullptr, "PNG", "\x89PNG"},
        {"a cancelled save changes nothing", nullptr, "2", "PNG", nullptr},
        {"still PNG; GIF chosen", "fourth.gif", "2", "PNG", "GIF8"},
        {"GIF proposed next", "fifth", nullptr, "GIF", "GIF8"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        // The log starts afresh for the step, so the count of one file dialog below covers this
        // save alone.
        AfxScriptReset();
        AfxScriptEnable(true);
        AfxScriptAnswer("file", s.name != nullptr ? (folder + s.name).c_str() : "cancel");
        if (s.row != nullptr)
            AfxScriptAnswer("filetype", s.row);
        // The format's own options dialog is confirmed.
        AfxScriptAnswer("dialog", "ok");
        command(CViewOutputCommands::ID_WEB_SAVER);
        const std::vector<std::string> lines = asked("file");
        ASSERT_EQ(lines.size(), 1u);
        // A save dialog that takes new names: no must-exist flag.
        EXPECT_NE(lines[0].find("file save flags 0x6 " + filter + " name \"Untitled File\" ext \"" + s.proposed +
                                "\""),
                  std::string::npos)
            << lines[0];
        // A cancelled step has no file to look at, and its signature is null, which strlen must
        // not be given.
        if (s.name == nullptr)
            continue;
        // A name typed without an extension takes the proposed one.
        std::string written = folder + s.name;
        // The proposed extension is added in capitals, so "fifth" is looked for as "fifth.GIF";
        // the case matters on a case-sensitive file system.
        if (std::filesystem::path(written).extension().empty())
            written += std::string(".") + s.proposed;
        ASSERT_TRUE(std::filesystem::exists(written)) << written;
        EXPECT_EQ(firstBytes(written, std::strlen(s.magic)), s.magic);
    }
}

// A save that cannot be made (its folder is missing, or is a file) says
// so once and leaves nothing written and no error behind.
TEST_F(ViewOutput, AWebSaveThatFailsSaysSo)
{
    ASSERT_NE(openRedPicture(30, 20), nullptr);
    { std::ofstream(folder + "afile") << "x"; }
    // The folder "missing" is not created, and "afile" was just written as a plain file, so
    // neither path can be opened for writing.
    const struct {
        const char *what;
        const char *name;
    } cases[] = {
        {"a missing folder", "missing/x.png"},
        {"a folder that is a file", "afile/y.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AfxScriptReset();
        AfxScriptEnable(true);
        AfxScriptAnswer("file", (folder + c.name).c_str());
        AfxScriptAnswer("filetype", "3");
        AfxScriptAnswer("dialog", "ok");
        messages.shown.clear();
        command(CViewOutputCommands::ID_WEB_SAVER);
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(folder + c.name));
        EXPECT_FALSE(errorPending());
        // Clearing the error keeps a failure in the first case from spoiling the second.
        clearError();
    }
}

TEST_F(ViewOutput, PrintingPlacesThePictureAtTheChosenScaleCentred)
{
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftoppm is not installed";
    CTessalyView *view = openRedPicture(300, 200);
    ASSERT_NE(view, nullptr);
    float resolution = 0.0f;
    view->GetPicture()->viewResolution(&resolution);
    // The expected size is divided by this resolution further down.
    ASSERT_GT(resolution, 0.0f);
    const std::string pdf = folder + "page.pdf";
    AfxScriptAnswer("print", pdf.c_str());
    printAtScale("50");
    command(ID_FILE_PRINT);
    ASSERT_EQ(asked("print").size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const CViewOutputCommands::VIEW_OUTPUT &output = app->OutputCommands()->OutputOf(view);
    // The 50 typed as a percentage is kept with the view as the factor 0.5. The placement has the
    // same value as after a cancelled dialog, as these steps change the scale alone.
    EXPECT_FLOAT_EQ(output.printScale, 0.5f);
    EXPECT_EQ(output.xPlacement, -100);
    EXPECT_EQ(output.yPlacement, -100);

    const std::string png = folder + "page";
    // Rendering at 150 dots an inch matches the 150.0 in the size calculation below. With
    // -singlefile the output is page.png, with no page number in its name.
    ASSERT_EQ(std::system(("pdftoppm -r 150 -singlefile -png '" + pdf + "' '" + png + "'").c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_RGB32);
    // At 50 % the picture takes half its size at its own resolution, in
    // the middle of the page.
    const double w = 300 * 0.5 * 150.0 / resolution, h = 200 * 0.5 * 150.0 / resolution;
    // With a resolution of 150 the picture would be 300 * 0.5 = 150 by 200 * 0.5 = 100 pixels, and
    // the rest of the page is split evenly on both sides.
    const double left = (page.width() - w) / 2, top = (page.height() - h) / 2;
    // Rendering may shift colours slightly, so a channel may be off by up to 23: a red of 220
    // passes from 197 to 243.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
               std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    // The points lie three or four pixels inside and outside the expected edges. A picture printed
    // at full scale would cover the outside points, and one shifted by more than a few pixels
    // would miss an inside point or reach an outside one.
    const struct {
        double x, y;
        bool red;
    } probes[] = {
        {left + 3, top + 3, true},         {left + w - 4, top + h - 4, true},  {left + w / 2, top + h / 2, true},
        {left - 4, top + h / 2, false},    {left + w + 3, top + h / 2, false}, {left + w / 2, top - 4, false},
        {left + w / 2, top + h + 3, false}, {20, 20, false},
    };
    for (const auto &p : probes) {
        const QRgb pixel = page.pixel(int(p.x), int(p.y));
        EXPECT_TRUE(near(pixel, p.red ? OUTPUT_RED : qRgb(255, 255, 255)))
            << p.x << "," << p.y << " " << std::hex << pixel;
    }
}

TEST_F(ViewOutput, ACancelledPrintDialogPrintsNothingAndKeepsTheSettings)
{
    CTessalyView *view = openRedPicture(30, 20);
    ASSERT_NE(view, nullptr);
    AfxScriptAnswer("print", "cancel");
    command(ID_FILE_PRINT);
    // The logged question proves that the command got as far as the dialog; otherwise unchanged
    // settings could just mean that nothing ran.
    ASSERT_EQ(asked("print").size(), 1u);
    const CViewOutputCommands::VIEW_OUTPUT &output = app->OutputCommands()->OutputOf(view);
    EXPECT_FLOAT_EQ(output.printScale, 1.0f);
    EXPECT_EQ(output.xPlacement, -100);
}

TEST_F(ViewOutput, PreviewOpensWithoutThePrintDialogAndItsPrintButtonShowsIt)
{
    CTessalyView *view = openRedPicture(300, 200);
    ASSERT_NE(view, nullptr);
    command(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(asked("print").empty());
    CPreviewView *preview = AfxGetPreviewView();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsKindOf(RUNTIME_CLASS(CTessalyPreview)));
    // The previewed page shows the picture, centred at full scale.
    const CDIBSection *page = preview->PageImage();
    ASSERT_NE(page, nullptr);
    // The pixels are one run of rows, so the index is row times width plus column. The mask drops
    // the top byte, which leaves 0xDC1E28 to compare for the red.
    const uint32_t middle = page->Bits()[size_t(page->Height() / 2) * size_t(page->Width()) + size_t(page->Width() / 2)];
    EXPECT_EQ(middle & 0xFFFFFFu, OUTPUT_RED & 0xFFFFFFu);
    EXPECT_EQ(page->Bits()[0] & 0xFFFFFFu, 0xFFFFFFu);

    const std::string pdf = folder + "from-preview.pdf";
    AfxScriptAnswer("print", pdf.c_str());
    // The click below does not return until the dialog is done, so the steps are queued ahead of
    // it.
    printAtScale("100");
    QTest::mouseClick(preview->GetDlgItem(int(AFX_ID_PREVIEW_PRINT))->Peer()->widget, Qt::LeftButton);
    // Printing closes the preview, and deferred deletes wait for an event loop that is not running
    // here; they are delivered by hand before the preview is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
    ASSERT_EQ(asked("print").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

// A print to a file that cannot be written, from the menu or from the
// preview's Print button: the person is told which file and none is left.
TEST_F(ViewOutput, APrintThatCannotBeWrittenSaysSoWhereverItStarts)
{
    ASSERT_NE(openRedPicture(30, 20), nullptr);
    const std::string pdf = folder + "missing/page.pdf";
    for (bool fromPreview : {false, true}) {
        SCOPED_TRACE(fromPreview ? "preview" : "menu");
        AfxScriptReset();
        AfxScriptAnswer("print", pdf.c_str());
        // In the preview round the polling starts before the preview is even open, and keeps
        // trying until the Print button brings up the dialog.
        printAtScale("100");
        if (fromPreview) {
            command(ID_FILE_PRINT_PREVIEW);
            CPreviewView *preview = AfxGetPreviewView();
            ASSERT_NE(preview, nullptr);
            QTest::mouseClick(preview->GetDlgItem(int(AFX_ID_PREVIEW_PRINT))->Peer()->widget, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            command(ID_FILE_PRINT);
        }
        ASSERT_EQ(asked("print").size(), 1u);
        const std::vector<std::string> boxes = asked("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"" + pdf + "\""), std::string::npos) << boxes[0];
        // The failed print must not create the missing folder either, which would also let the
        // second round succeed.
        EXPECT_FALSE(std::filesystem::exists(folder + "missing"));
    }
}

TEST_F(ViewOutput, WithoutAPictureViewNothingIsSavedOrPrinted)
{
    EXPECT_FALSE(enabled(CViewOutputCommands::ID_WEB_SAVER));
    AfxScriptAnswer("print", (folder + "none.pdf").c_str());
    // Sending the commands directly passes by the disabled menu item, so the handlers themselves
    // have to cope with there being no view.
    for (UINT id : {UINT(CViewOutputCommands::ID_WEB_SAVER), UINT(ID_FILE_PRINT), UINT(ID_FILE_PRINT_PREVIEW)})
        command(id);
    EXPECT_EQ(AfxGetPreviewView(), nullptr);
    EXPECT_TRUE(asked("print").empty());
    EXPECT_TRUE(asked("file").empty());
}

} // namespace
