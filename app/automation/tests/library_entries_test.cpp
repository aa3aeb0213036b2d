// Lens and animation library entries through the automation object on an
// engine in the test process: thumbnails and frame counts of entries made
// from real pictures, their texts and sources, applying them (and what
// the add-in's arrays may and may not hold), undo and redo, in-between
// counts and the folders kept between Initialize and Terminate.
#include "app/automation/tests/automation_fixture.h"
#include "app/automation/tests/entry_files.h"

#include "editor/session.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Each test gets a temporary folder of its own beside the engine and automation object that
// AutomationFixture brings up. Tests write entries into the folder with entry_files, take a
// member's argument list from argsOf, fill its slots by index and pass it to call; results come
// back partly as the returned value and partly in the same slots.
class LibraryEntries : public AutomationFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the ASSERT below returns from SetUp when it fails and would
        // otherwise leave the base half set up for TearDown.
        AutomationFixture::SetUp();
        // A folder of this run's own: another run of the program may be
        // using the temporary folder at the same time.
        std::string pattern = tempFolder() + "lw-entries-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer. The
        // name is joined to tempFolder() without a slash, which therefore has to end in one.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    void TearDown() override
    {
        // The fixture goes down before the folder is removed, so pictures and entries used by the
        // test are still on disk while the engine lets go of them.
        AutomationFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    // A picture of the colours, current and shown by a document.
    std::string currentPicture(int32_t w = 40, int32_t h = 30)
    {
        bool ok = false;
        // One grey for all pixels, so a test that brings in another colour can tell it from this
        // picture. The returned path is what the members take as their first argument.
        std::string path = importDib(automationTestDib(w, h, std::vector<uint32_t>(std::size_t(w * h), 0x808080)), &ok);
        // EXPECT rather than ASSERT, because an ASSERT needs a function that returns void; a
        // failed import is recorded and the test runs on.
        EXPECT_TRUE(ok);
        return path;
    }
    // Tests compare this with a count taken before the call rather than with a fixed number.
    int lensCount() { return entry_files::lensCount(CInterface::FindPicture("")); }

    // Ends in a slash, so that tests can append a bare file name.
    std::string folder;
};

// Keyframe records of two sources whose new boxes moved by `by`.
AUTO_VARIANT keyframeRecords(float by, int16_t number = 1)
{
    AUTO_VARIANT records;
    records.vt = VT_ARRAY;
    // Two records of 60 bytes: twelve floats fill bytes 0 to 47, two 16-bit numbers bytes 48 to
    // 51, and the last eight stay zero.
    records.array.bytes.assign(2 * 60, '\0');
    for (int r = 0; r < 2; ++r) {
        // The first four values are what the import overwrites.
        float values[12] = {9, 9, 9, 9, 10, 10, 50, 40, 10, 10, 50, 40};
        // Values 4 to 7 are the old box and 8 to 11 the new one. Record 0 moves the first
        // coordinate and record 1 the second: with `by` 0.02 the new boxes start 10.02, 10 and 10,
        // 10.02, and the other coordinates stay equal.
        values[8 + r] += by;
        std::memcpy(records.array.bytes.data() + r * 60, values, sizeof values);
        // Both numbers are the same; the tests for refused arrays pass 11 and -1 here.
        const int16_t numbers[2] = {number, number};
        std::memcpy(records.array.bytes.data() + r * 60 + 48, numbers, sizeof numbers);
    }
    // The bound counts bytes, not records: 2 * 60 = 120, from 0 on.
    records.array.bounds = {{120, 0}};
    return records;
}

// keyframeRecords starts each record with 9, so any other value here shows that the import has
// written into the array. The array must hold at least four bytes.
float firstFloat(const AUTO_VARIANT &records)
{
    float value = 0;
    std::memcpy(&value, records.array.bytes.data(), 4);
    return value;
}

// One bound counting bytes from 0, under a bare VT_ARRAY without an element type. Callers that
// want elements counted, or a bound that lies, replace the bounds afterwards.
AUTO_VARIANT bytesVariant(std::string bytes)
{
    AUTO_VARIANT v;
    v.vt = VT_ARRAY;
    // The size has to be taken before the next line moves the string away.
    v.array.bounds = {{int32_t(bytes.size()), 0}};
    v.array.bytes = std::move(bytes);
    return v;
}

TEST_F(LibraryEntries, AnAnimationOfFiveSnapshotsHasFourFramesFromItsFirstOn)
{
    const std::string entry = folder + "walk.PAL";
    entry_files::makeAnimation(entry, {"a", "b", "c", "d"}, 60, 50);
    AUTO_ARGS count = argsOf("AnimLibFrameCount");
    count[0].s = entry;
    EXPECT_EQ(call("AnimLibFrameCount", count).i, 4);

    // A `most` of 0 sets no limit. Of 4 frames, first 1 leaves 3, and most 2 cuts that to 2; first
    // 3 leaves 1, whatever the 9 allows. Starting at 4, one past the last frame, is refused, as
    // are a negative start and a negative limit.
    struct CASE {
        int32_t first, most;
        bool ok;
        int32_t frames;
    } cases[] = {
        {0, 0, true, 4}, {1, 0, true, 3}, {1, 2, true, 2}, {3, 9, true, 1}, {4, 0, false, 0}, {-1, 0, false, 0},
        {0, -2, false, 0},
    };
    for (const CASE &c : cases) {
        AUTO_ARGS args = argsOf("FetchAnimLibThumbnail");
        args[0].s = entry;
        args[1].i = c.first;
        args[2].i = c.most;
        args[3].i = 4;
        EXPECT_EQ(call("FetchAnimLibThumbnail", args).i != 0, c.ok) << c.first << " " << c.most;
        // After a refusal the output slots are not looked at.
        if (!c.ok)
            continue;
        // The size given to makeAnimation, in slots of its own; the array's bounds describe the
        // thumbnails.
        EXPECT_EQ(args[5].i, 60);
        EXPECT_EQ(args[6].i, 50);
        EXPECT_EQ(args[3].i, 4);
        const SAFE_ARRAY &frames = args[4].v.array;
        // ASSERT, since the checks below index all three bounds: frames, rows, bytes in a row.
        ASSERT_EQ(frames.bounds.size(), 3u);
        EXPECT_EQ(frames.bounds[0].count, c.frames);
        EXPECT_EQ(frames.bounds[0].lower, c.first) << "the first bound starts at the first frame";
        EXPECT_GT(frames.bounds[1].count, 0);
        EXPECT_EQ(frames.bounds[2].count % 4, 0) << "rows are padded to four bytes";
        // Frames follow one another without gaps: for first 1 and most 2 the array is exactly
        // twice rows times row bytes.
        EXPECT_EQ(frames.bytes.size(),
                  std::size_t(c.frames) * std::size_t(frames.bounds[1].count) * std::size_t(frames.bounds[2].count));
    }
    AUTO_ARGS missing = argsOf("AnimLibFrameCount");
    missing[0].s = folder + "none.PAL";
    EXPECT_EQ(call("AnimLibFrameCount", missing).i, 0) << "a file that cannot be opened counts no frame";
}

TEST_F(LibraryEntries, ALensThumbnailCarriesTheLibraryPicturesSize)
{
    const std::string entry = folder + "boxes.OPL";
    // The picture is far larger than its one box, so the size checked below cannot have come from
    // the whole picture.
    entry_files::makeLensLibrary(entry, folder + "source.tsy", {BBOX(20, 10, 109, 69)}, 400, 300);
    // The format goes in through slot 1 and must still stand there after the call; size and row
    // padding are the same rule for both.
    for (int32_t format : {3, 4}) {
        AUTO_ARGS args = argsOf("FetchLensLibThumbnail");
        args[0].s = entry;
        args[1].i = format;
        ASSERT_EQ(call("FetchLensLibThumbnail", args).i, 1);
        EXPECT_EQ(args[1].i, format);
        EXPECT_EQ(args[3].i, 100) << "the box's width, not the thumbnail's";
        EXPECT_EQ(args[4].i, 50);
        // Two bounds here, rows and row bytes; an animation's thumbnails have a bound for the
        // frames in front of these.
        ASSERT_EQ(args[2].v.array.bounds.size(), 2u);
        EXPECT_EQ(args[2].v.array.bounds[1].count % 4, 0);
    }
}

TEST_F(LibraryEntries, TextsAreReadFromLensAndAnimationEntriesByExtensionAlone)
{
    entry_files::makeTextLensLibrary(folder + "words.opl", folder + "w.tsy", "Hello");
    // The name ends in a space and its extension is in capitals, while the lens entry's is in
    // small letters: both have to be recognised.
    entry_files::makeTextAnimation(folder + "words.PAL ", "Moving");
    // The same bytes as words.opl, so a different answer can come from the name alone.
    std::filesystem::copy_file(folder + "words.opl", folder + "words.txt");
    struct CASE {
        std::string file;
        int32_t count;
        std::string text;
    } cases[] = {
        {folder + "words.opl", 1, "Hello"},
        {folder + "words.PAL ", 1, "Moving"},
        {folder + "words.txt", 0, ""},
    };
    for (const CASE &c : cases) {
        AUTO_ARGS args = argsOf("GetLibTextInfo");
        args[0].s = c.file;
        // A marker of another type, put in beforehand to show whether the call wrote to the slot.
        args[1].v.vt = VT_I4;
        args[1].v.i = 77;
        EXPECT_EQ(call("GetLibTextInfo", args).i, c.count) << c.file;
        if (c.count == 0) {
            EXPECT_EQ(args[1].v.vt, VT_I4) << "another extension leaves the output untouched";
            EXPECT_EQ(args[1].v.i, 77);
            continue;
        }
        const std::string &bytes = args[1].v.array.bytes;
        // The text starts at offset 112 of its record, and the record is 116 bytes longer than
        // nothing but the text: "Hello" gives 121 bytes, the text in 112 to 116 and four more
        // behind it.
        ASSERT_EQ(bytes.size(), 116 + c.text.size());
        EXPECT_EQ(args[1].v.array.bounds[0].count, int32_t(bytes.size()));
        int32_t length = 0;
        // The length at offset 108 counts the characters without a terminator, 5 for "Hello".
        std::memcpy(&length, bytes.data() + 108, 4);
        EXPECT_EQ(length, int32_t(c.text.size()));
        // The string is built up to the first zero byte, so this also checks that the text is
        // terminated within the record.
        EXPECT_EQ(std::string(bytes.data() + 112), c.text);
        // The name begins at offset 4, which makes byte 67 its last.
        EXPECT_EQ(bytes[4 + 63], '\0') << "the name is terminated within its 64 bytes";
    }
    AUTO_ARGS sources = argsOf("GetLibSrcImageInfo");
    sources[0].s = folder + "words.txt";
    EXPECT_EQ(call("GetLibSrcImageInfo", sources).i, 0);
    sources[0].s = folder + "words.opl";
    EXPECT_EQ(call("GetLibSrcImageInfo", sources).i, 0) << "a text lens takes no source";
    // The count is 0 for both files, but the lens entry still gets an array: a count of 0 does not
    // mean that the slot was left alone.
    EXPECT_EQ(sources[1].v.vt, VT_ARRAY);
}

TEST_F(LibraryEntries, OwnFoldersOfKindsTwoAndFourGoBackToTheirSection)
{
    // Kinds 4 and 2 read their folders from the CorvennaDlg section at Initialize and write them
    // back there at Terminate. Kind 1 takes the lens folder from the session and returns it to the
    // session, and only its subfolder goes to the LumaweaveDlg section.
    struct CASE {
        int32_t kind;
        const char *section;
    } cases[] = {{4, "CorvennaDlg"}, {2, "CorvennaDlg"}, {1, "LumaweaveDlg"}};
    for (const CASE &c : cases) {
        // Written anew for each kind, because the Terminate of the round before has put
        // "/elsewhere/" into the section or the session.
        app->WriteProfileString("CorvennaDlg", "LensLibDir", "/lenses/");
        app->WriteProfileString("CorvennaDlg", "AnimLibSubdir", "Walks");
        SESSION::current()->setFolder(SESSION::LENS_LIB_DIR, folder + "session-lenses/");
        AUTO_ARGS init = argsOf("Initialize");
        init[0].i = c.kind;
        EXPECT_EQ(call("Initialize", init).i, 1);
        const bool own = c.kind != 1;
        EXPECT_EQ(get("LensLibDir").s, own ? "/lenses/" : folder + "session-lenses/") << c.kind;
        EXPECT_EQ(get("AnimLibSubdir").s, own ? "Walks" : "") << c.kind;
        set("LensLibDir", AUTO_VALUE::text("/elsewhere/"));
        set("LensLibSubdir", AUTO_VALUE::text("Sub"));
        // Until Terminate the set values live in the object; this holds for all three kinds.
        EXPECT_EQ(app->GetProfileString("CorvennaDlg", "LensLibDir", ""), "/lenses/") << "nothing reaches the settings yet";
        AUTO_ARGS none;
        EXPECT_EQ(call("Terminate", none).i, 1);
        EXPECT_EQ(app->GetProfileString(c.section, "LensLibSubdir", ""), "Sub") << c.kind;
        // The folder set above lands in exactly one place: in the section for the own kinds, in
        // the session for kind 1. The other place keeps its starting value, which this check and
        // the next compare.
        EXPECT_EQ(app->GetProfileString("CorvennaDlg", "LensLibDir", ""), own ? "/elsewhere/" : "/lenses/");
        EXPECT_EQ(SESSION::current()->viewFolder(SESSION::LENS_LIB_DIR),
                  own ? folder + "session-lenses/" : "/elsewhere/");
        // Kinds 4 and 2 share a section, so a "Sub" left behind by the first would let the second
        // pass without having written anything.
        app->WriteProfileString("LumaweaveDlg", "LensLibSubdir", "");
        app->WriteProfileString("CorvennaDlg", "LensLibSubdir", "");
    }
}

TEST_F(LibraryEntries, InBetweenCountsAreReadAsUnsignedAndSetOnlyFromAPlainArray)
{
    // A picture file with keyframes, so that the program opens it too.
    const std::string entry = folder + "count.tsy";
    entry_files::makeAnimation(entry, {"a", "b", "c"}, 40, 30);
    AUTO_ARGS read = argsOf("GetAnimLibInterFrameNumArray");
    read[0].s = entry;
    ASSERT_EQ(call("GetAnimLibInterFrameNumArray", read).i, 1);
    // The counts are read back with an element type, unlike the bare VT_ARRAY that the setting
    // below is shown to take.
    EXPECT_EQ(read[1].v.vt, VT_ARRAY | VT_UI4);
    ASSERT_EQ(read[1].v.array.bounds.size(), 1u);
    EXPECT_EQ(read[1].v.array.bounds[0].lower, 0);
    EXPECT_EQ(read[1].v.array.bytes.size(), std::size_t(read[1].v.array.bounds[0].count) * 4);

    // SetInterFrameNums works on an open picture, found by the path that OpenPicture returns, not
    // on an entry in a file.
    AUTO_ARGS open = argsOf("OpenPicture");
    open[0].s = entry;
    const std::string path = call("OpenPicture", open).s;
    ASSERT_FALSE(path.empty());
    const int32_t counts[3] = {2, 5, 7};
    AUTO_VARIANT longs = bytesVariant(std::string(reinterpret_cast<const char *>(counts), sizeof counts));
    // bytesVariant has counted 12 bytes; the call wants the 3 elements counted.
    longs.array.bounds = {{3, 0}};
    struct CASE {
        // Bytes and bounds are the same in all cases, so the type alone decides. The accepted case
        // comes last, and the values checked after the loop are the ones it set.
        uint16_t vt;
        bool ok;
    } cases[] = {{VT_ARRAY | VT_I4, false}, {VT_ARRAY | VT_UI1, false}, {VT_I4, false}, {VT_ARRAY, true}};
    for (const CASE &c : cases) {
        AUTO_ARGS args = argsOf("SetInterFrameNums");
        args[0].s = path;
        args[1].v = longs;
        args[1].v.vt = c.vt;
        EXPECT_EQ(call("SetInterFrameNums", args).i != 0, c.ok) << std::hex << c.vt;
    }
    EXPECT_EQ(entry_files::snapshotValues(CInterface::FindPicture(path)), (std::vector<int32_t>{2, 5, 7}));

    // A first bound that counts more elements than the bytes hold is read
    // only as far as the bytes go.
    AUTO_ARGS longer = argsOf("SetInterFrameNums");
    longer[0].s = path;
    // The length 4 is given because the literal holds zero bytes. It is one count of 9, stored low
    // byte first, under a bound that claims 1000.
    longer[1].v = bytesVariant(std::string("\x09\0\0\0", 4));
    longer[1].v.array.bounds = {{1000, 0}};
    EXPECT_EQ(call("SetInterFrameNums", longer).i, 1);
    EXPECT_EQ(entry_files::snapshotValues(CInterface::FindPicture(path))[0], 9);
    AUTO_ARGS elsewhere = argsOf("SetInterFrameNums");
    elsewhere[0].s = folder + "not-open.tsy";
    // The array is one that was accepted above, so the refusal comes from the path.
    elsewhere[1].v = longs;
    elsewhere[1].v.vt = VT_ARRAY;
    EXPECT_EQ(call("SetInterFrameNums", elsewhere).i, 0);
}

TEST_F(LibraryEntries, KeyframeRecordsReachTheLensImportOnlyWhenABoxMovedBeyondAHundredth)
{
    const std::string entry = folder + "lens.OPL";
    entry_files::makeLensLibrary(entry, folder + "source.tsy", {BBOX(5, 5, 20, 20)}, 40, 30);
    const std::string animation = folder + "anim.PAL";
    entry_files::makeAnimation(animation, {"a", "b"}, 40, 30);
    // For a lens the new box must differ from the old by more than 0.01 in some coordinate: 0.005
    // and -0.009 stay below that, 0.02 and -0.5 pass it, and the sign does not matter. An
    // animation entry takes the records even when nothing moved.
    struct CASE {
        const char *member;
        float by;
        bool passed;
    } cases[] = {
        {"ApplyLensLib", 0.0f, false},   {"ApplyLensLib", 0.005f, false}, {"ApplyLensLib", -0.009f, false},
        {"ApplyLensLib", 0.02f, true},   {"ApplyLensLib", -0.5f, true},   {"ApplyAnimLib", 0.005f, true},
        {"ApplyAnimLib", 0.0f, true},
    };
    for (const CASE &c : cases) {
        // A new picture for each case, so no case works on the result of an earlier one.
        const std::string path = currentPicture();
        AUTO_ARGS args = argsOf(c.member);
        args[0].s = path;
        // Wrapped in a string so that the contents are compared and not the pointers.
        args[1].s = std::string(c.member) == "ApplyLensLib" ? entry : animation;
        args[4].v = keyframeRecords(c.by);
        // Holding back the records is no failure: the entry is applied and the answer is 1 either
        // way.
        ASSERT_EQ(call(c.member, args).i, 1) << c.member << " " << c.by;
        // The import writes its inverse transform into the records it took.
        EXPECT_EQ(firstFloat(args[4].v) != 9.0f, c.passed)
            << c.member << " " << c.by;
        EXPECT_EQ(app->MainFrame()->IsAnimationMode() != FALSE, std::string(c.member) == "ApplyAnimLib")
            << "the main frame edits an animation after an animation entry";
    }
}

TEST_F(LibraryEntries, ArraysThatDoNotHoldWhatTheyClaimApplyNothing)
{
    const std::string entry = folder + "lens.OPL";
    entry_files::makeLensLibrary(entry, folder + "source.tsy", {BBOX(5, 5, 20, 20)}, 40, 30);
    const std::string path = currentPicture();
    std::string record(116 + 4, '\0');
    const int32_t tooLong = 400, changed = 1;
    // A text of 400 bytes from offset 112 would end at 512, but the array has 120 bytes.
    std::memcpy(record.data() + 108, &tooLong, 4);
    std::memcpy(record.data() + 104, &changed, 4);
    // `argument` is the slot that gets the bad array. The two keyframe cases move their boxes by
    // 1.0, well beyond a hundredth; unmoved records would not reach the lens import and their
    // source numbers would not matter.
    struct CASE {
        const char *what;
        int argument;
        AUTO_VARIANT value;
    } cases[] = {
        {"a placement of 16 bytes", 2, bytesVariant(std::string(16, '\0'))},
        {"a text running past its array", 3, bytesVariant(record)},
        {"a source numbered 11", 4, keyframeRecords(1.0f, 11)},
        {"a source numbered -1", 4, keyframeRecords(1.0f, -1)},
        {"bounds of 8 bytes", 5, bytesVariant(std::string(8, '\0'))},
    };
    const int before = lensCount();
    for (const CASE &c : cases) {
        AUTO_ARGS args = argsOf("ApplyLensLib");
        args[0].s = path;
        args[1].s = entry;
        // One bad array to a call, the other slots as argsOf gives them, so each refusal has a
        // single cause.
        args[std::size_t(c.argument)].v = c.value;
        EXPECT_EQ(call("ApplyLensLib", args).i, 0) << c.what;
        // Checked beside the answer, because a refusal must not leave a lens half applied in the
        // picture.
        EXPECT_EQ(lensCount(), before) << c.what;
    }
    AUTO_ARGS elsewhere = argsOf("ApplyLensLib");
    elsewhere[0].s = folder + "no-such-picture.tsy";
    elsewhere[1].s = entry;
    EXPECT_EQ(call("ApplyLensLib", elsewhere).i, 0);
}

TEST_F(LibraryEntries, AnAppliedLensIsPlacedBoundedUndoneAndRedone)
{
    const std::string entry = folder + "lens.OPL";
    entry_files::makeLensLibrary(entry, folder + "source.tsy", {BBOX(10, 20, 29, 39)}, 60, 50);
    const std::string path = currentPicture(80, 60);
    const int before = lensCount();
    AUTO_ARGS args = argsOf("ApplyLensLib");
    args[0].s = path;
    args[1].s = entry;
    // At (40, 30), scale 1, no rotation: the library's corner lands there.
    std::string placement(32, '\0');
    const int32_t x = 40, y = 30;
    const float one = 1.0f;
    // Position as two integers at 0 and 4, scale as two floats at 8 and 12; the remaining 16 of
    // the 32 bytes stay zero.
    std::memcpy(placement.data(), &x, 4);
    std::memcpy(placement.data() + 4, &y, 4);
    std::memcpy(placement.data() + 8, &one, 4);
    std::memcpy(placement.data() + 12, &one, 4);
    args[2].v = bytesVariant(placement);
    // The caller supplies the room for the four integers of the bounds; the call fills it in
    // place.
    args[5].v = bytesVariant(std::string(16, '\0'));
    ASSERT_EQ(call("ApplyLensLib", args).i, 1);
    EXPECT_EQ(lensCount(), before + 1);
    int32_t bounds[4] = {};
    std::memcpy(bounds, args[5].v.array.bytes.data(), sizeof bounds);
    // The bounds come back with the vertical edge first, the reverse of the placement: y 30 is in
    // bounds[0] and x 40 in bounds[1].
    EXPECT_EQ(bounds[0], 30) << "top";
    EXPECT_EQ(bounds[1], 40) << "left";
    EXPECT_EQ(automationEngine().outputMode, 1) << "a lens that is no still";

    AUTO_ARGS undo = argsOf("UndoLensLib");
    undo[0].s = path;
    EXPECT_EQ(call("UndoLensLib", undo).i, 1);
    EXPECT_EQ(lensCount(), before);
    AUTO_ARGS redo = argsOf("RedoLensLib");
    redo[0].s = path;
    EXPECT_EQ(call("RedoLensLib", redo).i, 1);
    EXPECT_EQ(lensCount(), before + 1);
    // The one undone entry has been redone already; a further redo answers 0.
    EXPECT_EQ(call("RedoLensLib", redo).i, 0) << "nothing left to redo";
    // The same undo with its second argument set; the lens goes in this form too.
    undo[1].i = 1;
    EXPECT_EQ(call("UndoLensLib", undo).i, 1);
    EXPECT_EQ(lensCount(), before);
    AUTO_ARGS flatten = argsOf("FlattenAll");
    // This path was never opened, so there is nothing to flatten; the picture's own path succeeds.
    flatten[0].s = folder + "other.tsy";
    EXPECT_EQ(call("FlattenAll", flatten).i, 0);
    flatten[0].s = path;
    EXPECT_EQ(call("FlattenAll", flatten).i, 1);
}

TEST_F(LibraryEntries, AStillEntryTakesTheBackgroundAsItsBaseWithoutAlpha)
{
    const std::string entry = folder + "still.OPL";
    // The last argument makes the entry a still, which gives output mode 5 below where an ordinary
    // lens gives 1.
    entry_files::makeLensLibrary(entry, folder + "source.tsy", {BBOX(2, 2, 9, 9)}, 20, 10, true);
    const std::string path = currentPicture(20, 10);
    // 200 pixels for 20 x 10, with a top byte of zero and a colour unlike the grey of the current
    // picture.
    object->MakeBackground(std::vector<uint32_t>(200, 0x00336699), 20, 10);
    AUTO_ARGS args = argsOf("ApplyLensLib");
    args[0].s = path;
    args[1].s = entry;
    ASSERT_EQ(call("ApplyLensLib", args).i, 1);
    EXPECT_EQ(automationEngine().outputMode, 5);
    // Pixel (0, 0) lies outside the entry's box, so it shows the base itself. The whole value is
    // compared: a top byte filled with 0xFF would fail.
    const uint32_t corner = entry_files::basePixel(CInterface::FindPicture(path), 0, 0);
    EXPECT_EQ(corner, 0x00336699u) << std::hex << corner;
}

TEST_F(LibraryEntries, UndoingAnEntryMakesThePictureAgainFromTheKeptImage)
{
    const std::string path = currentPicture(12, 8);
    AUTO_ARGS undoAll = argsOf("UndoAllLensLib");
    // The path slot goes both ways: the picture to undo goes in and the path of the new one comes
    // out. Later calls have to use the new path.
    undoAll[0].s = path;
    ASSERT_EQ(call("UndoAllLensLib", undoAll).i, 1);
    EXPECT_NE(undoAll[0].s, path) << "a new picture, named by its own path";
    AUTO_ARGS size = argsOf("GetDocSize");
    size[0].s = undoAll[0].s;
    ASSERT_EQ(call("GetDocSize", size).i, 1);
    // The new picture has the 12 x 8 of the imported one.
    EXPECT_EQ(size[1].i, 12);
    EXPECT_EQ(size[2].i, 8);
    AUTO_ARGS undoAnim = argsOf("UndoAnimLib");
    // The path that the first undo returned has to be good enough for a second one.
    undoAnim[0].s = undoAll[0].s;
    ASSERT_EQ(call("UndoAnimLib", undoAnim).i, 1);
    EXPECT_FALSE(undoAnim[0].s.empty());
    undoAnim[0].s = folder + "gone.tsy";
    EXPECT_EQ(call("UndoAnimLib", undoAnim).i, 0);
}

} // namespace
