// Encapsulated PostScript: the writer's text byte for byte (grey and RGB),
// its hex lines broken at 64 digits in the middle of a pixel, CMYK, a
// failed write that leaves no file; the reader's "%ImageData:" files of
// every layout it takes and those it refuses; Ghostscript drawing what we
// write (when it is installed).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "formats/eps_raster_file.h"
#include "geometry/geom_comp.h"
#include "geometry/tests/text_font_fixture.h"
#include "geometry/ty_text.h"
#include "platform/tests/dejavu_fixture.h"
#include "text/atm_font_mgr.h"
#include "text/tests/freetype_reference.h"
#include "formats/tests/format_test_support.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"

namespace {

// Lines that end in a carriage return each.
std::string epsLines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string &line : lines) text += line + "\r";
    return text;
}

const char *const epsProcSetText =
    "%%BeginProcSet: Tessaly Development 0.96.242.1\r"
    "/readdata\r"
    "{ /colorimage where\r"
    "  { pop\r"
    "    { currentfile picstr readhexstring pop }\r"
    "  }\r"
    "  { color_mode 1 eq\r"
    "    { { currentfile picstr readhexstring pop } }\r"
    "    { /picstr2 picstrlen color_mode idiv string def\r"
    "      /colorimage {pop pop image} def\r"
    "      { currentfile picstr readhexstring pop\r"
    "        length color_mode idiv color_mode mul /len2 exch def\r"
    "        0 color_mode len2 1 sub {\r"
    "          /pos2 exch def\r"
    "          /pos1 pos2 color_mode idiv def\r"
    "          color_mode 3 eq\r"
    "          { picstr2 pos1\r"
    "            .3 picstr pos2 get mul\r"
    "            .59 picstr pos2 1 add get mul\r"
    "            .11 picstr pos2 2 add get mul add add\r"
    "            cvi\r"
    "            put\r"
    "          }\r"
    "          { picstr2 pos1\r"
    "            .3 picstr pos2 get mul\r"
    "            .59 picstr pos2 1 add get mul\r"
    "            .11 picstr pos2 2 add get mul\r"
    "            add add picstr pos2 3 add get add\r"
    "            dup 255 gt {pop 255} if\r"
    "            255 exch sub\r"
    "            cvi\r"
    "            put\r"
    "          }\r"
    "          ifelse\r"
    "        } for\r"
    "        picstr2 0 len2 color_mode idiv getinterval\r"
    "      }\r"
    "    } ifelse\r"
    "  } ifelse\r"
    "} def\r"
    "%%EndProcSet\r";

class EpsFiles : public ForeignFileTest {
protected:
    std::string writeEps(PIX_STORE *store, const std::string &name, GEOM_COMP *clip = nullptr)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        ENCAP_POSTSCRIPT_FILE file(&where);
        file.setCreationTime(when);
        file.exportStore(store, name.c_str(), clip);
        return path;
    }
    // The page Ghostscript draws of an EPS file at 72 dpi without
    // smoothing, w x h pixels of red, green and blue, top row first; false
    // when it cannot be drawn or has another size.
    bool drawWithGhostscript(const std::string &eps, int32_t w, int32_t h, BYTES *pixels)
    {
        const std::string ppm = eps + ".ppm";
        if (std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -dInterpolateControl=0 "
                         "-dGraphicsAlphaBits=1 -dTextAlphaBits=1 -sOutputFile=" +
                         ppm + " " + eps + " >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        // The page: "P6", its size and 255, with comment lines between.
        const BYTES page = readBytes(ppm);
        std::string text(page.begin(), page.end());
        size_t at = 0;
        std::vector<std::string> fields;
        while (fields.size() < 4 && at < text.size()) {
            if (text[at] == '#') {
                at = text.find('\n', at);
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(text[at]))) {
                ++at;
                continue;
            }
            const size_t end = text.find_first_of(" \n", at);
            fields.push_back(text.substr(at, end - at));
            at = end;
        }
        ++at;
        if (fields != std::vector<std::string>{"P6", std::to_string(w), std::to_string(h), "255"} ||
            page.size() < at + size_t(w * h * 3))
            return false;
        pixels->assign(page.begin() + ptrdiff_t(at), page.begin() + ptrdiff_t(at) + w * h * 3);
        return true;
    }
    std::string creationLine() const
    {
        char date[64] = "";
        ctime_r(&when, date);
        return std::string("%%CreationDate: ") + date;
    }
    std::time_t when = 1700000000;
};

// A grey picture: no LanguageLevel line, mode 1 and the word image; 33
// pixels fill one line of 64 digits, which is written only when the 33rd
// pixel's digits arrive and start the next line.
TEST_F(EpsFiles, GreyTextByteForByte)
{
    PIX_STORE *store = memoryStore(33, 1, OTYPE_GRAYA, 0, 0);
    paint(store, [](int32_t x, int32_t) { return std::vector<uint8_t>{255, uint8_t(x * 7)}; });
    const std::string path = writeEps(store, "grey.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::string hex;
    for (int32_t x = 0; x < 33; ++x) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", x * 7);
        hex += digits;
    }
    const std::string want =
        epsLines({"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: Halden Tessaly",
                  "%%Title: grey.tsy (exported 33 x 1 V787 raster file)", creationLine(), "%%Pages: 1",
                  "%%BoundingBox: 0 0 33 1", "%%HiResBoundingBox: 0 0 33 1", "%%SuppressDotGainCompensation",
                  "%%EndComments", "%%EndProlog", "%ImageData: 33 1 8 1 0 1 2 \"image\""}) +
        epsProcSetText +
        epsLines({"gsave", "72 72 div dup neg scale 0 1 neg translate", "gsave", "/cols 33 def /rows 1 def",
                  "0 0 translate", "cols rows scale", "cols rows 8", "[cols 0 0 rows 0 0]", "/color_mode 1 def",
                  "/picstrlen 33 color_mode idiv color_mode mul def /picstr picstrlen string def",
                  "readdata\rimage", hex.substr(0, 64), hex.substr(64), "grestore", "grestore", "showpage",
                  "%%EOF"});
    const BYTES bytes = readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find('\n'), creationLine().size() - 1 + want.find("%%CreationDate"));
}

// An RGB picture: the LanguageLevel line, mode 3 and colorimage; after 10
// pixels the line holds 60 digits, so the 11th pixel is split: 4 digits on
// the first line, 2 on the next.
TEST_F(EpsFiles, RgbTextByteForByte)
{
    PIX_STORE *store = memoryStore(11, 2, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{255, uint8_t(x * 20 + y), uint8_t(0xA0 + x), uint8_t(y * 0x11)};
    });
    const std::string path = writeEps(store, "colour.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::string hex;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 11; ++x) {
            char digits[7];
            std::snprintf(digits, sizeof digits, "%02X%02X%02X", x * 20 + y, 0xA0 + x, y * 0x11);
            hex += digits;
        }
    ASSERT_EQ(hex.size(), 132u);
    const std::string want =
        epsLines({"%!PS-Adobe-3.0 EPSF-3.0", "%%LanguageLevel: 2", "%%Creator: Halden Tessaly",
                  "%%Title: colour.tsy (exported 11 x 2 V787 raster file)", creationLine(), "%%Pages: 1",
                  "%%BoundingBox: 0 0 11 2", "%%HiResBoundingBox: 0 0 11 2", "%%SuppressDotGainCompensation",
                  "%%EndComments", "%%EndProlog", "%ImageData: 11 2 8 3 0 1 2 \"colorimage\""}) +
        epsProcSetText +
        epsLines({"gsave", "72 72 div dup neg scale 0 2 neg translate", "gsave", "/cols 11 def /rows 2 def",
                  "0 0 translate", "cols rows scale", "cols rows 8", "[cols 0 0 rows 0 0]", "/color_mode 3 def",
                  "/picstrlen 33 color_mode idiv color_mode mul def /picstr picstrlen string def",
                  "readdata false color_mode\rcolorimage", hex.substr(0, 64), hex.substr(64, 64), hex.substr(128),
                  "grestore", "grestore", "showpage", "%%EOF"});
    const BYTES bytes = readBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
    // The first line ends inside the 11th pixel.
    EXPECT_EQ(hex.substr(60, 4), "C8AA");
}

// CMYK writes colour mode 4 and 8 digits a pixel; every type the writer
// knows reads back through the reader with its pixels.
TEST_F(EpsFiles, EveryTypeReadsBackThroughTheReader)
{
    struct CASE {
        Otype type;
        int32_t mode;
        uint32_t kind;
    } cases[] = {{OTYPE_GRAYA, 1, 8}, {OTYPE_RGBA, 3, 4}, {OTYPE_CMYKA, 4, 6}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.mode);
        const uint32_t w = 70, h = 67;
        PIX_STORE *store = memoryStore(w, h, c.type, 0, 0);
        paint(store, [&](int32_t x, int32_t y) {
            std::vector<uint8_t> p{255, uint8_t(x * 3 + y), uint8_t(y * 2), uint8_t(x ^ y), uint8_t(x + 9)};
            p.resize(c.type == OTYPE_GRAYA ? 2 : c.type == OTYPE_RGBA ? 4 : 5);
            return p;
        });
        const std::string path = writeEps(store, "all.eps");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("%ImageData: 70 67 8 " + std::to_string(c.mode) + " 0 1 2 "), std::string::npos);
        EXPECT_NE(text.find("/color_mode " + std::to_string(c.mode) + " def"), std::string::npos);
        PIX_STORE *back = readInto<ENCAP_POSTSCRIPT_FILE>(path, c.type);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        for (uint32_t y = 0; y < h; y += 3)
            for (uint32_t x = 0; x < w; x += 2)
                ASSERT_EQ(pixelAt(back, int32_t(x), int32_t(y)), pixelAt(store, int32_t(x), int32_t(y)))
                    << x << "," << y;
    }
}

// A store of a type without an EPS layout: "Unknown pixel type", and the
// file begun for it is removed.
TEST_F(EpsFiles, AFailedWriteLeavesNoFile)
{
    const std::string path = writeEps(memoryStore(4, 4, OTYPE_MASK, 0, 0), "mask.eps");
    EXPECT_EQ(errorCode[errorLevel], ERR_EPS_UNKNOWN_PIXEL_TYPE);
    resetErrorState();
    TY_PATH where(path.c_str());
    EXPECT_FALSE(OS_FILE::exists(&where));
}

// Files of other writers: binary data, one run per channel in each row,
// extra channels to skip, 1-bit rows, line feeds instead of carriage
// returns and hex digits in lower case with blanks between them.
TEST_F(EpsFiles, ReaderTakesEveryLayoutOfTheImageDataLine)
{
    struct CASE {
        const char *name;
        const char *image_data;  // after "%ImageData: 3 2 "
        std::string data;
        std::vector<std::vector<uint8_t>> rgb;  // row by row
    } cases[] = {
        {"binary interleaved", "8 3 0 1 1 \"go\"", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12", 18),
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}}},
        {"hex planar with an extra channel", "8 3 1 3 2 \"go\"",
         "0a 0b 0c 1a 1b 1c 2a 2b 2c ff ff ff\n0d0e0f 1d1e1f 2d2e2f eeeeee\n",
         {{0x0A, 0x1A, 0x2A}, {0x0B, 0x1B, 0x2B}, {0x0C, 0x1C, 0x2C}, {0x0D, 0x1D, 0x2D}, {0x0E, 0x1E, 0x2E},
          {0x0F, 0x1F, 0x2F}}},
        {"hex grey with an extra channel", "8 1 1 1 2 \"go\"", "10FF20FF30FF\n40FF50FF60FF\n",
         {{0x10, 0x10, 0x10}, {0x20, 0x20, 0x20}, {0x30, 0x30, 0x30}, {0x40, 0x40, 0x40}, {0x50, 0x50, 0x50},
          {0x60, 0x60, 0x60}}},
        {"one bit", "1 1 0 1 2 \"go\"", "A0\n40\n",
         {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: someone\n%ImageData: 3 2 " +
                                 std::string(c.image_data) + "\n/x 1 def\ngo\n" + c.data + "\n%%EOF\n";
        const std::string path = writeBytes(temp, "in.eps", BYTES(file.begin(), file.end()));
        PIX_STORE *read = readInto<ENCAP_POSTSCRIPT_FILE>(path, OTYPE_RGBA);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        for (int32_t i = 0; i < 6; ++i) {
            const auto p = pixelAt(read, i % 3, i / 3);
            EXPECT_EQ(std::vector<uint8_t>(p.begin() + 1, p.end()), c.rgb[size_t(i)]) << i;
        }
    }
}

// Files that are not EPS files this reader reads: no "EPSF-" word, mode 2,
// sizes past the pixel limit, fields that are missing or out of range, a
// marker never found, data that ends early.
TEST_F(EpsFiles, ReaderRefusesWhatItDoesNotRead)
{
    struct CASE {
        const char *name;
        std::string text;
        bool error;  // refused with a pending error rather than quietly
    } cases[] = {
        {"no EPSF word", "%!PS-Adobe-3.0\n%ImageData: 2 1 8 1 0 1 2 \"go\"\ngo\n0102\n", false},
        {"mode 2", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 8 2 0 1 2 \"go\"\ngo\n0102\n", false},
        {"4 bits", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 4 1 0 1 2 \"go\"\ngo\n0102\n", false},
        {"encoding 3", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 8 1 0 1 3 \"go\"\ngo\n0102\n", false},
        {"too few fields", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 8 1 \"go\"\ngo\n0102\n", false},
        {"no closing quote", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 8 1 0 1 2 \"go\ngo\n0102\n", false},
        {"number past 32 bits", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 99999999999 1 8 1 0 1 2 \"go\"\ngo\n", false},
        {"past the pixel limit", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 4000000 4000000 8 1 0 1 2 \"go\"\ngo\n", true},
        {"no image data line", "%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n", true},
        {"data that could not fill 8000 x 8000", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 8000 8000 8 1 0 1 2 \"go\"\ngo\n0102\n",
         true},
        {"marker never found", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 1 8 1 0 1 2 \"go\"\ngone\n", true},
        {"data ends early", "%!PS-Adobe-3.0 EPSF-3.0\n%ImageData: 2 2 8 1 0 1 2 \"go\"\ngo\n010203\n", true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeBytes(temp, "bad.eps", BYTES(c.text.begin(), c.text.end()));
        Boolean valid = TRUE;
        EXPECT_EQ(readInto<ENCAP_POSTSCRIPT_FILE>(path, OTYPE_RGBA, &valid), nullptr);
        EXPECT_EQ(errorPending(), c.error) << errorMessage[errorLevel];
        if (std::string(c.name) == "data ends early") {
            EXPECT_TRUE(valid);
            EXPECT_EQ(errorCode[errorLevel], ERR_EPS_CANNOT_INTERPRET);
            EXPECT_STREQ(errorMessage[errorLevel], "Cannot interpret this EPS file.");
        } else {
            EXPECT_FALSE(valid);
        }
        resetErrorState();
    }
}

// The "%ImageData:" line may lie far into the file, across the reader's
// search windows.
TEST_F(EpsFiles, ImageDataLineFarIntoTheFile)
{
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n";
    while (text.size() < 9000) text += "% a long comment to fill the prolog with\n";
    text += "%ImageData: 2 1 8 1 0 1 2 \"beginimage\"\nbeginimage\n7F80\n";
    const std::string path = writeBytes(temp, "far.eps", BYTES(text.begin(), text.end()));
    PIX_STORE *read = readInto<ENCAP_POSTSCRIPT_FILE>(path, OTYPE_GRAYA);
    ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
    EXPECT_EQ(pixelAt(read, 0, 0), (std::vector<uint8_t>{255, 0x7F}));
    EXPECT_EQ(pixelAt(read, 1, 0), (std::vector<uint8_t>{255, 0x80}));
}

// Ghostscript draws our file: the page it renders holds our pixels.
TEST_F(EpsFiles, GhostscriptDrawsWhatWeWrite)
{
    if (!haveProgram("gs --version")) GTEST_SKIP() << "Ghostscript is not installed";
    for (const Otype type : {OTYPE_RGBA, OTYPE_GRAYA}) {
        SCOPED_TRACE(type);
        const int32_t w = 29, h = 17;
        PIX_STORE *store = memoryStore(uint32_t(w), uint32_t(h), type, 0, 0);
        paint(store, [type](int32_t x, int32_t y) {
            if (type == OTYPE_GRAYA) return std::vector<uint8_t>{255, uint8_t(x * 8 + y)};
            return std::vector<uint8_t>{255, uint8_t(x * 8), uint8_t(y * 15), uint8_t(200 - x - y)};
        });
        const std::string eps = writeEps(store, "drawn.eps");
        ASSERT_FALSE(errorPending());
        BYTES page;
        ASSERT_TRUE(drawWithGhostscript(eps, w, h, &page));
        const uint8_t *body = page.data();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const auto p = pixelAt(store, x, y);
                const std::vector<uint8_t> want = type == OTYPE_GRAYA ? std::vector<uint8_t>{p[1], p[1], p[1]}
                                                                      : std::vector<uint8_t>{p[1], p[2], p[3]};
                const uint8_t *got = body + 3 * (y * w + x);
                ASSERT_EQ((std::vector<uint8_t>{got[0], got[1], got[2]}), want) << x << "," << y;
            }
    }
}

// The EPS of a picture clipped to a text shows the text: Ghostscript draws
// the (black) image only inside the glyphs, and where it drew is where
// FreeType's own outlines of the same face, size and string lie (pixels
// next to an edge may go either way); the holes of B, a and g stay clear.
TEST_F(EpsFiles, AClipToATextDrawsTheText)
{
    if (!haveProgram("gs --version")) GTEST_SKIP() << "Ghostscript is not installed";
    if (!dejaVuInstalled()) GTEST_SKIP() << DEJAVU_MISSING;
    const int32_t w = 170, h = 90;
    PIX_STORE *store = memoryStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t, int32_t) { return std::vector<uint8_t>{255, 0, 0, 0}; });
    const TY_FONT font = dejaVuTestFont(60);
    TY_TEXT text("Bag", &font, LONG_POINT(10, 65), 0, 0, 0, 0, FALSE);
    GEOM_COMP *made = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &made, nullptr);
    std::unique_ptr<GEOM_COMP> shape(made);
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    const std::string eps = writeEps(store, "text.eps", shape.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BYTES bytes = readBytes(eps);
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_NE(written.find("\rnewpath\r"), std::string::npos);
    EXPECT_NE(written.find("\reoclip\r"), std::string::npos);
    EXPECT_EQ(written.find("0 0 moveto"), std::string::npos);
    BYTES page;
    ASSERT_TRUE(drawWithGhostscript(eps, w, h, &page));
    const std::vector<REF_POLYGON> glyphs = freeTypeTextOutlines("Bag", 60, 10, 65);
    ASSERT_FALSE(glyphs.empty());
    int32_t inside = 0, drawn = 0, wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool dark = page[size_t(3 * (y * w + x))] < 128;
            const bool in = insideNonzero(glyphs, x + 0.5, y + 0.5);
            inside += in ? 1 : 0;
            drawn += dark ? 1 : 0;
            if (dark == in)
                continue;
            // An edge pixel: the outline passes within a pixel of its centre.
            const bool edge = farthestFrom({{{x + 0.5, y + 0.5}}}, glyphs) < 1.0;
            if (!edge)
                ++wrong;
        }
    EXPECT_GT(inside, 1500) << "the text covers a good part of the page";
    // Ghostscript paints every pixel the outline touches: a rim more.
    EXPECT_GE(drawn, inside - inside / 20);
    EXPECT_LE(drawn, inside + inside / 3);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
