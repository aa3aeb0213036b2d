// The animation export through the main frame's message and the export
// dialog (answered by the script): sequence names, one-file GIF and AVI,
// the selected keyframes to the document's writer, and the web page with
// and without the JDK's archiver.
#include "app/animation/anim_file_dialog.h"
#include "app/res/applet_resources.h"
#include "app/shell/tests/keyframes_fixture.h"
#include "formats/dialogs/format_option_dialogs.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/frame_list_avi.h"
#include "platform/tests/avi_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AnimExport : public KeyframesFixture {
protected:
    void SetUp() override
    {
        KeyframesFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "lw-export-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = std::string(pattern) + "/";
        CShellKeyframes::s_lastExtension = "gif";
        CShellKeyframes::s_lastFilterIndex = 1;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        KeyframesFixture::TearDown();
    }
    // The file names in the export folder.
    std::set<std::string> files()
    {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // One export through the dialog of the name, then Cancel.
    void exportThroughTheDialog(const std::string &name, DWORD filterIndex = 1)
    {
        CShellKeyframes::s_lastFilterIndex = filterIndex;
        AfxScriptAnswer("file", (folder + name).c_str());
        AfxScriptAnswer("dialog", "ok");
        AfxScriptAnswer("dialog", "cancel");
        CSize size;
        frame()->SendMessage(WM_ANIM_EXPORT, 0, LPARAM(&size));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    static std::string readAll(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The graphic control extensions of a GIF: one a frame.
    static int gifFrames(const std::string &bytes)
    {
        int frames = 0;
        for (size_t i = 0; i + 2 < bytes.size(); ++i)
            if (uint8_t(bytes[i]) == 0x21 && uint8_t(bytes[i + 1]) == 0xF9 && bytes[i + 2] == 4)
                ++frames;
        return frames;
    }
    std::string folder;
};

TEST(SequenceNames, JpegIsPlainEveryOtherTypeFiveDigits)
{
    struct CASE {
        int32_t number;
        const char *extension, *name;
    } cases[] = {
        {0, ".jpg", "B0.jpg"},       {11, ".jpg", "B11.jpg"},       {12345, ".jpg", "B12345.jpg"},
        {0, ".png", "B00000.png"},   {3, ".JPG", "B00003.JPG"},     {99999, ".tif", "B99999.tif"},
        {123456, ".png", "B123456.png"}, {7, ".gif", "B00007.gif"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CShellKeyframes::SequenceFrameName("B", c.number, c.extension), c.name);
}

// The export hands the picture's size back and to the Keyframes window's
// player, which shows the frames at that size.
TEST_F(AnimExport, TheExportGivesThePicturesSizeToThePlayer)
{
    addKeyframes({1, 1});
    int32_t width = 0, height = 0;
    picture->viewRefSize(&width, &height);
    ASSERT_GT(width, 0);
    CAnimPreviewDialog &player = window()->Player();
    player.SetLargeViewRect(1, 1);
    AfxScriptAnswer("dialog", "cancel");
    CSize size;
    frame()->SendMessage(WM_ANIM_EXPORT, 0, LPARAM(&size));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(size.cx, width);
    EXPECT_EQ(size.cy, height);
    EXPECT_EQ(player.GetDisplayMode(), 1);
    EXPECT_EQ(player.GetPreviewSize().cx, width);
    EXPECT_EQ(player.GetPreviewSize().cy, height);
    EXPECT_TRUE(player.AreFramesReady());
}

// Sequences through the dialog: every frame of the animation a file named
// by its number; Cancel after an export ends the loop and frees the frames.
TEST_F(AnimExport, SequencesNameTheirFrames)
{
    addKeyframes({2, 3, 0});
    struct CASE {
        const char *name;
        std::set<std::string> expected;
    } cases[] = {
        {"B.png", {"B00000.png", "B00001.png", "B00002.png", "B00003.png", "B00004.png", "B00005.png", "B00006.png",
                   "B00007.png"}},
        {"B.jpg", {"B0.jpg", "B1.jpg", "B2.jpg", "B3.jpg", "B4.jpg", "B5.jpg", "B6.jpg", "B7.jpg"}},
        {"B.JPG", {"B00000.JPG", "B00001.JPG", "B00002.JPG", "B00003.JPG", "B00004.JPG", "B00005.JPG", "B00006.JPG",
                   "B00007.JPG"}},
    };
    for (const CASE &c : cases) {
        for (const std::string &name : files())
            fs::remove(folder + name);
        exportThroughTheDialog(c.name);
        EXPECT_EQ(files(), c.expected) << c.name;
        EXPECT_FALSE(keyframes()->HasFrameLists()) << "freed when the dialog was cancelled";
    }
    // The export remembers the last extension and filter for the next.
    EXPECT_EQ(CShellKeyframes::s_lastExtension, "JPG");
}

// One animated GIF of every frame, and an AVI movie, through the dialog.
TEST_F(AnimExport, OneFileHoldsEveryFrame)
{
    addKeyframes({2, 3, 0});
    exportThroughTheDialog("anim.gif", 1);
    ASSERT_TRUE(fs::exists(folder + "anim.gif"));
    EXPECT_EQ(gifFrames(readAll(folder + "anim.gif")), 8);
    exportThroughTheDialog("movie.avi", 2);
    ASSERT_TRUE(fs::exists(folder + "movie.avi"));
    if (avi_oracle::haveFfmpeg()) {
        const auto probed = avi_oracle::probe(folder + "movie.avi");
        EXPECT_EQ(probed.at("nb_read_frames"), "8");
        EXPECT_EQ(probed.at("r_frame_rate"), "30/1");
    }
    EXPECT_EQ(files(), (std::set<std::string>{"anim.gif", "movie.avi"})) << "no staging file left";
}

// The movie's pause and range as the options record gives them.
TEST_F(AnimExport, MoviePauseAndRange)
{
    if (!avi_oracle::haveFfmpeg())
        GTEST_SKIP() << "ffprobe is not installed";
    addKeyframes({2, 3, 0});
    COMPVARS block = COMPVARS::Defaults();
    struct CASE {
        int32_t pause, rangeMode, first, last;
        const char *frames;
    } cases[] = {
        {1, ANIM_RANGE_ENTIRE, 0, 0, "23"},   // 8 + 15 × 1000 × 0.001 + 0.51
        {0, ANIM_RANGE_FROM_TO, 2, 4, "3"},   // frames 2, 3 and 4
        {0, ANIM_RANGE_FROM_TO, 6, 40, "2"},  // held to the list
    };
    int n = 0;
    for (const CASE &c : cases) {
        ANIM_EXPORT_PARAMS params;
        params.frameRate = 15;
        params.loopPause = c.pause;
        params.rangeMode = c.rangeMode;
        params.firstFrame = c.first;
        params.lastFrame = c.last;
        params.aviOptions = &block;
        params.path = folder + "m" + std::to_string(n++) + ".avi";
        frame()->SendMessage(WM_ANIM_EXPORT_SINGLE_FILE, 0, LPARAM(&params));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(avi_oracle::probe(params.path).at("nb_read_frames"), c.frames) << params.path;
    }
}

// The selected keyframes to the document's writer: a GIF of their frames,
// each keyframe followed by its in-between frames.
TEST_F(AnimExport, TheSelectedKeyframesAsAGif)
{
    addKeyframes({2, 3, 0});
    window()->Strip().SelectAll(TRUE);
    CSaveGifDialog gif(TRUE, 256, FALSE, FALSE, nullptr);
    ANIM_EXPORT_PARAMS params;
    params.frameRate = 10;
    params.options = &gif;
    params.path = folder + "keys.gif";
    frame()->SendMessage(WM_ANIM_EXPORT_KEYFRAMES, 0, LPARAM(&params));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(gifFrames(readAll(params.path)), 8);
    EXPECT_TRUE(picture->isOpenVersion());
    // Two rows: (2 + 1) + 1.
    window()->Strip().SelectAll(FALSE);
    window()->GetKeyframe(0)->m_bSelected = 1;
    window()->GetKeyframe(1)->m_bSelected = 1;
    frame()->SendMessage(WM_ANIM_EXPORT_KEYFRAMES, 0, LPARAM(&params));
    EXPECT_EQ(gifFrames(readAll(params.path)), 4);
}

// The sequence made frame by frame names its frames as the list's does.
TEST_F(AnimExport, ASequenceMadeOnTheFly)
{
    addKeyframes({2, 3, 0});
    window()->Strip().SelectAll(TRUE);
    CBitsPerPixelDialog png;
    ANIM_EXPORT_PARAMS params;
    params.options = &png;
    params.rangeMode = ANIM_RANGE_FROM_TO;
    params.firstFrame = 2;
    params.lastFrame = 5;
    params.path = folder + "F.png";
    frame()->SendMessage(WM_ANIM_EXPORT_SEQUENCE_ON_THE_FLY, 0, LPARAM(&params));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(files(), (std::set<std::string>{"F00002.png", "F00003.png", "F00004.png", "F00005.png"}));
    EXPECT_TRUE(picture->isOpenVersion());
    EXPECT_FALSE(PICTURE::isIntermediateRunUnderWay());
}

// ---- The web page

class WebPage : public AnimExport {
protected:
    void SetUp() override
    {
        AnimExport::SetUp();
        // Twelve frames: (10 + 1) + 1.
        addKeyframes({10, 0});
        jpeg = std::make_unique<CSaveJpegDialog>(256);
        params.frameRate = 12;
        params.loopPause = 2;
        params.playCount = 3;
        params.rangeMode = ANIM_RANGE_ENTIRE;
        params.options = jpeg.get();
        params.makeWebPage = 1;
        params.path = folder + "anim.jpg";
        const char *path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        // The JDK's tools (the archiver the export runs, the compiler and
        // runtime that check the applet) keep their run-time counters in
        // a folder of the system's own temporary folder, whatever TMPDIR
        // says: without them the tests leave nothing behind there.
        const char *tool_options = std::getenv("JAVA_TOOL_OPTIONS");
        hadToolOptions = tool_options != nullptr;
        savedToolOptions = hadToolOptions ? tool_options : "";
        ::setenv("JAVA_TOOL_OPTIONS", (savedToolOptions + " -XX:-UsePerfData").c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        if (hadToolOptions)
            ::setenv("JAVA_TOOL_OPTIONS", savedToolOptions.c_str(), 1);
        else
            ::unsetenv("JAVA_TOOL_OPTIONS");
        std::error_code ignored;
        fs::remove_all(binFolder(), ignored);
        AnimExport::TearDown();
    }
    // The folder a test's search path may hold, beside the export folder.
    std::string binFolder() const
    {
        return folder + "../" + fs::path(folder).parent_path().filename().string() + "-bin/";
    }
    void exportSequence()
    {
        frame()->SendMessage(WM_ANIM_EXPORT_SEQUENCE, 0, LPARAM(&params));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // A search path of one folder holding only what the test puts there.
    std::string pathWithout()
    {
        const std::string bin = binFolder();
        fs::create_directories(bin);
        ::setenv("PATH", bin.c_str(), 1);
        return bin;
    }
    static std::set<std::string> jpegFrames()
    {
        std::set<std::string> names;
        for (int i = 0; i < 12; ++i)
            names.insert("anim" + std::to_string(i) + ".jpg");
        return names;
    }
    std::string page(bool archived)
    {
        std::string text = "<html>\r\n<head>\r\n<title>anim Animation";
        text += archived ? "</title>\r\n</head>\r\n<body>\r\n<applet\r\n    archive=anim.jar\r\n  code= "
                           "AnimPlayer.class\r\n   name=AnimPlayer\r\n   width="
                         : "</title>\r\n</head>\r\n<body>\r\n<applet\r\n      code=AnimPlayer.class\r\n     "
                           "name=AnimPlayer\r\n     width=";
        int32_t w = 0, h = 0;
        picture->viewRefSize(&w, &h);
        text += std::to_string(w) + "\r\n    height=" + std::to_string(h);
        text += " >\r\n    <param name=ImageName value=\"anim";
        text += "\">\r\n    <param name=ImageType value=\"jpg";
        text += "\">\r\n    <param name=Width value=" + std::to_string(w);
        text += ">\r\n    <param name=Height value=" + std::to_string(h);
        text += ">\r\n    <param name=NumImages value=12";
        text += ">\r\n    <param name=FPS value=12";
        text += ">\r\n    <param name=Repeat value=3";
        text += ">\r\n    <param name=Pause value=2000";
        text += ">\r\n</applet>\r\n</body>\r\n</html>";
        return text;
    }
    std::unique_ptr<CSaveJpegDialog> jpeg;
    ANIM_EXPORT_PARAMS params;
    std::string savedPath;
    std::string savedToolOptions;
    bool hadToolOptions = false;
};

// With the archiver: only the page and the archive stay, and the archive
// holds the applet and every frame; the current directory is not touched.
TEST_F(WebPage, WithTheArchiverOnlyPageAndArchiveStay)
{
    if (!avi_oracle::haveTool("jar"))
        GTEST_SKIP() << "no JDK archiver (jar) on the search path: the archive case is not tried";
    const std::string elsewhere = folder + "../" + fs::path(folder).parent_path().filename().string() + "-cwd/";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "AnimPlayer.class") << "someone else's";
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere);
    exportSequence();
    fs::current_path(before);
    EXPECT_EQ(files(), (std::set<std::string>{"anim.html", "anim.jar"}));
    EXPECT_EQ(readAll(folder + "anim.html"), page(true));
    EXPECT_TRUE(fs::exists(elsewhere + "AnimPlayer.class"));
    fs::remove_all(elsewhere);

    const std::vector<uint8_t> listing =
        avi_oracle::commandOutput("jar tf " + avi_oracle::quoted(folder + "anim.jar") + " 2>/dev/null");
    std::set<std::string> members;
    std::string line;
    for (uint8_t c : listing) {
        if (c == '\n') {
            if (line.find("META-INF") != 0)
                members.insert(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    std::set<std::string> expected = jpegFrames();
    expected.insert("AnimPlayer.class");
    EXPECT_EQ(members, expected);
}

// A range that leaves frames out still packs what it wrote.
TEST_F(WebPage, APartOfTheFramesIsPackedToo)
{
    if (!avi_oracle::haveTool("jar"))
        GTEST_SKIP() << "no JDK archiver (jar) on the search path: the archive case is not tried";
    params.rangeMode = ANIM_RANGE_FROM_TO;
    params.firstFrame = 2;
    params.lastFrame = 5;
    exportSequence();
    EXPECT_EQ(files(), (std::set<std::string>{"anim.html", "anim.jar"}));
    const std::vector<uint8_t> listing =
        avi_oracle::commandOutput("jar tf " + avi_oracle::quoted(folder + "anim.jar") + " 2>/dev/null");
    const std::string text(listing.begin(), listing.end());
    for (const char *member : {"AnimPlayer.class", "anim2.jpg", "anim5.jpg"})
        EXPECT_NE(text.find(member), std::string::npos) << member;
    EXPECT_EQ(text.find("anim6.jpg"), std::string::npos);
}

// A range that starts later: the page counts the frames written and tells
// the player the first one's number, so that it loads exactly the files
// the export wrote (and the player reads that number).
TEST_F(WebPage, APartOfTheFramesIsWhatThePageLoads)
{
    pathWithout();
    params.rangeMode = ANIM_RANGE_FROM_TO;
    params.firstFrame = 2;
    params.lastFrame = 5;
    exportSequence();
    std::set<std::string> expected{"anim.html", "AnimPlayer.class"};
    for (int n = 2; n <= 5; ++n)
        expected.insert(CShellKeyframes::SequenceFrameName("anim", n, ".jpg"));
    EXPECT_EQ(files(), expected);
    std::string whole = page(false);
    const std::string counted = ">\r\n    <param name=NumImages value=";
    const size_t at = whole.find(counted + "12");
    ASSERT_NE(at, std::string::npos);
    whole.replace(at, counted.size() + 2, counted + "4>\r\n    <param name=FirstImage value=2");
    EXPECT_EQ(readAll(folder + "anim.html"), whole);
    const CUSTOM_RESOURCE *applet = findCustomResource(ANIM_PLAYER_APPLET_ID, ANIM_PLAYER_APPLET_TYPE);
    ASSERT_NE(applet, nullptr);
    const std::string bytes(reinterpret_cast<const char *>(applet->bytes), applet->size);
    EXPECT_NE(bytes.find("FirstImage"), std::string::npos) << "the player reads the first frame's number";
}

// Without the archiver: the page loads the loose applet and frames.
TEST_F(WebPage, WithoutTheArchiverTheLooseFilesStay)
{
    std::ofstream(folder + "anim.jar") << "left from before";
    pathWithout();
    exportSequence();
    std::set<std::string> expected = jpegFrames();
    expected.insert({"anim.html", "AnimPlayer.class"});
    EXPECT_EQ(files(), expected);
    const std::string text = readAll(folder + "anim.html");
    EXPECT_EQ(text, page(false));
    EXPECT_EQ(text.find("archive"), std::string::npos);
    const CUSTOM_RESOURCE *applet = findCustomResource(ANIM_PLAYER_APPLET_ID, ANIM_PLAYER_APPLET_TYPE);
    ASSERT_NE(applet, nullptr);
    EXPECT_EQ(readAll(folder + "AnimPlayer.class"), std::string(reinterpret_cast<const char *>(applet->bytes), applet->size));
}

// An archiver that fails is no archive: nothing is deleted, no half
// archive stays, the page names none.
TEST_F(WebPage, AFailingArchiverDeletesNothing)
{
    const std::string bin = pathWithout();
    {
        std::ofstream jar(bin + "jar");
        jar << "#!/bin/sh\necho partial > \"$2\"\nexit 3\n";
    }
    fs::permissions(bin + "jar", fs::perms::owner_all);
    exportSequence();
    std::set<std::string> expected = jpegFrames();
    expected.insert({"anim.html", "AnimPlayer.class"});
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(readAll(folder + "anim.html"), page(false));
}

// ---- The page as a browser reads it

// One start tag of the page: its name and its attributes' values as a
// browser hands them on (quoted up to the closing quote, unquoted up to
// white space or '>', character references turned back into characters).
struct HTML_TAG {
    std::string name;
    std::map<std::string, std::string> attributes;
};

std::string htmlDecoded(const std::string &text)
{
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (end == std::string::npos) {
            out += text[i];
            continue;
        }
        const std::string reference = text.substr(i + 1, end - i - 1);
        if (reference.size() > 1 && reference[0] == '#') {
            out += char(std::stoi(reference.substr(1)));
            i = end;
        } else if (auto found = named.find(reference); found != named.end()) {
            out += found->second;
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<HTML_TAG> startTags(const std::string &page)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    std::vector<HTML_TAG> tags;
    size_t i = 0;
    while ((i = page.find('<', i)) != std::string::npos) {
        ++i;
        if (i >= page.size() || !std::isalpha(static_cast<unsigned char>(page[i])))
            continue;
        HTML_TAG tag;
        while (i < page.size() && !space(page[i]) && page[i] != '>')
            tag.name += page[i++];
        while (i < page.size() && page[i] != '>') {
            if (space(page[i])) {
                ++i;
                continue;
            }
            std::string name, value;
            while (i < page.size() && !space(page[i]) && page[i] != '=' && page[i] != '>')
                name += page[i++];
            while (i < page.size() && space(page[i]))
                ++i;
            if (i < page.size() && page[i] == '=') {
                ++i;
                while (i < page.size() && space(page[i]))
                    ++i;
                if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
                    const size_t close = page.find(page[i], i + 1);
                    value = page.substr(i + 1, close - i - 1);
                    i = close == std::string::npos ? page.size() : close + 1;
                } else {
                    while (i < page.size() && !space(page[i]) && page[i] != '>')
                        value += page[i++];
                }
            }
            tag.attributes[name] = htmlDecoded(value);
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

// The page's title text, references turned back into characters.
std::string titleOf(const std::string &page)
{
    const size_t start = page.find("<title>");
    const size_t end = page.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return htmlDecoded(page.substr(start + 7, end - start - 7));
}

// The applet's attributes and its parameters by name, as the page gives
// them to the player.
struct APPLET_PAGE {
    std::map<std::string, std::string> applet, params;
    int tags = 0;
};

APPLET_PAGE appletOf(const std::string &page)
{
    APPLET_PAGE read;
    for (const HTML_TAG &tag : startTags(page)) {
        ++read.tags;
        if (tag.name == "applet")
            read.applet = tag.attributes;
        else if (tag.name == "param" && tag.attributes.count("name") != 0)
            read.params[tag.attributes.at("name")] = tag.attributes.count("value") != 0 ? tag.attributes.at("value")
                                                                                       : std::string();
    }
    return read;
}

// The frame files the player loads for the page: the names the player
// builds (held to the export's own names by TheAppletBuildsTheExportsNames)
// from the parameters as the browser hands them over.
std::set<std::string> framesThePageLoads(const APPLET_PAGE &page)
{
    std::set<std::string> names;
    const auto number = [&](const char *name, int fallback) {
        auto found = page.params.find(name);
        return found == page.params.end() ? fallback : std::stoi(found->second);
    };
    const int count = number("NumImages", 0), first = number("FirstImage", 0);
    for (int i = 0; i < count; ++i)
        names.insert(CShellKeyframes::SequenceFrameName(page.params.at("ImageName"), first + i,
                                                         "." + page.params.at("ImageType")));
    return names;
}

// Whatever the type, range and name of the sequence, every frame the page
// has the player load is a file the export wrote, and the page's title and
// values read back as the sequence's name: a name holding a quote, '<' or
// '&' is written as character references and so ends no value and starts
// no markup.
TEST_F(WebPage, ThePageLoadsExactlyTheFramesWritten)
{
    pathWithout();
    CBitsPerPixelDialog png;
    CSaveGifDialog gif(TRUE, 256, FALSE, FALSE, nullptr);
    const std::string odd = "say \"hi\" <b>&amp; x";
    struct CASE {
        std::string stem;
        const char *extension;
        FORMAT_OPTION_DIALOG *options;
        int32_t first, last;  // last < 0: the whole animation
        const char *escaped;  // the ImageName value as the page holds it
    } cases[] = {
        {"anim", ".png", &png, 0, 0, "\"anim\""},
        {"anim", ".gif", &gif, 0, 2, "\"anim\""},
        {"anim", ".tif", jpeg.get(), 0, -1, "\"anim\""},
        {"anim", ".png", &png, 4, 6, "\"anim\""},
        {"anim", ".jpg", jpeg.get(), 0, 2, "\"anim\""},
        {odd, ".png", &png, 0, 2, "\"say &quot;hi&quot; &lt;b&gt;&amp;amp; x\""},
        {odd, ".jpg", jpeg.get(), 0, -1, "\"say &quot;hi&quot; &lt;b&gt;&amp;amp; x\""},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.stem + c.extension + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        for (const std::string &name : files())
            fs::remove(folder + name);
        params.path = folder + c.stem + c.extension;
        params.options = c.options;
        params.rangeMode = c.last < 0 ? ANIM_RANGE_ENTIRE : ANIM_RANGE_FROM_TO;
        params.firstFrame = c.first;
        params.lastFrame = c.last;
        exportSequence();
        const std::string text = readAll(folder + c.stem + ".html");
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.find(std::string("<param name=ImageName value=") + c.escaped + ">"), std::string::npos) << text;
        EXPECT_EQ(titleOf(text), c.stem + " Animation");

        const APPLET_PAGE page = appletOf(text);
        EXPECT_EQ(page.tags, 5 + int(page.params.size())) << "html, head, title, body, applet and the params only";
        EXPECT_EQ(page.applet.count("archive"), 0u);
        EXPECT_EQ(page.applet.at("code"), "AnimPlayer.class");
        ASSERT_EQ(page.params.count("ImageName"), 1u) << text;
        EXPECT_EQ(page.params.at("ImageName"), c.stem);
        EXPECT_EQ(page.params.at("ImageType"), std::string(c.extension + 1));
        const int32_t frames = c.last < 0 ? 12 : c.last - c.first + 1;
        EXPECT_EQ(page.params.at("NumImages"), std::to_string(frames));

        std::set<std::string> written = files();
        written.erase(c.stem + ".html");
        written.erase("AnimPlayer.class");
        EXPECT_EQ(written.size(), size_t(frames));
        EXPECT_EQ(framesThePageLoads(page), written);
    }
}

// With the archiver the archive is named by the page as written, whatever
// the sequence's name: its unquoted value ends at no quote or space.
TEST_F(WebPage, ThePageNamesTheArchiveWritten)
{
    if (!avi_oracle::haveTool("jar"))
        GTEST_SKIP() << "no JDK archiver (jar) on the search path: the archive case is not tried";
    const std::string stem = "my \"anim\" <1>";
    params.path = folder + stem + ".jpg";
    exportSequence();
    EXPECT_EQ(files(), (std::set<std::string>{stem + ".html", stem + ".jar"}));
    const std::string text = readAll(folder + stem + ".html");
    EXPECT_NE(text.find("archive=my&#32;&quot;anim&quot;&#32;&lt;1&gt;.jar\r\n"), std::string::npos) << text;
    APPLET_PAGE page = appletOf(text);
    EXPECT_EQ(page.applet.count("archive"), 1u) << text;
    EXPECT_EQ(page.applet["archive"], stem + ".jar");
    EXPECT_EQ(page.applet["code"], "AnimPlayer.class");
    EXPECT_EQ(page.params["ImageName"], stem);
}

// The applet plays the names the export writes: JPEG plain, others with
// five digits.
TEST_F(WebPage, TheAppletBuildsTheExportsNames)
{
    if (!avi_oracle::haveTool("javac") || !avi_oracle::haveTool("java"))
        GTEST_SKIP() << "no JDK (javac, java): the applet's names are not tried";
    const CUSTOM_RESOURCE *applet = findCustomResource(ANIM_PLAYER_APPLET_ID, ANIM_PLAYER_APPLET_TYPE);
    ASSERT_NE(applet, nullptr);
    {
        std::ofstream out(folder + "AnimPlayer.class", std::ios::binary);
        out.write(reinterpret_cast<const char *>(applet->bytes), std::streamsize(applet->size));
        std::ofstream check(folder + "NameCheck.java");
        check << "public class NameCheck { public static void main(String[] a) {\n"
                 "  System.out.println(AnimPlayer.frameName(\"B\", \"jpg\", 11));\n"
                 "  System.out.println(AnimPlayer.frameName(\"B\", \"png\", 11));\n"
                 "  System.out.println(AnimPlayer.frameName(\"B\", \"JPG\", 3));\n"
                 "  System.out.println(AnimPlayer.frameName(\"B\", \"png\", 123456));\n} }\n";
    }
    const std::string in = avi_oracle::quoted(folder);
    const std::vector<uint8_t> out = avi_oracle::commandOutput("cd " + in + " && javac -cp . NameCheck.java 2>/dev/null && java -cp . NameCheck 2>/dev/null");
    const std::string expected = CShellKeyframes::SequenceFrameName("B", 11, ".jpg") + "\n" +
                                 CShellKeyframes::SequenceFrameName("B", 11, ".png") + "\n" +
                                 CShellKeyframes::SequenceFrameName("B", 3, ".JPG") + "\n" +
                                 CShellKeyframes::SequenceFrameName("B", 123456, ".png") + "\n";
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

} // namespace
