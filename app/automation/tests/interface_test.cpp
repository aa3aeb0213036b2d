// The automation object's members run on an engine in the test process:
// properties, pictures by document path, thumbnails, stills and saves,
// source slots, recent images and the slide background.
#include "app/automation/tests/automation_fixture.h"

#include "editor/session.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/typed_lists.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/console.h"

#include "app/animation/effect_keyframe_dialog.h"

#include <QEvent>

#include <cctype>
#include <climits>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Low byte first, built by shifting, so the bytes come out the same whatever the byte order of the
// machine: 0x1234 is appended as 34 12.
void writeLe16(std::string &s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
// Splits the value into two halves and writes the low one first, which keeps the whole number
// little-endian: 0x464D4520 becomes 20 45 4D 46, the text " EMF".
void writeLe32(std::string &s, uint32_t v)
{
    writeLe16(s, uint16_t(v));
    writeLe16(s, uint16_t(v >> 16));
}

// Binary mode keeps bytes such as line ends as they are on disk, which the signature checks on
// saved pictures need. A file that cannot be opened yields an empty string, not an error.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is closed when the function returns, so the bytes
// are flushed before an engine call opens the same path.
void writeAll(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The number of pictures in the session's cache.
int cachedPictures()
{
    // Walks the list by its cursor calls: viewFirst and viewNext both report through `more`
    // whether they delivered a member, so an empty list counts as 0. Tests compare the result
    // before and after a call to see whether a picture stayed behind.
    PICTURE_CACHE *cache = nullptr;
    SESSION::current()->viewPictureCache(&cache);
    PICTURE_CACHE_LIST *list = nullptr;
    cache->viewList(&list);
    LL_Member member = nullptr;
    Boolean more = FALSE;
    int count = 0;
    for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more))
        ++count;
    return count;
}

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a path with non-ASCII bytes would produce where char is signed.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Written as 0xRRGGBB and read row by row from the top, so the usual 2 by 3 picture is red, green,
// then blue, white, then black, grey. The bitmap builder takes one entry per pixel, so a larger
// picture needs a longer list.
const std::vector<uint32_t> kColors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

} // namespace

// Builds a 24-bit bitmap in memory without a file header: a 40-byte info header, then the rows.
// The colours are indexed as y * w + x from the top left, so the list must hold at least w * h
// entries.
std::string automationTestDib(int32_t w, int32_t h, const std::vector<uint32_t> &colors)
{
    std::string d;
    writeLe32(d, 40);
    writeLe32(d, uint32_t(w));
    writeLe32(d, uint32_t(h));
    writeLe16(d, 1);
    writeLe16(d, 24);
    // Six zero fields of four bytes complete the header: 16 bytes were written before them, and 16
    // + 24 gives the 40 announced in its first field.
    for (int i = 0; i < 6; ++i)
        writeLe32(d, 0);
    // Bitmap rows are padded to a multiple of four bytes. For width 2 that is (6 + 3) / 4 * 4 = 8,
    // so a 2 by 3 picture has 24 bytes of pixels and 64 bytes in all.
    const int32_t rowBytes = (w * 3 + 3) / 4 * 4;
    // A positive height in the header means the bottom row is stored first, hence the loop from h
    // - 1 down to 0. Running it upwards would turn the picture upside down.
    for (int32_t y = h - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = colors[std::size_t(y * w + x)];
            // The format stores blue, green, red, while the colour has red in its high byte, so
            // the lowest byte goes first: 0xFF0000 becomes 00 00 FF.
            row.append({char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)});
        }
        row.resize(std::size_t(rowBytes), '\0');
        d += row;
    }
    return d;
}

// Builds a minimal enhanced metafile that fills its whole area with one colour. The colour has red
// in its low byte, the reverse of the bitmap builder's list: 0x000000FF is red here and 0x00FF0000
// is blue.
std::string automationTestEmf(uint32_t colorRef)
{
    auto record = [](uint32_t type, std::vector<int32_t> fields) {
        std::string r;
        writeLe32(r, type);
        // A record's size counts its own type and size fields, 8 bytes, besides the data. The
        // rectangle with four fields is therefore 8 + 16 = 24 bytes long; a wrong size would put a
        // reader at the wrong start of the next record.
        writeLe32(r, uint32_t(8 + fields.size() * 4));
        for (int32_t f : fields)
            writeLe32(r, uint32_t(f));
        return r;
    };
    std::string h;
    writeLe32(h, 1);
    writeLe32(h, 88);
    // Bounds in pixels, then the frame in hundredths of a millimetre. They agree with the device
    // size written further down: 1000 pixels over 100 mm is 10 per mm, the frame of 100 is 1 mm,
    // and the bounds 0 to 9 are those 10 pixels.
    for (int32_t v : {0, 0, 9, 9, 0, 0, 100, 100})
        writeLe32(h, uint32_t(v));
    writeLe32(h, 0x464D4520);
    writeLe32(h, 0x10000);
    for (int i = 0; i < 2; ++i)
        writeLe32(h, 0);
    writeLe16(h, 1);
    writeLe16(h, 0);
    for (int i = 0; i < 3; ++i)
        writeLe32(h, 0);
    // Device size in pixels and in millimetres. These 16 bytes bring the header to the 88 stated
    // in its second field, so any field added here has to change that number too.
    for (int32_t v : {1000, 1000, 100, 100})
        writeLe32(h, uint32_t(v));
    // Creates a solid brush as object 1, selects it, draws a rectangle and ends the file. The
    // rectangle reaches from -1000 to 1000, far beyond the 10 by 10 area, so its outline falls
    // outside and each visible pixel has the brush's colour.
    return h + record(39, {1, 0, int32_t(colorRef), 0}) + record(37, {1}) +
           record(43, {-1000, -1000, 1000, 1000}) + record(14, {0, 0, 0});
}

// ---- The table.

TEST_F(AutomationFixture, TheTableListsEighteenPropertiesAndFortyThreeMethodsOnceEach)
{
    int properties = 0, methods = 0, lastId = 0;
    std::set<std::string> names;
    // Ids must rise strictly from above 0, which also rules out duplicates, while the set catches
    // repeated names. A new entry therefore has to go where its id fits, and the two totals below
    // have to change with it.
    for (const DISPATCH_ENTRY &entry : CInterface::DispatchTable()) {
        (entry.property ? properties : methods) += 1;
        EXPECT_GT(entry.dispid, lastId) << entry.name;
        lastId = entry.dispid;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        // A property needs both accessors, even where its setter ignores the value, as AppDir's
        // does; a method needs its function pointer.
        EXPECT_TRUE(entry.property ? entry.get != nullptr && entry.set != nullptr : entry.method != nullptr)
            << entry.name;
    }
    EXPECT_EQ(properties, 18);
    EXPECT_EQ(methods, 43);
    // Pins two ids by name, since the checks on order and totals would still pass if members
    // swapped numbers.
    EXPECT_EQ(CInterface::FindMember("GetDocSize")->dispid, 31);
    EXPECT_EQ(CInterface::FindMember("SetupBackground")->dispid, 47);
}

// ---- Properties.

TEST_F(AutomationFixture, TheKeyframeValuesFollowTheEditorAndReadZeroWithoutOne)
{
    set("LoopPause", [] { AUTO_VALUE v; v.d = 2.9; return v; }());
    // With no editor attached the value set before is dropped, not kept for later: 2.9 went in and
    // 0 comes out.
    EXPECT_EQ(get("LoopPause").d, 0.0);
    EXPECT_EQ(get("FrameRate").i, 0);
    CEffectKeyframeDialog editor;
    automationEngine().keyframeEditor = &editor;
    set("LoopPause", [] { AUTO_VALUE v; v.d = 2.9; return v; }());
    // The fraction is cut off, not rounded, so 2.9 reads back as 2.
    EXPECT_EQ(get("LoopPause").d, 2.0);
    set("FrameRate", AUTO_VALUE::integer(24));
    EXPECT_EQ(get("FrameRate").i, 24);
    set("LoopOn", AUTO_VALUE::integer(1));
    EXPECT_EQ(get("LoopOn").i, 1);
    // The engine state holds a plain pointer to the local dialog. It has to be cleared before the
    // dialog goes out of scope, or the state would keep the address of a destroyed object.
    automationEngine().keyframeEditor = nullptr;
}

TEST_F(AutomationFixture, AnEmptyExportFolderIsTheApplicationsExportImageFolder)
{
    set("ExportDir", AUTO_VALUE::text("/somewhere/else"));
    EXPECT_EQ(get("ExportDir").s, "/somewhere/else/") << "read back with a separator";
    set("ExportDir", AUTO_VALUE::text(""));
    EXPECT_EQ(get("ExportDir").s, std::string(SESSION::viewLibraryFolder()) + "Export Image/");
}

TEST_F(AutomationFixture, TheHostBackgroundColourBecomesTheSessionsBackground)
{
    set("HostBgColor", AUTO_VALUE::integer(0x000000FF));
    EXPECT_EQ(get("HostBgColor").i, 0x000000FF);
    COLOR *color = nullptr;
    SESSION::current()->viewBackgroundColor(&color);
    ASSERT_NE(color, nullptr);
    float r = 0, g = 0, b = 0;
    color->viewRGB(&r, &g, &b);
    // The host's colour has red in its low byte, so 0x000000FF must arrive as full red. If the
    // channels were read in the opposite order, blue would be 1 here instead.
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST_F(AutomationFixture, SwitchesAndIgnoredSettersReadAsStated)
{
    set("UseBackgroundFlag", AUTO_VALUE::integer(2));
    EXPECT_EQ(get("UseBackgroundFlag").i, 0) << "TRUE only for 1";
    set("UseBackgroundFlag", AUTO_VALUE::integer(1));
    EXPECT_EQ(get("UseBackgroundFlag").i, 1);
    const std::string appDir = get("AppDir").s;
    set("AppDir", AUTO_VALUE::text("/elsewhere/"));
    EXPECT_EQ(get("AppDir").s, appDir);
    AUTO_VALUE avi = get("AviOption");
    EXPECT_EQ(avi.v.vt, VT_ARRAY);
    ASSERT_EQ(avi.v.array.bytes.size(), 64u);
    AUTO_VALUE other;
    // The new value has the same type and 64-byte length as the one read, so only its content
    // differs. The setter accepts the call without failing, but the old bytes must still be there
    // afterwards.
    other.v.vt = VT_ARRAY;
    other.v.array.bounds = {{64, 0}};
    other.v.array.bytes.assign(64, '\x7F');
    set("AviOption", other);
    EXPECT_EQ(get("AviOption").v.array.bytes, avi.v.array.bytes);
    EXPECT_EQ(get("Attributions").i, 24);
    set("Attributions", AUTO_VALUE::integer(7));
    EXPECT_EQ(get("Attributions").i, 7);
    set("UserName", AUTO_VALUE::text("Ada"));
    EXPECT_EQ(get("UserName").s, "Ada");
}

// ---- Pictures.

TEST_F(AutomationFixture, WithoutAPictureTheThumbnailIsTrueAndTheOutputsUntouched)
{
    AUTO_ARGS args = argsOf("FetchImageThumbnail");
    // The 77 and the VT_I4 type are markers: the call reports success, and only their survival
    // shows that nothing was written to the outputs.
    args[0].i = args[1].i = 10;
    args[2].i = 77;
    args[3].v.vt = VT_I4;
    EXPECT_EQ(call("FetchImageThumbnail", args).i, 1);
    EXPECT_EQ(args[2].i, 77);
    EXPECT_EQ(args[3].v.vt, VT_I4);
}

TEST_F(AutomationFixture, AnImportedBitmapBecomesTheCurrentPictureNamedByItsPath)
{
    bool ok = false;
    std::string path = importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    AUTO_ARGS size = argsOf("GetDocSize");
    EXPECT_EQ(call("GetDocSize", size).i, 1) << "an empty path names the current picture";
    EXPECT_EQ(size[1].i, 2);
    EXPECT_EQ(size[2].i, 3);
    if (!path.empty()) {
        size[0].s = path;
        EXPECT_EQ(call("GetDocSize", size).i, 1);
        size[0].s = upper(path);
        // A path without lower-case letters is equal to its upper-case form and would rightly be
        // found, so the check runs only when the two differ.
        if (size[0].s != path) {
            EXPECT_EQ(call("GetDocSize", size).i, 0) << "a path differing in case is not the current picture";
        }
    }
    // A picture is open at this point, so the 0 shows that an unknown path does not fall back to
    // the current picture as an empty one does.
    AUTO_ARGS keep = argsOf("KeepAppliedEffect");
    keep[0].s = "/no/such/picture";
    EXPECT_EQ(call("KeepAppliedEffect", keep).i, 0);
}

TEST_F(AutomationFixture, TheThumbnailFitsTheBoxInRowsOfPaddedPixels)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    AUTO_ARGS args = argsOf("FetchImageThumbnail");
    // The box equals the picture's 2 by 3 size, so nothing is scaled and the bytes can be compared
    // exactly. The third argument is the number of bytes per pixel.
    args[0].i = 2;
    args[1].i = 3;
    args[2].i = 3;
    ASSERT_EQ(call("FetchImageThumbnail", args).i, 1);
    EXPECT_EQ(args[2].i, 3);
    EXPECT_EQ(args[3].v.vt, VT_ARRAY);
    ASSERT_EQ(args[3].v.array.bounds.size(), 2u);
    EXPECT_EQ(args[3].v.array.bounds[0].count, 3);
    EXPECT_EQ(args[3].v.array.bounds[1].count, 8) << "width 2 at three bytes: 6 and 2 of padding";
    const std::string &bytes = args[3].v.array.bytes;
    ASSERT_EQ(bytes.size(), 24u);
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // literal would end. The last two bytes are the row's padding.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8)) << "red, green; blue first";
    // At four bytes per pixel a row is 2 * 4 = 8 bytes with no padding. The row length is the same
    // as before by coincidence, so it is the first pixel, now with an opaque fourth byte, that
    // shows the difference.
    args[2].i = 4;
    ASSERT_EQ(call("FetchImageThumbnail", args).i, 1);
    EXPECT_EQ(args[2].i, 4);
    EXPECT_EQ(args[3].v.array.bounds[1].count, 8);
    EXPECT_EQ(args[3].v.array.bytes.substr(0, 4), std::string("\x00\x00\xFF\xFF", 4));
}

// A thumbnail box so large that the picture scaled into it could not be
// handed over is refused; the engine goes on serving.
TEST_F(AutomationFixture, AThumbnailTooLargeToHandOverIsRefused)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    // The 30000 by 45000 box has the picture's 2:3 shape, so it is filled completely: 90000 bytes
    // a row times 45000 rows is 4,050,000,000, beyond INT32_MAX yet below 2^32. The 200 by 300 box
    // needs only 180,000 bytes and must pass.
    const struct {
        int32_t width, height;
        int ok;
    } cases[] = {{100000, 100000, 0}, {INT32_MAX, INT32_MAX, 0}, {30000, 45000, 0}, {200, 300, 1}, {2, 3, 1}};
    for (const auto &c : cases) {
        AUTO_ARGS args = argsOf("FetchImageThumbnail");
        args[0].i = c.width;
        args[1].i = c.height;
        args[2].i = 3;
        EXPECT_EQ(call("FetchImageThumbnail", args).i, c.ok) << c.width << " x " << c.height;
        if (c.ok == 0) {
            EXPECT_TRUE(args[3].v.array.bounds.empty()) << c.width << " x " << c.height;
        }
    }
}

// A picture whose document was closed is no longer named by its path: the
// members that name it fail quietly and touch nothing.
TEST_F(AutomationFixture, AClosedPictureIsNoLongerFoundByItsPath)
{
    bool ok = false;
    const std::string path = importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    AUTO_ARGS close = argsOf("CloseDoc");
    close[0].s = path;
    ASSERT_EQ(call("CloseDoc", close).i, 1);
    // Qt holds back deferred deletions until an event loop handles them, and none runs here.
    // Delivering them by hand makes the closed document really go before its path is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string saved = tempFolder() + "closed-copy.png";
    // A copy left by an earlier run would make the final check on this file fail, so it is removed
    // first.
    std::filesystem::remove(saved);
    AfxScriptReset();
    for (const char *member : {"GetDocSize", "KeepAppliedEffect", "FlattenAll", "SaveDocumentAs"}) {
        AUTO_ARGS args = argsOf(member);
        args[0].s = path;
        if (std::string(member) == "SaveDocumentAs")
            args[1].s = saved;
        EXPECT_EQ(call(member, args).i, 0) << member;
    }
    EXPECT_FALSE(std::filesystem::exists(saved));
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(AfxScriptAsked().empty()) << "no message: " << AfxScriptAsked().front();
}

TEST_F(AutomationFixture, CloseDocClosesOnlyTheExactPath)
{
    bool ok = false;
    std::string path = importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(path.empty());
    ASSERT_NE(upper(path), path);
    // Taken before the refused calls, so the count proves twice: unchanged after wrong paths, and
    // one less after the exact path.
    const std::size_t open = documentCount();
    AUTO_ARGS close = argsOf("CloseDoc");
    close[0].s = "/no/such/picture";
    EXPECT_EQ(call("CloseDoc", close).i, 0);
    if (!path.empty() && upper(path) != path) {
        close[0].s = upper(path);
        EXPECT_EQ(call("CloseDoc", close).i, 0);
    }
    EXPECT_EQ(documentCount(), open);
    close[0].s = path;
    EXPECT_EQ(call("CloseDoc", close).i, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(documentCount(), open - 1);
    // An empty path means the current picture, so this can only be refused once the sole document
    // is gone.
    close[0].s = "";
    EXPECT_EQ(call("CloseDoc", close).i, 0) << "no current editor is left";
}

TEST_F(AutomationFixture, ImportImageWithNothingToImportIsFalse)
{
    AUTO_ARGS args = argsOf("ImportImage");
    EXPECT_EQ(call("ImportImage", args).i, 0) << "no data object and an empty clipboard";
    args[0].data.push_back({1, "text"});
    EXPECT_EQ(call("ImportImage", args).i, 0) << "no format of a picture";
    // The whole bitmap is 64 bytes: 40 of header and 24 of rows. Cutting it at 50 leaves a
    // complete header that promises more pixels than the 10 bytes that follow.
    args[0].data = {{8, automationTestDib(2, 3, kColors).substr(0, 50)}};
    EXPECT_EQ(call("ImportImage", args).i, 0) << "a bitmap shorter than its rows";
    EXPECT_EQ(documentCount(), 0u);
}

TEST_F(AutomationFixture, AnEnhancedMetafileBeforeAnyBackgroundFailsOutright)
{
    AUTO_ARGS args = argsOf("ImportImage");
    args[0].data.push_back({14, automationTestEmf(0x00FF0000)});
    // The failure arrives as an exception, unlike the plain 0 for unusable data. The same kind of
    // import succeeds once SetupBackground has run, so the order of the two calls matters.
    EXPECT_THROW(call("ImportImage", args), AUTO_FAILURE);
    EXPECT_EQ(documentCount(), 0u);
}

TEST_F(AutomationFixture, TheStillOfAStillEntryGoesToAFileOfItsOwn)
{
    bool ok = false;
    std::string path = importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    automationEngine().outputMode = 5;
    const char *oldTmp = std::getenv("TMP");
    const char *oldTemp = std::getenv("TEMP");
    // The values are copied into strings because the pointers from getenv may no longer be valid
    // once the environment is changed. The pointers themselves are later only compared with null.
    std::string saveTmp = oldTmp != nullptr ? oldTmp : "", saveTemp = oldTemp != nullptr ? oldTemp : "";
    ::unsetenv("TMP");
    ::unsetenv("TEMP");
    AUTO_ARGS args = argsOf("ExportImage");
    EXPECT_EQ(call("ExportImage", args).i, 0);
    EXPECT_EQ(args[1].s, "") << "nowhere to write";
    std::string folder = tempFolder() + "stills/";
    std::filesystem::create_directories(folder);
    ::setenv("TMP", folder.c_str(), 1);
    AUTO_ARGS first = argsOf("ExportImage"), second = argsOf("ExportImage");
    // The return value is 0 here as well as in the failed case above, so a caller has to look at
    // the path in the second argument to tell them apart.
    EXPECT_EQ(call("ExportImage", first).i, 0) << "the still comes back by its path, not as TRUE";
    EXPECT_EQ(call("ExportImage", second).i, 0);
    // Searching backwards from position 0 can match only at the start, which makes this a test
    // that the path begins with the folder.
    EXPECT_EQ(first[1].s.rfind(folder, 0), 0u) << first[1].s;
    EXPECT_NE(first[1].s, second[1].s) << "two stills never share a file";
    EXPECT_EQ(readAll(first[1].s).substr(1, 3), "PNG");
    ::unsetenv("TMP");
    // Restored only if it was set before; otherwise it stays unset, which is not the same as being
    // set to an empty string.
    if (oldTmp != nullptr)
        ::setenv("TMP", saveTmp.c_str(), 1);
    if (oldTemp != nullptr)
        ::setenv("TEMP", saveTemp.c_str(), 1);
    std::filesystem::remove_all(folder);
}

TEST_F(AutomationFixture, ExportImageOffersThePictureOnTheClipboard)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    AUTO_ARGS args = argsOf("ExportImage");
    ASSERT_EQ(call("ExportImage", args).i, 1);
    // What went to the clipboard comes back as a picture of the same size.
    AUTO_ARGS again = argsOf("ImportImage");
    // The arguments carry no data object, so the import has to take the picture from the clipboard
    // that ExportImage has just filled.
    ASSERT_EQ(call("ImportImage", again).i, 1);
    AUTO_ARGS size = argsOf("GetDocSize");
    ASSERT_EQ(call("GetDocSize", size).i, 1);
    EXPECT_EQ(size[1].i, 2);
    EXPECT_EQ(size[2].i, 3);
}

TEST_F(AutomationFixture, SaveDocumentAsTakesItsFormatFromTheExtensionInAnyCase)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    // Each case gives the bytes expected at an offset in the saved file. A .tif name is expected
    // to produce PNG content, whose letters start at offset 1; "GIF8" is the part common to both
    // GIF versions.
    struct {
        const char *name;
        std::string magic;
        std::size_t at;
    } cases[] = {
        {"a.jpg", "\xFF\xD8", 0}, {"b.JPG", "\xFF\xD8", 0}, {"c.gif", "GIF8", 0},
        {"d.Gif", "GIF8", 0},     {"e.tif", "PNG", 1},      {"f.TIF", "PNG", 1},
    };
    for (const auto &c : cases) {
        AUTO_ARGS args = argsOf("SaveDocumentAs");
        args[1].s = tempFolder() + c.name;
        args[2].i = 256;
        EXPECT_EQ(call("SaveDocumentAs", args).i, 1) << c.name;
        EXPECT_EQ(readAll(args[1].s).substr(c.at, c.magic.size()), c.magic) << c.name;
        std::filesystem::remove(args[1].s);
    }
    AUTO_ARGS missing = argsOf("SaveDocumentAs");
    missing[0].s = "/no/such/picture";
    missing[1].s = tempFolder() + "g.jpg";
    EXPECT_EQ(call("SaveDocumentAs", missing).i, 0);
}

// ---- Source slots and recent images.

TEST_F(AutomationFixture, RecentImagesCountUpToTheFirstEmptyEntry)
{
    AUTO_ARGS count = argsOf("GetNumberOfRecentImages");
    EXPECT_EQ(call("GetNumberOfRecentImages", count).i, 0);
    EXPECT_EQ(count[0].i, 10);
    // Index 2 is left out on purpose. Entries 0, 1 and 3 are filled, but counting stops at the
    // gap, so the result is 2 and not 3.
    for (int32_t index : {0, 1, 3}) {
        AUTO_ARGS setPath = argsOf("SetRecentImagePath");
        setPath[0].i = index;
        setPath[1].s = "/pictures/" + std::to_string(index) + ".png";
        EXPECT_EQ(call("SetRecentImagePath", setPath).i, 1);
    }
    EXPECT_EQ(call("GetNumberOfRecentImages", count).i, 2);
}

TEST_F(AutomationFixture, SlotsAndIndexesOutsideZeroToNineAreRefused)
{
    // -1 and 10 lie directly beside the valid range; the other two are the limits of a 16-bit
    // number. Where a path is needed a non-empty one is given.
    for (int32_t index : {-1, 10, 32767, -32768}) {
        AUTO_ARGS setPath = argsOf("SetRecentImagePath");
        setPath[0].i = index;
        setPath[1].s = "/pictures/x.png";
        EXPECT_EQ(call("SetRecentImagePath", setPath).i, 0) << index;
        AUTO_ARGS recent = argsOf("GetRecentImage");
        recent[0].i = index;
        EXPECT_EQ(call("GetRecentImage", recent).i, 0) << index;
        AUTO_ARGS name = argsOf("GetSrcFileName");
        name[0].i = index;
        EXPECT_EQ(call("GetSrcFileName", name).i, 0) << index;
        AUTO_ARGS source = argsOf("SetSrcImage");
        source[0].i = index;
        EXPECT_EQ(call("SetSrcImage", source).i, 0) << index;
        AUTO_ARGS image = argsOf("GetSourceImage");
        image[0].i = index;
        image[1].s = "/pictures/x.png";
        EXPECT_EQ(call("GetSourceImage", image).i, 0) << index;
    }
}

TEST_F(AutomationFixture, MeasuringAFileOutsideTheSlotsLeavesNoPictureBehind)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    const std::string file = tempFolder() + "measured.png";
    AUTO_ARGS save = argsOf("SaveDocumentAs");
    save[1].s = file;
    ASSERT_EQ(call("SaveDocumentAs", save).i, 1);
    // Counted after the save, so pictures that the import or the save put in the cache are not
    // blamed on the measuring.
    const int before = cachedPictures();
    // Unlike the slot members, GetImageSize accepts these numbers: it measures the file and
    // returns 1, but must not keep the picture, as no slot exists to hold it.
    for (int32_t slot : {-1, 10, 12}) {
        AUTO_ARGS args = argsOf("GetImageSize");
        args[0].i = slot;
        args[1].s = file;
        EXPECT_EQ(call("GetImageSize", args).i, 1) << slot;
        EXPECT_EQ(args[2].i, 2) << slot;
        EXPECT_EQ(args[3].i, 3) << slot;
        EXPECT_EQ(cachedPictures(), before) << "slot " << slot << " left its picture in the cache";
    }
    std::filesystem::remove(file);
}

// Another program's image file serves as a source image and as the slide
// background as often as it is asked for: each look leaves the holds on
// the picture as they were and lets a picture loaded only for it go.
TEST_F(AutomationFixture, AnImageFileServesAsSourceAndBackgroundEveryTime)
{
    bool ok = false;
    importDib(automationTestDib(2, 3, kColors), &ok);
    ASSERT_TRUE(ok);
    const std::string file = tempFolder() + "source.png";
    AUTO_ARGS save = argsOf("SaveDocumentAs");
    save[1].s = file;
    ASSERT_EQ(call("SaveDocumentAs", save).i, 1);
    std::string console;
    // The capture keeps writing to this local string until it is reset, so it must be switched off
    // before the string goes out of scope. An empty capture at the end means no round printed a
    // complaint.
    setConsoleCapture(&console);
    for (int round = 0; round < 3; ++round) {
        AUTO_ARGS image = argsOf("GetSourceImage");
        image[0].i = 3;
        image[1].s = file;
        // A 10 by 10 box would let the 2 by 3 picture grow more than three times, but the
        // enlargement stops at two: 4 by 6 pixels of four bytes, 96 bytes.
        image[2].i = 10;
        image[3].i = 10;
        EXPECT_EQ(call("GetSourceImage", image).i, 1) << round;
        EXPECT_EQ(image[6].i, 2) << round;
        EXPECT_EQ(image[7].i, 3) << round;
        // Twice the size, the most a preview is enlarged.
        EXPECT_EQ(image[4].v.array.bytes.size(), std::size_t(4 * 6 * 4)) << round;
    }
    // Counted only now, so a picture still held for source slot 3 belongs to the starting number
    // and only what the background calls leave behind would show.
    const int before = cachedPictures();
    for (int round = 0; round < 2; ++round) {
        // Emptied each round so that the check for a filled background cannot pass on the result
        // of the round before.
        object->m_background.clear();
        AUTO_ARGS background = argsOf("SetupBackgroundFromFile");
        background[0].s = file;
        EXPECT_EQ(call("SetupBackgroundFromFile", background).i, 1) << round;
        EXPECT_EQ(object->m_bgWidth, 2) << round;
        EXPECT_EQ(object->m_bgHeight, 3) << round;
        EXPECT_FALSE(object->m_background.empty()) << round;
        EXPECT_EQ(cachedPictures(), before) << "round " << round << " left its picture behind";
    }
    setConsoleCapture(nullptr);
    EXPECT_EQ(console, "");
    std::filesystem::remove(file);
}

// A folder named where a picture file is expected is no picture: nothing
// is measured or made, and no message about an open file is shown.
TEST_F(AutomationFixture, AFolderNamedAsAPictureIsNone)
{
    const std::string folder = tempFolder() + "not-a-picture.png";
    std::filesystem::create_directories(folder);
    AfxScriptReset();
    AUTO_ARGS size = argsOf("GetImageSize");
    size[0].i = -1;
    size[1].s = folder;
    // The call itself still succeeds for a folder; that nothing was measured shows only in the
    // width and height of 0.
    EXPECT_EQ(call("GetImageSize", size).i, 1);
    EXPECT_EQ(size[2].i, 0);
    EXPECT_EQ(size[3].i, 0);
    AUTO_ARGS slot = argsOf("GetSourceImage");
    slot[0].i = 2;
    slot[1].s = folder;
    slot[2].i = slot[3].i = 10;
    EXPECT_EQ(call("GetSourceImage", slot).i, 1);
    EXPECT_TRUE(slot[4].v.array.bytes.empty());
    for (const std::string &line : AfxScriptAsked())
        ADD_FAILURE() << "asked: " << line;
    std::filesystem::remove(folder);
}

// ---- The slide background.

TEST_F(AutomationFixture, TheBackgroundsSizeIsItsPointsAtTheScreensDotsPerInch)
{
    const std::string file = tempFolder() + "slide.emf";
    writeAll(file, automationTestEmf(0x00FF0000));
    // A point is 1/72 inch, so 100 points are 100 pixels at 72 dots per inch. At 96 they are
    // 133.3, rounded up to 134. The order matters: the checks after the loop use the 96 case,
    // where the height of 10 points becomes 13.3 and so 14.
    for (auto [dpi, pixels] : {std::pair{72, 100}, std::pair{96, 134}}) {
        automationEngine().dotsPerInchX = automationEngine().dotsPerInchY = dpi;
        AUTO_ARGS args = argsOf("SetupBackground");
        args[3].i = 100;
        args[4].i = 10;
        args[5].i = 100;
        args[6].i = 10;
        args[8].s = file;
        EXPECT_EQ(call("SetupBackground", args).i, 1) << dpi;
        EXPECT_EQ(object->m_bgWidth, pixels) << dpi;
    }
    EXPECT_EQ(get("HostBgColor").i, 0x00FF0000) << "a pure blue background";
    EXPECT_EQ(object->m_background.size(), std::size_t(134 * 14 * 4));
    ASSERT_GE(object->m_background.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(object->m_background.begin(), object->m_background.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255})) << "alpha, red, green, blue";
    std::filesystem::remove(file);
}

TEST_F(AutomationFixture, AnEmptyBackgroundKeepsTheHostColour)
{
    set("HostBgColor", AUTO_VALUE::integer(0x00123456));
    object->MakeBackground({}, 0, 0);
    EXPECT_EQ(get("HostBgColor").i, 0x00123456);
    // Pixels passed here have blue in the low byte, whereas HostBgColor has red there, so
    // 0x000000FF in gives 0x00FF0000 back.
    object->MakeBackground({0x000000FF}, 1, 1);
    EXPECT_EQ(get("HostBgColor").i, 0x00FF0000) << "one pure blue pixel";
}

TEST_F(AutomationFixture, AMetafileImportedOverTheBackgroundKeepsItsUnmodifiedThumbnail)
{
    const std::string file = tempFolder() + "slide2.emf";
    writeAll(file, automationTestEmf(0x0000FF00));
    automationEngine().dotsPerInchX = automationEngine().dotsPerInchY = 72;
    AUTO_ARGS background = argsOf("SetupBackground");
    // At 72 dots per inch 8 points are exactly 8 pixels, so the imported picture's width can be
    // compared without rounding.
    background[3].i = background[4].i = 8;
    background[5].i = background[6].i = 8;
    background[8].s = file;
    ASSERT_EQ(call("SetupBackground", background).i, 1);
    AUTO_ARGS args = argsOf("ImportImage");
    // The slide is green and this metafile red, so the first thumbnail pixel tells which of the
    // two the section was kept from.
    args[0].data.push_back({14, automationTestEmf(0x000000FF)});
    ASSERT_EQ(call("ImportImage", args).i, 1);
    AUTO_ARGS size = argsOf("GetDocSize");
    ASSERT_EQ(call("GetDocSize", size).i, 1);
    EXPECT_EQ(size[1].i, 8) << "the background's size";
    AUTO_ARGS thumb = argsOf("FetchUnmodifiedImageThumbnail");
    thumb[0].i = 4;
    thumb[1].i = 4;
    thumb[2].i = 4;
    ASSERT_EQ(call("FetchUnmodifiedImageThumbnail", thumb).i, 1);
    EXPECT_EQ(thumb[3].v.array.bounds[0].count, 4);
    EXPECT_EQ(thumb[3].v.array.bytes.substr(0, 4), std::string("\x00\x00\xFF\xFF", 4)) << "the red of the metafile";
    // The same arguments are used again after a bitmap has become the current picture; the section
    // of the earlier metafile must not be served for it.
    importDib(automationTestDib(2, 3, kColors));
    EXPECT_EQ(call("FetchUnmodifiedImageThumbnail", thumb).i, 0) << "a bitmap import keeps no section";
    std::filesystem::remove(file);
}

TEST_F(AutomationFixture, ASlideThatIsNoMetafileIsRefusedWithItsMessage)
{
    const std::string text = tempFolder() + "not-a-slide.emf";
    writeAll(text, "just words, no records");
    const std::string folder = tempFolder() + "slide-folder.emf";
    std::filesystem::create_directories(folder);
    struct {
        std::string file;
        const char *message;
    } cases[] = {
        {tempFolder() + "no-such-slide.emf", "Error Opening File"},
        // A folder opens as a stream but cannot be read.
        {folder, "Error Opening File"},
        {text, "Not a Valid Metafile"},
    };
    for (const auto &c : cases) {
        // Cleared for each case, since the first two expect the same message and one left from an
        // earlier round could confuse the check.
        AfxScriptReset();
        AUTO_ARGS args = argsOf("SetupBackground");
        args[3].i = args[4].i = args[5].i = args[6].i = 10;
        args[8].s = c.file;
        EXPECT_EQ(call("SetupBackground", args).i, 0) << c.file;
        bool shown = false;
        // The message and the file name must stand in the same recorded line; finding them in two
        // separate lines does not count.
        for (const std::string &line : AfxScriptAsked())
            shown = shown || (line.find(c.message) != std::string::npos && line.find(c.file) != std::string::npos);
        EXPECT_TRUE(shown) << c.message << " with the file name as caption";
    }
    EXPECT_TRUE(object->m_background.empty()) << "no background was made";
    std::filesystem::remove(text);
    std::filesystem::remove(folder);
}

