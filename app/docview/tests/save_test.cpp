// The save road through the document's commands and its central save.
#include "app/docview/tests/doc_fixture.h"

#include "formats/export_options.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "platform/free_space.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

using Saving = DocFixture;

// The query is installed as a plain function with no argument for a context, so its answers are
// kept in variables of the file.
uint64_t s_freeBytes = 0;
bool s_freeKnown = true;
bool fakeFreeSpace(const char *, uint64_t *freeBytes)
{
    *freeBytes = s_freeBytes;
    return s_freeKnown;
}

// A document whose save reports a size of the test's choosing.
class SizedDoc : public CForeignDoc {
public:
    // The format code is ignored. A picture of 16 x 12 can thus claim gigabytes, and the free
    // space test is reached without writing them.
    int64_t EstimateSaveBytes(int16_t) override { return estimate; }
    int64_t estimate = 0;
};

// Removes the fake query however the test ends, also when an ASSERT returns early. `s_freeKnown`
// is set back because the table's last row leaves it false for whatever runs next.
struct FreeSpaceGuard {
    FreeSpaceGuard() { installFreeSpaceQuery(fakeFreeSpace); }
    ~FreeSpaceGuard()
    {
        installFreeSpaceQuery(nullptr);
        s_freeKnown = true;
    }
};

bool startsWith(const std::string &text, const std::string &start) { return text.rfind(start, 0) == 0; }

TEST_F(Saving, TheFreeSpaceTestIsSixtyFourBitAndProceedGoesOn)
{
    const std::string source = writeImage("source.bmp", 16, 12, "BMP");
    FreeSpaceGuard guard;
    constexpr int64_t GB = int64_t(1) << 30;
    // The free space has to exceed the estimate: 3 GB + 6 is enough for 3 GB + 5, but 100 free
    // bytes for 100 still raise the question. When the free space is unknown the save is refused
    // with no choice offered, so that row has no answer.
    struct CASE {
        int64_t estimate;
        uint64_t freeBytes;
        bool known;
        std::vector<int32_t> answers;  // 0 Proceed, 1 Abort
        const char *message;           // start of the message shown, or null
        bool saved;
    } cases[] = {
        // 2 GB and more is a size, not a negative number: room enough is
        // room enough.
        {2 * GB, 10 * GB, true, {}, nullptr, true},
        {3 * GB + 5, uint64_t(3 * GB + 6), true, {}, nullptr, true},
        {2 * GB, uint64_t(GB), true, {0}, "Save\nThere may not be enough room", true},
        {2 * GB, uint64_t(GB), true, {1}, "Save\nThere may not be enough room", false},
        {100, 100, true, {1}, "Save\nThere may not be enough room", false},
        {100, 0, false, {}, "Can't find the disk", false},
    };
    int i = 0;
    for (const CASE &c : cases) {
        SizedDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
        doc.estimate = c.estimate;
        s_freeBytes = c.freeBytes;
        s_freeKnown = c.known;
        messages.shown.clear();
        messages.answers.assign(c.answers.begin(), c.answers.end());
        // Each row writes to a name of its own, so a file found there can come only from that
        // row's save.
        const std::string target = folder + "out" + std::to_string(i++) + ".bmp";
        EXPECT_EQ(bool(doc.SaveDocument(target.c_str(), 10, 1, nullptr)), c.saved) << target << " " << errorCode[errorLevel] << " " << errorWhere[errorLevel] << " " << errorMessage[errorLevel] << ::testing::PrintToString(messageTexts());
        EXPECT_EQ(std::filesystem::exists(target), c.saved) << target;
        if (c.message == nullptr) {
            EXPECT_TRUE(messages.shown.empty()) << target << ::testing::PrintToString(messageTexts());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u) << target;
            EXPECT_TRUE(startsWith(messages.shown[0].text, c.message)) << messages.shown[0].text;
        }
        if (c.saved) {
            EXPECT_TRUE(startsWith(readBytes(target), "BM")) << target;
        }
        // A refused save may leave an error pending, which must not reach the next row.
        clearError();
    }
}

TEST_F(Saving, SaveAsTakesNewNamesWritesByTheChosenFormatAndKeepsTheDocumentsCode)
{
    const std::string source = writeImage("photo.bmp", 20, 10, "BMP");
    auto *doc = dynamic_cast<CTessalyDoc *>(templateOf(159)->OpenDocumentFile(source.c_str(), TRUE));
    ASSERT_NE(doc, nullptr);
    struct CASE {
        const char *name;
        const char *magic;
    } cases[] = {
        {"fresh.png", "\x89PNG"},
        {"fresh.jpg", "\xFF\xD8"},
        {"fresh.gif", "GIF8"},
        {"fresh.tif", "II"},
    };
    // One document goes through all four saves, so each row also shows that the save before it
    // left the document usable.
    for (const CASE &c : cases) {
        const std::string target = folder + c.name;
        // The target must be new, otherwise the later check for the file would prove nothing about
        // this save.
        ASSERT_FALSE(std::filesystem::exists(target));
        // The reset drops the questions and answers of the row before. `AfxScriptAsked().front()`
        // is then the question this Save As asks.
        AfxScriptReset();
        AfxScriptAnswer("file", target.c_str());
        // The flag is set by hand so that finding it cleared afterwards proves that the save did
        // it.
        doc->SetModifiedFlag(TRUE);
        host.recent.clear();
        doc->OnFileSaveAs();
        ASSERT_FALSE(AfxScriptAsked().empty());
        EXPECT_TRUE(startsWith(AfxScriptAsked().front(), "file save flags 0x6 ")) << AfxScriptAsked().front();
        ASSERT_TRUE(std::filesystem::exists(target)) << c.name << " " << ::testing::PrintToString(messageTexts());
        // The format is judged by the file's first bytes, because the name alone would look right
        // even if BMP data had been written under it.
        EXPECT_TRUE(startsWith(readBytes(target), c.magic)) << c.name;
        EXPECT_FALSE(doc->IsModified()) << c.name;
        EXPECT_EQ(host.recent, std::vector<std::string>{target});
        // A foreign document stays of its code whatever it was saved as.
        EXPECT_EQ(doc->m_nFormatCode, 0) << c.name;
    }
    // No temporary file stays beside the destinations.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".lwsave"), std::string::npos) << entry.path();
}

TEST_F(Saving, SaveAsOntoItsOwnFileSavesInPlaceAndAnotherUnwritablePathNeverSavesTheOldFile)
{
    CTsyDoc *doc = newNativeDocument({24, 16});
    ASSERT_NE(doc, nullptr);
    const std::string own = folder + "mine.tsy";
    ASSERT_TRUE(doc->SaveDocument(own.c_str(), 1, 1, nullptr));
    // The picture has to carry this path already, since that is what makes the Save As below a
    // save onto its own file.
    ASSERT_EQ(std::string(doc->viewPicture()->viewFilePath()->viewString()), own);

    // Onto its own file: a plain save, no question, no refusal.
    messages.shown.clear();
    AfxScriptReset();
    AfxScriptAnswer("file", own.c_str());
    doc->SetModifiedFlag(TRUE);
    doc->OnFileSaveAs();
    EXPECT_TRUE(messages.shown.empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(startsWith(readBytes(own), "V787FILE") || !readBytes(own).empty());

    // A path that cannot be written (a folder in the way): refused with
    // 4014, and the document's own file is not touched for it.
    const std::string blocked = folder + "taken.tsy";
    // A folder of that name blocks the write whatever rights the test runs with. Permission bits
    // would not stop a privileged user.
    std::filesystem::create_directories(blocked);
    const std::string before = readBytes(own);
    // The time of change is kept beside the bytes: rewriting the file with the same content would
    // leave the bytes equal and show only here, down to the nanosecond.
    struct stat ownStat {};
    ::stat(own.c_str(), &ownStat);
    messages.shown.clear();
    AfxScriptReset();
    AfxScriptAnswer("file", blocked.c_str());
    doc->SetModifiedFlag(TRUE);
    doc->OnFileSaveAs();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(startsWith(messages.shown[0].text, "Error\nThis file is already open.")) << messages.shown[0].text;
    // The refused save leaves the document marked as changed, so the user is still asked to save
    // it later.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(readBytes(own), before);
    struct stat after {};
    ::stat(own.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, ownStat.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, ownStat.st_mtim.tv_sec);
}

// Two windows of one picture file share the picture: Save As in either
// moves the picture to the new file, and both windows take its name, in
// the title, the caption and the path their Save writes to.
TEST_F(Saving, SaveAsInOneOfTwoWindowsOfAFileRenamesBoth)
{
    struct CASE {
        const char *name;
        bool fromSecond;
    } cases[] = {{"first", false}, {"second", true}};
    // The Save As is chosen once in the first window and once in the second. Each round has its
    // own file, so the documents left open by the first round play no part in the second.
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        CTsyDoc *first = newNativeDocument({24, 16});
        ASSERT_NE(first, nullptr);
        const std::string before = folder + c.name + ".tsy";
        ASSERT_TRUE(first->SaveDocument(before.c_str(), 1, 1, nullptr));
        auto *second = dynamic_cast<CTsyDoc *>(templateOf(129)->OpenDocumentFile(before.c_str(), TRUE));
        ASSERT_NE(second, nullptr);
        // Both documents must point to the same picture object, not to equal copies. Everything
        // below rests on that sharing.
        ASSERT_EQ(second->viewPicture(), first->viewPicture());

        const std::string after = folder + c.name + "-renamed.tsy";
        AfxScriptReset();
        AfxScriptAnswer("file", after.c_str());
        (c.fromSecond ? second : first)->OnFileSaveAs();
        ASSERT_TRUE(std::filesystem::exists(after)) << ::testing::PrintToString(messageTexts());
        ASSERT_EQ(std::string(first->viewPicture()->viewFilePath()->viewString()), after);
        // Titles and captions show the file name without its folder, while the path members
        // checked below hold the full path.
        const std::string title = std::string(c.name) + "-renamed.tsy";
        for (CTsyDoc *doc : {first, second}) {
            EXPECT_EQ(doc->GetTitle(), title);
            EXPECT_EQ(doc->GetDisplayName(), title);
            EXPECT_EQ(doc->GetPathName(), after);
            EXPECT_EQ(doc->m_szPath, after);
            EXPECT_EQ(doc->GetFirstView()->GetParentFrame()->GetWindowText(), title);
        }
    }
}

TEST_F(Saving, SaveWhileASnapshotIsShownAsksAndOkMakesItTheWorkingVersion)
{
    // Collects all the codes sent to the lens editor's place, so that the test can count one kind
    // among whatever else is reported.
    struct RECORDER : SESSION_CHANGE_RECEIVER {
        void noteChange(int32_t code) override { codes.push_back(code); }
        std::vector<int32_t> codes;
    } editor;
    session->setChangeReceiver(SESSION::LENS_EDITOR, &editor);
    struct CASE {
        int32_t answer;  // 0 OK, 1 Cancel
        bool reverted;
    } cases[] = {{1, false}, {0, true}};
    // Cancel comes first, then OK. The answer is part of the file name, so the OK round leaves
    // frames0.tsy, which is opened again at the end.
    for (const CASE &c : cases) {
        CTsyDoc *doc = newNativeDocument({24, 16});
        ASSERT_NE(doc, nullptr);
        const std::string own = folder + "frames" + std::to_string(c.answer) + ".tsy";
        ASSERT_TRUE(doc->SaveDocument(own.c_str(), 1, 1, nullptr));
        PICTURE *picture = doc->viewPicture();
        picture->snapshot("A");
        picture->save(FALSE);
        // The snapshot has to exist before the picture can shift to it. After the shift the
        // picture shows "A" and no longer its open version, the state in which Save has to ask.
        picture->shiftToVersion("A", FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_FALSE(picture->isOpenVersion());
        doc->SetModifiedFlag(TRUE);
        // Read after the preparing saves, so that a difference found later can come only from
        // OnFileSave.
        const std::string before = readBytes(own);
        host.reverted = 0;
        editor.codes.clear();
        messages.shown.clear();
        messages.answers.assign({c.answer});
        doc->OnFileSave();
        ASSERT_EQ(messages.shown.size(), 1u) << c.answer;
        EXPECT_TRUE(startsWith(messages.shown[0].text, "Revert to Frame\n")) << messages.shown[0].text;
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(bool(picture->isOpenVersion()), c.reverted) << c.answer;
        EXPECT_EQ(host.reverted, c.reverted ? 1 : 0) << c.answer;
        // The lens editor scans the version now open.
        EXPECT_EQ(std::count(editor.codes.begin(), editor.codes.end(), CHANGE_OPERATIONS), c.reverted ? 1 : 0)
            << c.answer;
        // Cancel: nothing written, still to be saved.
        EXPECT_EQ(bool(doc->IsModified()), !c.reverted) << c.answer;
        if (!c.reverted) {
            EXPECT_EQ(readBytes(own), before);
        }
        EXPECT_EQ(std::string(picture->viewFilePath()->viewString()), own);
    }
    // The session was given a pointer to a local object, so it is taken back before the function
    // returns.
    session->setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
    // The converted picture reopens at the version that was shown.
    CDocument *again = templateOf(129)->OpenDocumentFile((folder + "frames0.tsy").c_str(), TRUE);
    ASSERT_NE(again, nullptr) << ::testing::PrintToString(messageTexts());
}

// The frames are the named versions with the in-between frames after each
// but the last: one GIF image each.
TEST_F(Saving, ADocumentWithFramesOffersOnlyGifAndSavesGif)
{
    const std::string source = writeImage("still.bmp", 12, 8, "BMP");
    std::vector<std::string> names{"one", "two"};
    std::vector<int32_t> delays{10, 20};
    PICTURE *picture = nullptr;
    {
        CForeignDoc opener;
        ASSERT_TRUE(opener.OnOpenDocument(source.c_str()));
        picture = opener.viewPicture();
    }
    // Each pass adds a lens and commits it before taking the snapshot, so each name stands for a
    // version with a change of its own.
    for (const std::string &name : names) {
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(1.0f, 1.0f), FLOAT_POINT(5.0f, 4.0f));
        LENS *lens = nullptr;
        // The qualified name calls PICTURE's own addLens without virtual dispatch, whatever the
        // object's class may be.
        picture->PICTURE::addLens(new REGION(outline, REGION::newArgs()), &lens);
        picture->commit();
        picture->snapshot(name.c_str());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    CTessalyDoc doc(picture, &names, &delays, 2);
    // The answer has no extension. The save has to add the one of the only filter offered, so the
    // file is looked for under ".GIF" below.
    const std::string target = folder + "anim";
    AfxScriptReset();
    AfxScriptAnswer("file", target.c_str());
    doc.OnFileSaveAs();
    ASSERT_FALSE(AfxScriptAsked().empty());
    EXPECT_NE(AfxScriptAsked().front().find("filter \"GIF Files (*.GIF)|*.gif|\""), std::string::npos)
        << AfxScriptAsked().front();
    EXPECT_EQ(doc.m_nFormatCode, 15);
    const std::string written = readBytes(target + ".GIF");
    EXPECT_TRUE(startsWith(written, "GIF8")) << ::testing::PrintToString(messageTexts());
    // "one" and its ten in-between frames, then "two".
    int images = 0;
    // Counts the graphic control extensions, which start with 0x21 0xF9 and a block size of 4; one
    // is expected for each image. Adding to i instead of subtracting from the size keeps an empty
    // file from wrapping the unsigned bound.
    for (size_t i = 0; i + 2 < written.size(); ++i)
        if (uint8_t(written[i]) == 0x21 && uint8_t(written[i + 1]) == 0xF9 && written[i + 2] == 4)
            ++images;
    // 1 for "one", 10 in between and 1 for "two" make 12. The 20 given for "two" adds none,
    // because no frame follows it.
    EXPECT_EQ(images, 12);
    // Writing the frames goes through named versions, and the picture has to be back at its open
    // version afterwards. The same is asked again below, after the save that fails.
    EXPECT_TRUE(picture->isOpenVersion());
    // Names the picture has no version of are an error, and no file.
    std::vector<std::string> missing{"one", "none"};
    CTessalyDoc broken(picture, &missing, &delays, 2);
    EXPECT_FALSE(broken.SaveByExtension((folder + "broken.gif").c_str(), nullptr));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_FALSE(std::filesystem::exists(folder + "broken.gif"));
    EXPECT_TRUE(picture->isOpenVersion());
}

TEST_F(Saving, SaveByExtensionKnowsLongExtensionsAndReportsWhatItCannotWrite)
{
    const std::string source = writeImage("pic.bmp", 10, 6, "BMP");
    struct CASE {
        const char *name;
        const char *magic;  // null: nothing written, failure reported
    } cases[] = {
        {"a.jpeg", "\xFF\xD8"}, {"b.JPEG", "\xFF\xD8"}, {"c.tiff", "II"}, {"d.png", "\x89PNG"},
        {"e.gif", "GIF8"},      {"f.webp", nullptr},     {"g.jpgx", nullptr}, {"noextension", nullptr},
    };
    for (const CASE &c : cases) {
        CForeignDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
        doc.SetModifiedFlag(TRUE);
        // Both lists start empty in each row, so the comparison with one target also shows that
        // the file was noted exactly once.
        host.recent.clear();
        host.saved.clear();
        const std::string target = folder + c.name;
        const BOOL saved = doc.SaveByExtension(target.c_str(), nullptr);
        EXPECT_EQ(bool(saved), c.magic != nullptr) << c.name;
        if (c.magic != nullptr) {
            EXPECT_TRUE(startsWith(readBytes(target), c.magic)) << c.name;
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(host.recent, std::vector<std::string>{target});
            EXPECT_EQ(host.saved, std::vector<std::string>{target});
            EXPECT_FALSE(errorPending()) << c.name;
        } else {
            // The caller sees why; the picture counts as unsaved and the
            // recent list does not name a file that was never written.
            EXPECT_TRUE(errorPending()) << c.name;
            EXPECT_FALSE(std::filesystem::exists(target)) << c.name;
            EXPECT_TRUE(doc.IsModified());
            EXPECT_TRUE(host.recent.empty());
            clearError();
        }
    }
    // The static form saves a still the same way, through a passing document.
    PICTURE *picture = nullptr;
    CForeignDoc opener;
    ASSERT_TRUE(opener.OnOpenDocument(source.c_str()));
    picture = opener.viewPicture();
    // One frame with null names and delays is the call for a still, so no version of the picture
    // has to be named.
    EXPECT_TRUE(CTessalyDoc::SaveAnimation(picture, nullptr, nullptr, 1, (folder + "still.tga").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::exists(folder + "still.tga"));
}

TEST_F(Saving, AFailedSaveKeepsTheModifiedFlagAndTheRecentList)
{
    const std::string source = writeImage("pic.bmp", 10, 6, "BMP");
    CForeignDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
    doc.SetModifiedFlag(TRUE);
    host.recent.clear();
    // No folder there: the write fails and says why.
    EXPECT_FALSE(doc.SaveByExtension((folder + "gone/x.png").c_str(), nullptr));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(host.recent.empty());
    EXPECT_TRUE(host.saved.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "gone"));
}

TEST_F(Saving, APictureReadOnDemandIsSavedOverItsOwnSourceWithoutLosingIt)
{
    // The picture reads its source file on demand; saving it over that
    // very file must neither delete the file first nor leave it half
    // written.
    const std::string source = writeImage("self.bmp", 33, 21, "BMP");
    const std::string original = readBytes(source);
    CBmpDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
    // Source and destination are one file. The pixels must be read from it before the new content
    // takes its place.
    ASSERT_TRUE(doc.SaveDocument(source.c_str(), 10, 1, nullptr)) << ::testing::PrintToString(messageTexts());
    const std::string written = readBytes(source);
    ASSERT_TRUE(startsWith(written, "BM"));
    // A new document has to read the file from the disk, so a truncated or emptied result cannot
    // hide behind the picture the first document still holds.
    CBmpDoc again;
    ASSERT_TRUE(again.OnOpenDocument(source.c_str()));
    int32_t w = 0, h = 0;
    again.viewPicture()->viewRefSize(&w, &h);
    EXPECT_EQ((CSize{w, h}), (CSize{33, 21}));
    EXPECT_FALSE(original.empty());
}

} // namespace

namespace {

TEST_F(Saving, AFailedWriteLeavesTheFileThatWasAtTheDestination)
{
    const std::string source = writeImage("pic.bmp", 10, 6, "BMP");
    CForeignDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
    struct CASE {
        const char *name;
        int16_t code;
    } cases[] = {
        // A movie of no frames, and a format no writer takes.
        {"movie.avi", 20},
        {"old.pcd", 9},
    };
    // The same document is used for both rows, so the first failed save must leave it able to try
    // the second.
    for (const CASE &c : cases) {
        // The destination exists before the save and holds recognisable bytes. Opening it for
        // writing too early would already empty it, even if nothing were written after that.
        const std::string target = writeBytes(c.name, "precious bytes of somebody's file");
        EXPECT_FALSE(doc.SaveDocument(target.c_str(), c.code, 1, nullptr)) << c.name;
        clearError();
        EXPECT_EQ(readBytes(target), "precious bytes of somebody's file") << c.name;
    }
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".lwsave"), std::string::npos) << entry.path();
}

} // namespace

#include "formats/dialogs/format_option_dialogs.h"

namespace {

// Answers the format dialogs as a person would: Cancel, or OK after
// choosing 8 bits a pixel for a PNG.
class ANSWERING_FORMAT_HOST : public FORMAT_DIALOG_HOST {
public:
    bool run(FORMAT_OPTION_DIALOG *dialog) override
    {
        asked.push_back(dialog->viewTemplateName());
        // The cast picks out the one dialog that has a bit count to set. Others are left as they
        // opened and get only the OK or Cancel.
        if (auto *bits = dynamic_cast<CBitsPerPixelDialog *>(dialog); bits != nullptr)
            bits->setBits(8);
        return ok;
    }
    bool ok = true;
    std::vector<std::string> asked;
};

TEST_F(Saving, TheFormatsDialogIsAskedAndItsChoiceWritten)
{
    const std::string source = writeImage("pic.bmp", 10, 6, "BMP");
    ANSWERING_FORMAT_HOST answers;
    // install hands back the host that was there before. It is put back at the end of the test,
    // because `answers` is a local object.
    FORMAT_DIALOG_HOST *previous = FORMAT_DIALOG_HOST::install(&answers);
    CForeignDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));

    answers.ok = false;
    EXPECT_FALSE(doc.SaveByExtension((folder + "no.jpg").c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder + "no.jpg"));
    // Cancel is the user's choice and not a failure: the save returns false, but no error may be
    // left pending.
    EXPECT_FALSE(errorPending());

    answers.ok = true;
    const std::string target = folder + "indexed.png";
    EXPECT_TRUE(doc.SaveByExtension(target.c_str(), nullptr));
    const std::string bytes = readBytes(target);
    // Guards the index below: a short or empty file stops the test here instead of being read past
    // its end.
    ASSERT_GT(bytes.size(), 30u);
    // The signature takes 8 bytes, the chunk's length and type 8, width and height 8 and the bit
    // depth 1, which puts the colour type at offset 25. Value 3 proves that the 8 bits chosen in
    // the dialog reached the file.
    EXPECT_EQ(uint8_t(bytes[25]), 3u);  // the header's colour type: a palette
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"Save As JPEG", "Dialog"}));
    FORMAT_DIALOG_HOST::install(previous);
}

} // namespace

#include "formats/dialogs/save_gif_dialog.h"

namespace {

// Answers "Save As GIF" as a person would after looking at it: notes what
// the previews and the estimate show, types a colour count (none: 0) and
// presses OK or Cancel.
class GIF_ANSWERING_HOST : public FORMAT_DIALOG_HOST {
public:
    bool run(FORMAT_OPTION_DIALOG *dialog) override
    {
        // A dialog of another kind is answered with Cancel, so a wrong one makes the rows that
        // expect a file fail.
        auto *gif = dynamic_cast<CSaveGifDialog *>(dialog);
        if (gif == nullptr)
            return false;
        // Without a preview the recorded sizes keep the zeros the test put there, and its
        // comparison with 40 x 30 then fails.
        const CGifSavePreview *preview = gif->viewPreview();
        if (preview != nullptr) {
            sourceSize = {int(preview->viewSourceWidth()), int(preview->viewSourceHeight())};
            // The buffers hold four bytes for each pixel, so the division turns bytes into pixels.
            previewPixels = preview->viewOriginal().size() / 4;
            reducedPixels = preview->viewReduced().size() / 4;
        }
        // Read before a colour count is typed, so it is the estimate for the dialog as it opened
        // and comes out the same in all rows.
        estimate = gif->viewEstimateText();
        if (typed != 0)
            gif->changeColors(typed);
        return ok;
    }
    int32_t typed = 0;
    bool ok = true;
    CSize sourceSize{0, 0};
    size_t previewPixels = 0, reducedPixels = 0;
    std::string estimate;
};

// The entries of a GIF's global colour table, from its screen descriptor.
int gifTableEntries(const std::string &bytes)
{
    // The signature's 6 bytes and the screen descriptor's 7 make 13. Byte 10 holds the flags,
    // after two bytes each for width and height, and its top bit says whether there is a global
    // table at all.
    if (bytes.size() < 13 || (uint8_t(bytes[10]) & 0x80) == 0)
        return 0;
    // The low three bits n stand for 2 << n entries: 0 gives 2, 3 gives 16 and 7 gives 256.
    return 2 << (uint8_t(bytes[10]) & 7);
}

TEST_F(Saving, GifDialogPreviewsThePictureAndItsColourCountIsWritten)
{
    // 40 x 30 pixels of far more than 256 colours.
    const std::string source = writeImage("many.bmp", 40, 30, "BMP");
    GIF_ANSWERING_HOST answers;
    // The host goes again however the test ends.
    struct RESTORED {
        FORMAT_DIALOG_HOST *previous;
        ~RESTORED() { FORMAT_DIALOG_HOST::install(previous); }
    } restored{FORMAT_DIALOG_HOST::install(&answers)};
    CForeignDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
    // A typed count of 0 leaves the dialog alone, and the table then has 256 entries. The
    // cancelled row types 5 all the same, to show that Cancel writes nothing even after a change.
    struct CASE {
        const char *name;
        int32_t typed;
        bool ok;
        int tableEntries;  // 0: nothing written
    } cases[] = {
        {"sixteen.gif", 16, true, 16},
        {"two.gif", 2, true, 2},
        {"untouched.gif", 0, true, 256},
        {"cancelled.gif", 5, false, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        answers.typed = c.typed;
        answers.ok = c.ok;
        // Cleared for each row, so that a dialog that does not open cannot pass on the values of
        // the row before.
        answers.sourceSize = {0, 0};
        answers.previewPixels = answers.reducedPixels = 0;
        messages.shown.clear();
        const std::string target = folder + c.name;
        EXPECT_EQ(doc.SaveByExtension(target.c_str(), nullptr), c.ok ? TRUE : FALSE);
        EXPECT_FALSE(errorPending());
        clearError();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
        // The dialog opened on the picture being saved.
        EXPECT_EQ(answers.sourceSize, (CSize{40, 30}));
        EXPECT_GT(answers.previewPixels, 0u);
        // Reducing changes the colours and not the size, so both previews hold the same number of
        // pixels.
        EXPECT_EQ(answers.reducedPixels, answers.previewPixels);
        EXPECT_EQ(answers.estimate, "Size: about \"    0.74\" KBs");
        if (c.tableEntries == 0) {
            EXPECT_FALSE(std::filesystem::exists(target));
            continue;
        }
        const std::string bytes = readBytes(target);
        EXPECT_EQ(gifTableEntries(bytes), c.tableEntries);
        // Qt decodes the file on its own here, so the colours counted are those a reader really
        // gets and not just what the header promises.
        const QImage written(QString::fromStdString(target));
        ASSERT_FALSE(written.isNull());
        std::set<QRgb> colours;
        for (int y = 0; y < written.height(); ++y)
            for (int x = 0; x < written.width(); ++x)
                colours.insert(written.pixel(x, y));
        EXPECT_LE(int(colours.size()), c.tableEntries);
        // Together with the upper bound this keeps a blank picture from passing. For two.gif the
        // two checks leave exactly 2 colours.
        EXPECT_GT(colours.size(), 1u);
    }
}

} // namespace
