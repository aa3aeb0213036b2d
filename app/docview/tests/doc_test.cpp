/*
 * Exercises how picture documents are sized, created, opened, refused and closed, mostly by
 * driving document templates inside a test main frame. A path, or a null name for a new document,
 * goes through a template's OpenDocumentFile; the tests then look at the returned document, its
 * picture, the open windows and the recorded messages. The two tests at the top need no fixture
 * and call the document classes directly. The others share the fixture's session, frame, host and
 * message record, so several clear the record just before the step they judge. Windows are deleted
 * late, so posted deletes are delivered before windows are counted after a close or a refused
 * open.
 */
#include "app/docview/tests/doc_fixture.h"
#include "editor/tests/idle_reporting_host.h"

#include "formats/import_img_raster_file.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_cache.h"
#include "picture/picture/picture.h"
#include "platform/clipboard.h"

#include <unistd.h>

namespace {

using Documents = DocFixture;

// A picture too large for the room is divided by the smallest whole number that makes it fit, and
// the expected sizes are the integer quotient plus one. For 2000 x 1000 in 792 x 538 the factor is
// 3: 2000 / 3 + 1 = 667 and 1000 / 3 + 1 = 334.
TEST(DocumentSize, TheFirstWindowFitsTheMainWindowByAWholeFactor)
{
    struct CASE {
        CSize picture, client;
        int32_t outer, button;
        // A picture that fits exactly, 792 x 538, keeps its size with no extra pixel, and one of
        // 50 x 40 is raised to 112 x 84. In the last row the maximum is raised to 112 x 84, so 500
        // needs the factor 6 and gives 83 + 1 = 84 both ways; the width then stays below 112.
        CSize expected, maximum;
    } cases[] = {
        {{2000, 1000}, {800, 600}, 608, 18, {667, 334}, {792, 538}},
        {{50, 40}, {800, 600}, 608, 18, {112, 84}, {792, 538}},
        {{792, 538}, {800, 600}, 608, 18, {792, 538}, {792, 538}},
        // A minimised main window has no client area: the screen stands for
        // it, and nothing is divided by a size of zero or less.
        {{2000, 1000}, {0, 0}, 0, 18, {1001, 501}, {1920, 1022}},
        {{2000, 1000}, {-160, -24}, 0, 18, {1001, 501}, {1920, 1022}},
        // Less room than the smallest window: the smallest window.
        {{500, 500}, {60, 50}, 60, 18, {84, 84}, {112, 84}},
    };
    for (const CASE &c : cases) {
        CSize maximum;
        // The screen size, 1920 x 1080, is the same for each row, yet it shows only in the two
        // rows without a usable client area. There 2000 in 1920 needs the factor 2, which gives
        // 1001 x 501 by the same quotient plus one.
        const CSize size = CTessalyDoc::InitialSizeFor(c.picture, c.client, c.outer, c.button, {1920, 1080}, &maximum);
        EXPECT_EQ(size, c.expected) << c.picture.cx << "x" << c.picture.cy << " in " << c.client.cx;
        EXPECT_EQ(maximum, c.maximum) << c.picture.cx << "x" << c.picture.cy << " in " << c.client.cx;
        // Checked apart from the exact sizes, so a negative client area that leaked into the
        // result would be named as such.
        EXPECT_GT(size.cx, 0);
        EXPECT_GT(size.cy, 0);
    }
}

// The documents are made straight from their runtime classes, with no template, window or file, so
// a code found here can have come from construction alone.
TEST(DocumentClasses, EachFormatsDocumentCarriesItsCodeFromConstruction)
{
    struct CASE {
        const CRuntimeClass *docClass;
        // The code does not identify a class by itself: four of the classes listed carry 0.
        int16_t code;
    } cases[] = {
        {RUNTIME_CLASS(CTsyDoc), 1},      {RUNTIME_CLASS(CForeignDoc), 0}, {RUNTIME_CLASS(CTifDoc), 2},
        {RUNTIME_CLASS(CPictDoc), 3},     {RUNTIME_CLASS(CPS30Doc), 4},    {RUNTIME_CLASS(CPS20Doc), 5},
        {RUNTIME_CLASS(CScitexCtDoc), 7}, {RUNTIME_CLASS(CScitexLwDoc), 0}, {RUNTIME_CLASS(CPhotoCDDoc), 9},
        {RUNTIME_CLASS(CBmpDoc), 10},     {RUNTIME_CLASS(CTargaDoc), 12},  {RUNTIME_CLASS(CSunDoc), 0},
        {RUNTIME_CLASS(CJpegDoc), 14},    {RUNTIME_CLASS(CGifDoc), 15},    {RUNTIME_CLASS(CRawDoc), 16},
        {RUNTIME_CLASS(CImportImageDoc), 0},
    };
    for (const CASE &c : cases) {
        // CreateObject hands back a bare CObject that the caller must delete, so the unique_ptr
        // owns it and `doc` is a borrowed view that ends with the iteration.
        std::unique_ptr<CObject> made(c.docClass->CreateObject());
        auto *doc = dynamic_cast<CTessalyDoc *>(made.get());
        // Fatal, because the next checks dereference `doc`.
        ASSERT_NE(doc, nullptr) << c.docClass->m_lpszClassName;
        EXPECT_EQ(doc->m_nFormatCode, c.code) << c.docClass->m_lpszClassName;
        // A document has no picture until something is opened or created in it, so callers must
        // expect null here.
        EXPECT_EQ(doc->viewPicture(), nullptr);
    }
}

// Opens good and bad files through several templates. A refusal must leave no document, no window
// and no pending error, and must have told the user; a success must show the picture's true size
// and stay silent.
TEST_F(Documents, AFileIsReadOnOpenAndOneThatGivesNoPictureIsRefusedWithAMessage)
{
    const std::string png = writeImage("sky.png", 40, 30, "PNG");
    // The content is an ordinary BMP and just the extension is strange, so success proves the
    // format was found from the bytes.
    const std::string unknown = writeImage("sea.xyz", 20, 10, "BMP");
    const std::string garbage = writeBytes("broken.tif", "this is no picture at all, just words");
    // A sound header whose pixels cannot be read: an 8-bit bitmap of 4 x 2
    // with 16 colours, one pixel naming colour 200.
    std::string bitmap = "BM";
    // Appends the low `bytes` bytes of the value, lowest first, as BMP fields are stored:
    // word(0x28, 4) adds 28 00 00 00.
    const auto word = [&bitmap](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bitmap += char((value >> (8 * i)) & 0xFF);
    };
    // The file header after "BM": a total size of 14 + 40 + 64 + 8 = 126 bytes, a reserved zero,
    // and the pixels' offset, 118. The sums must follow the parts written below, or the file would
    // be refused for its header and not for its pixels.
    word(14 + 40 + 64 + 8, 4), word(0, 4), word(14 + 40 + 64, 4);
    // The info header: its own size, width 4, height 2, one plane, 8 bits, no compression and 8
    // bytes of pixels. Rows of four one-byte pixels need no padding.
    word(40, 4), word(4, 4), word(2, 4), word(1, 2), word(8, 2), word(0, 4), word(8, 4);
    // Resolution both ways in pixels per metre, then 16 colours used, which makes the table 16 x 4
    // = 64 bytes instead of 1024.
    word(2835, 4), word(2835, 4), word(16, 4), word(0, 4);
    // A grey ramp from 0x000000 to 0x0F0F0F; the values matter less than their number.
    for (uint32_t i = 0; i < 16; ++i)
        word(i * 0x101010u, 4);
    // Two rows stored lowest byte first: 00 01 02 03, then 00 01 C8 01. C8 is 200, far past the 16
    // entries of the table.
    word(0x03020100, 4), word(0x01C80100, 4);
    const std::string unreadable = writeBytes("unreadable.bmp", bitmap);
    struct CASE {
        // The template is chosen by the row and not from the extension, so one broken file can be
        // sent through several document classes.
        UINT templateId;
        std::string path;
        bool opens;
        CSize size;
    } cases[] = {
        {161, png, true, {40, 30}},
        // No template names the extension: the first one, whose document
        // lets the format selector find the format.
        {159, unknown, true, {20, 10}},
        {130, garbage, false, {}},
        {159, garbage, false, {}},
        {159, folder + "missing.png", false, {}},
        // Its pixels are read before the window opens: no window on a
        // picture without a store.
        {159, unreadable, false, {}},
        // Without a picture these two would leave an empty window.
        {139, garbage, false, {}},
        {142, garbage, false, {}},
    };
    for (const CASE &c : cases) {
        messages.shown.clear();
        // Counted anew for each row, because the documents of the rows that open stay open through
        // the later ones.
        const std::size_t before = documentCount();
        CDocument *doc = templateOf(c.templateId)->OpenDocumentFile(c.path.c_str(), TRUE);
        // A window closed by a refused open may still wait for its deferred delete. Without an
        // event loop running here, the deletes have to be delivered by hand before anything is
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(doc != nullptr, c.opens) << c.path << " " << c.templateId;
        // A refused file must not leave its error behind for the next operation to report.
        EXPECT_FALSE(errorPending()) << c.path;
        if (!c.opens) {
            EXPECT_EQ(documentCount(), before) << c.path;
            EXPECT_FALSE(messages.shown.empty()) << "no message for " << c.path;
            EXPECT_EQ(frame->MDIChildren().size(), before) << c.path;
            continue;
        }
        auto *tessaly = dynamic_cast<CTessalyDoc *>(doc);
        ASSERT_NE(tessaly, nullptr);
        // Both rows that open go through foreign formats, whose documents carry the code 0.
        EXPECT_EQ(tessaly->m_nFormatCode, 0);
        ASSERT_NE(tessaly->viewPicture(), nullptr);
        int32_t w = 0, h = 0;
        tessaly->viewPicture()->viewRefSize(&w, &h);
        EXPECT_EQ((CSize{w, h}), c.size) << c.path;
        EXPECT_TRUE(messages.shown.empty()) << c.path;
    }
}

// Pictures are cached by path, so several documents may hold one picture. Opening a path again
// must give the shared picture, and a failed open must not take it away from the others.
TEST_F(Documents, NativeOpenReadsTheGivenPathAndLeavesAPictureOthersShareAlone)
{
    CTsyDoc *made = newNativeDocument({30, 20});
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->viewPicture(), nullptr);
    // The path belongs to the picture, so its text is copied into a string before the picture is
    // shared and reopened.
    const TY_PATH *own = made->viewPicture()->viewFilePath();
    ASSERT_NE(own, nullptr);
    const std::string path = own->viewString();

    // The base document of the native code opens the path it is given.
    CTessalyDoc plain;
    // Code 1 is the one CTsyDoc carries from construction. The base document has to be given it by
    // hand, as the way it opens a file follows the code and not the class.
    plain.m_nFormatCode = 1;
    ASSERT_TRUE(plain.OnOpenDocument(path.c_str()));
    // Equal pointers, not just equal sizes: the second open was served by the cache and read no
    // second copy.
    EXPECT_EQ(plain.viewPicture(), made->viewPicture());

    // A second window on the same file shares the cached picture.
    auto *second = dynamic_cast<CTsyDoc *>(templateOf(129)->OpenDocumentFile(path.c_str(), TRUE));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->viewPicture(), made->viewPicture());

    // A file of no picture under a native name is refused with 4044, and
    // the cached picture the open windows share stays alive and cached.
    const std::string fake = writeBytes("fake.tsy", std::string(4096, 'x'));
    // Cleared so that the message looked for below can only come from the refused open.
    messages.shown.clear();
    EXPECT_EQ(templateOf(129)->OpenDocumentFile(fake.c_str(), TRUE), nullptr);
    EXPECT_TRUE(shownMessageStartingWith("Error\nCouldn't open the File.")) << ::testing::PrintToString(messageTexts());
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE *cached = nullptr;
    // Starts TRUE, and `cached` starts null, so the checks below pass only if the lookup itself
    // found the entry and wrote both results.
    Boolean isNew = TRUE;
    TY_PATH key(path.c_str());
    cache->getByPath(&key, &cached, &isNew);
    EXPECT_EQ(cached, made->viewPicture());
    EXPECT_FALSE(isNew);
    // Reading the size goes through the picture itself and shows that it is still usable after the
    // refusal, beyond the cache still listing it.
    int32_t w = 0, h = 0;
    made->viewPicture()->viewRefSize(&w, &h);
    EXPECT_EQ((CSize{w, h}), (CSize{30, 20}));
}

// The first new document has two blanks where the number would stand and the second is numbered 2.
// A document marked as modified must then close without a question.
TEST_F(Documents, NewDocumentsAreNumberedUntitledAndClosingNeverAsksToSave)
{
    std::vector<std::string> titles;
    for (int i = 0; i < 2; ++i) {
        CTsyDoc *doc = newNativeDocument();
        ASSERT_NE(doc, nullptr);
        std::string title;
        doc->SetUntitledTitle(&title);
        titles.push_back(title);
        EXPECT_EQ(doc->GetTitle(), title);
    }
    // "untitled  " ends in two spaces, so a comparison that trims titles would hide a change.
    EXPECT_EQ(titles, (std::vector<std::string>{"untitled  ", "untitled 2"}));

    auto *doc = dynamic_cast<CTessalyDoc *>(frame->MDIChildren().front()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // In MFC a modified document normally asks to save when its last window closes. The flag is
    // set to show that these documents skip the question even then.
    doc->SetModifiedFlag(TRUE);
    messages.shown.clear();
    // Empties the record of questions asked, so that the check after the close sees just those the
    // close itself raised.
    AfxScriptReset();
    auto *child = static_cast<CChildFrame *>(frame->MDIChildren().front());
    // The other new document keeps its window, so the close is measured as one window fewer and
    // not as none left.
    const std::size_t before = frame->MDIChildren().size();
    child->CloseFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->MDIChildren().size(), before - 1);
    EXPECT_TRUE(messages.shown.empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_TRUE(AfxScriptAsked().empty()) << ::testing::PrintToString(AfxScriptAsked());
}

// The host stands in for the New Image dialog: it records the settings the dialog would start from
// and gives back `answer`. The rows cover an accepted dialog, a cancelled one and a quiet creation
// that never asks.
TEST_F(Documents, ANewPictureIsMadeAsTheNewImageDialogSetsItUp)
{
    NEW_PICTURE_SETTINGS grey;
    grey.sessionBackground = false;
    grey.red = 1.0f, grey.green = grey.blue = 0.0f;
    // The resolution is not whole on purpose: 149.6 must come back as 150. `import` set to 1 has
    // to arrive in the document as m_bPasteAfterCreate.
    grey.width = 50, grey.height = 30, grey.pixelType = 13, grey.resolution = 149.6f, grey.import = 1;
    NEW_PICTURE_SETTINGS cancelled;
    cancelled.sessionBackground = false;
    // A width of -1 is how the answer says that the dialog was cancelled; no document and no
    // window may follow.
    cancelled.width = -1;
    const struct {
        const char *name;
        BOOL quiet;
        const NEW_PICTURE_SETTINGS *answer;
        bool made;
        uint32_t width, height;
        float resolution;
        int32_t pasteAfterCreate;
        // How many times the dialog must have been asked: once for the first two rows, not at all
        // for the quiet one.
        std::size_t asked;
    } cases[] = {
        {"set up in the dialog", FALSE, &grey, true, 50, 30, 150.0f, 1, 1},
        {"cancelled", FALSE, &cancelled, false, 0, 0, 0.0f, 0, 1},
        {"quietly at the remembered size", TRUE, &grey, true, 64, 48, 72.0f, 0, 0},
    };
    for (const auto &c : cases) {
        host.quietNew = c.quiet;
        host.answer = c.answer;
        host.asked.clear();
        // A static that outlives a document, so it is set again for each row. Otherwise the 72
        // expected of the quiet row could depend on what the 150 row left.
        CTsyDoc::s_rememberedResolution = 72.0f;
        const std::size_t before = frame->MDIChildren().size();
        CTsyDoc *doc = newNativeDocument({64, 48});
        // Fatal, so that the rows that should ask cannot pass silently over the checks of the
        // first request.
        ASSERT_EQ(host.asked.size(), c.asked) << c.name;
        if (!host.asked.empty()) {
            EXPECT_EQ(host.asked[0].width, 64) << c.name << ": the dialog starts from the remembered size";
            // The dialog is offered the session's background, while both answers set it to false,
            // so the two cannot be confused.
            EXPECT_TRUE(host.asked[0].sessionBackground) << c.name;
        }
        if (!c.made) {
            EXPECT_EQ(doc, nullptr) << c.name;
            EXPECT_EQ(frame->MDIChildren().size(), before) << c.name;
            continue;
        }
        ASSERT_NE(doc, nullptr) << c.name;
        PICTURE *picture = doc->viewPicture();
        ASSERT_NE(picture, nullptr) << c.name;
        uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
        picture->viewStoreLayout(&width, &height, &tileWidth, &tileHeight);
        float resolution = 0;
        picture->viewResolution(&resolution);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(resolution, c.resolution) << c.name << ": the nearest whole resolution";
        // The quiet row has the same `answer` set with `import` 1, yet expects 0, because nothing
        // read that answer.
        EXPECT_EQ(doc->m_bPasteAfterCreate, c.pasteAfterCreate) << c.name;
    }
    // The host outlives this loop while `answer` points at a local, so the pointer is dropped
    // before the locals go.
    host.quietNew = FALSE;
    host.answer = nullptr;
}

namespace {
// Little-endian 32-bit words as clipboard bytes.
std::vector<uint8_t> words(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    // The cast to unsigned comes before the shift, so a negative value such as -20 gives its two's
    // complement bytes, EC FF FF FF.
    for (int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
    return bytes;
}
} // namespace

// The clipboard proposes a new picture's size: a bitmap's header, a
// metafile's bounds, nothing for text (even beside a metafile) or for a
// bitmap of no size; a quiet new picture takes the proposal.
TEST_F(Documents, TheClipboardProposesTheSizeOfANewPicture)
{
    // Just the first 16 bytes of a header that claims 40: its size, 640, 480, and one word holding
    // 1 plane (low half) and 24 bits (0x18, high half). That is enough for a size to be proposed.
    const std::vector<uint8_t> bitmap = words({40, 640, 480, 0x180001});
    // Record type 1, size 88, then the bounds left 10, top 20, right 110, bottom 70. The proposal
    // is 110 - 10 = 100 by 70 - 20 = 50.
    const std::vector<uint8_t> metafile = words({1, 88, 10, 20, 110, 70});
    const struct {
        const char *name;
        std::vector<CLIPBOARD_ITEM> items;
        CSize proposed;
    } cases[] = {
        {"a bitmap", {{CLIPBOARD_IMAGE, bitmap}}, {640, 480}},
        {"a bitmap beside text", {{CLIPBOARD_TEXT, {'a', 0}}, {CLIPBOARD_IMAGE, bitmap}}, {640, 480}},
        {"a bitmap of no width", {{CLIPBOARD_IMAGE, words({40, 0, 480, 1})}}, {0, 0}},
        {"a bitmap of negative height", {{CLIPBOARD_IMAGE, words({40, 30, -20, 1})}}, {0, 0}},
        {"a cut bitmap header", {{CLIPBOARD_IMAGE, words({40, 640})}}, {0, 0}},
        {"a metafile", {{CLIPBOARD_METAFILE, metafile}}, {100, 50}},
        {"text beside a metafile", {{CLIPBOARD_TEXT, {'a', 0}}, {CLIPBOARD_METAFILE, metafile}}, {0, 0}},
        {"a cut metafile header", {{CLIPBOARD_METAFILE, words({1, 88, 10})}}, {0, 0}},
        {"nothing", {}, {0, 0}},
    };
    CLIPBOARD *clipboard = currentClipboard();
    for (const auto &c : cases) {
        // The row without items clears the clipboard, so nothing of the row before it is left to
        // be proposed.
        if (c.items.empty())
            clipboard->clear();
        else
            ASSERT_TRUE(clipboard->setContents(c.items)) << c.name;
        EXPECT_EQ(CTsyDoc::GetClipboardImageSize(), c.proposed) << c.name;
    }

    // The clipboard says 40 x 30 and the remembered size is 64 x 48, so the layout read below
    // tells which of them won.
    ASSERT_TRUE(clipboard->setContents({{CLIPBOARD_IMAGE, words({40, 40, 30, 0x180001})}}));
    host.quietNew = TRUE;
    CTsyDoc *doc = newNativeDocument({64, 48});
    // Quiet mode and the clipboard are put back before the next ASSERT, which could leave the test
    // early.
    host.quietNew = FALSE;
    clipboard->clear();
    ASSERT_NE(doc, nullptr);
    uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    doc->viewPicture()->viewStoreLayout(&width, &height, &tileWidth, &tileHeight);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 30u);
}

// This document takes its picture from a static pointer and not from a file, so without a pending
// image a new one must be refused and leave neither document nor window.
TEST_F(Documents, AnImportImageDocumentNeedsAPendingImage)
{
    EXPECT_EQ(templateOf(166)->OpenDocumentFile(nullptr, TRUE), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(documentCount(), 0u);
    EXPECT_TRUE(frame->MDIChildren().empty());

    // 45 bytes: 5 x 3 pixels of three bytes each. The vector has to outlive the open, since the
    // raster file is built on its data.
    std::vector<uint8_t> pixels(5 * 3 * 3, 0x80);
    IMPORT_IMG_RASTER_FILE image(pixels.data(), 3, 5, 3, FALSE);
    CImportImageDoc::s_pendingImportImage = &image;
    auto *doc = dynamic_cast<CImportImageDoc *>(templateOf(166)->OpenDocumentFile(nullptr, TRUE));
    // The image is a local, so the static pointer is cleared as soon as the open returns, before
    // an ASSERT could leave it pointing at a dead object.
    CImportImageDoc::s_pendingImportImage = nullptr;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->viewPicture(), nullptr);
    int32_t w = 0, h = 0;
    doc->viewPicture()->viewRefSize(&w, &h);
    EXPECT_EQ((CSize{w, h}), (CSize{5, 3}));
}

// A document whose window goes while it opens, as when the user closes it
// under a message the open shows.
class VANISHING_DOC : public CForeignDoc {
    // Lets a template create the class by name of its runtime class, which is how the test below
    // gets its documents.
    DECLARE_DYNCREATE(VANISHING_DOC)
public:
    // Ignores the path, destroys its own window and then returns what the test chose. It relies on
    // the template making the view and frame before it asks the document to open.
    BOOL OnOpenDocument(const char *) override
    {
        GetFirstView()->GetParentFrame()->DestroyWindow();
        return answer;
    }
    // Static because the template creates the document, so the test has no object to set it on
    // beforehand. The return after DestroyWindow then also reads nothing from the document.
    static BOOL answer;
};
IMPLEMENT_DYNCREATE(VANISHING_DOC, CForeignDoc)
BOOL VANISHING_DOC::answer = FALSE;

TEST_F(Documents, AWindowClosedWhileItsDocumentOpensIsLetGo)
{
    // The template is not deleted here: as in MFC, adding it hands it to the application.
    auto *docTemplate = new CMultiDocTemplate(159, RUNTIME_CLASS(VANISHING_DOC), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(CTessalyView));
    app->AddDocTemplate(docTemplate);
    // With TRUE the document claims success though its window is gone. The template must answer
    // null for this as well and not hand out a document without a window.
    for (BOOL answer : {FALSE, TRUE}) {
        VANISHING_DOC::answer = answer;
        // The file is not created, as the override never looks at the path.
        EXPECT_EQ(docTemplate->OpenDocumentFile((folder + "any.bmp").c_str(), TRUE), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame->MDIChildren().empty());
        EXPECT_TRUE(docTemplate->Documents().empty());
    }
}

} // namespace

#include "foundation/op_raster_mgr.h"
#include "picture/libraries/picture_directory.h"

#include <cstdio>

namespace {

// Scratch names come from a counter that knows nothing of files already on disk, so a taken name
// has to be passed over and not reported as an error.
TEST_F(Documents, ANewPictureTakesANameNoFileOfThePictureFolderHas)
{
    // Files an earlier session left in the picture folder under the names
    // the scratch names would hand out next.
    PICTURE_DIRECTORY *directory = nullptr;
    session->viewCurrentPicDir(&directory);
    ASSERT_NE(directory, nullptr);
    const std::string pictures = directory->viewPath()->viewString();
    const int32_t next = OP_RASTER_MGR::viewNameCounter();
    // Takes four names in a row, so passing over just one is not enough. With the counter at 7
    // these are pic_00007 to pic_00010.
    for (int32_t n = next; n < next + 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%05d", int(n));
        // The stream is a temporary, so the file is closed at the end of the statement, before a
        // picture is made. The name is joined without a separator, so the folder's path must end
        // in one.
        std::ofstream(pictures + name) << "an earlier session's file";
    }
    CTsyDoc *doc = newNativeDocument({20, 10});
    ASSERT_NE(doc, nullptr) << ::testing::PrintToString(messageTexts());
    ASSERT_NE(doc->viewPicture(), nullptr);
    // A foreign file's picture too.
    const int32_t after = OP_RASTER_MGR::viewNameCounter();
    // The counter is read again because the first picture moved it on; the names blocked above
    // would no longer be in the way.
    for (int32_t n = after; n < after + 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%05d", int(n));
        std::ofstream(pictures + name) << "an earlier session's file";
    }
    const std::string bitmap = writeImage("later.bmp", 12, 9, "BMP");
    auto *foreign = dynamic_cast<CTessalyDoc *>(templateOf(159)->OpenDocumentFile(bitmap.c_str(), TRUE));
    ASSERT_NE(foreign, nullptr) << ::testing::PrintToString(messageTexts());
    EXPECT_NE(foreign->viewPicture(), nullptr);
    // The names must be passed over silently: a picture that came with a message would fail here.
    EXPECT_TRUE(messages.shown.empty()) << ::testing::PrintToString(messageTexts());
}

} // namespace

// A document's error box shows a pending error once, whatever the idle work
// its loop runs does while it is up; the silent abort shows none.
TEST_F(Documents, ThePendingErrorBoxShowsTheErrorOnce)
{
    // The helper gets the call as a function, so it can set up the pending error first and judge
    // the message record afterwards.
    expectAPendingErrorShownOnce([] { showPendingDocviewError(); }, &messages);
}
