/*
 * Writes a picture as an Encapsulated PostScript file with hex image data, and reads such files
 * back as tiles. Writing collects text in `output`, which goes to disk in chunks: header,
 * procedures, set-up, pixels, trailer. Reading relies on the "%ImageData:" comment instead of
 * interpreting PostScript, so validation must succeed first: it sets the size, the layout and
 * `dataStart`. Tiles are then cut from one decoded band, whose rows come from a forward-only byte
 * reader. `readPosition`, the input buffer and `rowsRead` describe the same place in the data and
 * have to change together.
 */
#include "formats/eps_raster_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/checked_buffer.h"
#include "formats/written_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/geom_comp.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

// These texts go along with the error reports to say where an error arose.
const char W_EPS_PARAS[] = "ENCAP_POSTSCRIPT_FILE::_setParasFromCurrPict( PICTURE * )";
const char W_EPS_EXPORT[] = "ENCAP_POSTSCRIPT_FILE::exportPicture( PICTURE * )";
const char W_EPS_VALIDATE[] = "ENCAP_POSTSCRIPT_FILE::validate( Boolean *is_frgn_file )";
const char W_EPS_BAND[] = "ENCAP_POSTSCRIPT_FILE::viewRowOfTiles( u_int height )";
const char W_EPS_MORE[] = "ENCAP_POSTSCRIPT_FILE::readMoreBytes( void )";

constexpr uint32_t EPS_INPUT_BYTES = 512;
// Covers both the look at the file's start and the text after "%ImageData:". A line whose closing
// quote lies beyond these 128 bytes is refused.
constexpr uint32_t EPS_WINDOW = 128;
// Counted in hex digits, so a full line carries 32 data bytes.
constexpr size_t EPS_HEX_LINE = 64;
// Output is handed to the file in pieces of about this size.
constexpr size_t EPS_OUTPUT_CHUNK = 1 << 16;
// More extra channels than any colour model has.
constexpr int64_t EPS_MOST_EXTRA_CHANNELS = 16;
// Room for what a path writer hands out in one call (a few lines).
constexpr size_t EPS_PATH_BUFFER = 1024;
// More calls than any outline of a picture needs: a writer that never says
// it is done is stopped.
constexpr size_t EPS_MOST_PATH_CALLS = size_t(1) << 26;
const char EPS_HEX_DIGITS[] = "0123456789ABCDEF";

// The colour mode of the "%ImageData:" line and `color_mode`.
int32_t epsColorModeOf(uint32_t kind)
{
    // The result is the number of colour samples per pixel, 1, 3 or 4. These are also the modes
    // that readImageDataLine accepts.
    if (kind >= 5 && kind <= 7) return 4;
    if (kind == 8 || kind == 9) return 1;
    return 3;
}

}  // namespace

// `readdata` leaves the procedure that `image` or `colorimage` calls for its data. Where the
// interpreter lacks `colorimage`, it is redefined to drop two operands and call `image`, and the
// data procedure turns each pixel to grey: RGB 255 0 0 gives .3 * 255 = 76.5, cut to 76. For four
// samples the weighted sum plus the fourth is capped at 255 and inverted. `color_mode`, `picstr`
// and `picstrlen` must be defined before it runs. exportStore makes a string of each entry, so the
// array size has to match the number of lines: a spare slot would be null.
const char *const ENCAP_POSTSCRIPT_FILE::procSet[41] = {
    "%%BeginProcSet: Tessaly Development 0.96.242.1",
    "/readdata",
    "{ /colorimage where",
    "  { pop",
    "    { currentfile picstr readhexstring pop }",
    "  }",
    "  { color_mode 1 eq",
    "    { { currentfile picstr readhexstring pop } }",
    "    { /picstr2 picstrlen color_mode idiv string def",
    "      /colorimage {pop pop image} def",
    "      { currentfile picstr readhexstring pop",
    "        length color_mode idiv color_mode mul /len2 exch def",
    "        0 color_mode len2 1 sub {",
    "          /pos2 exch def",
    "          /pos1 pos2 color_mode idiv def",
    "          color_mode 3 eq",
    "          { picstr2 pos1",
    "            .3 picstr pos2 get mul",
    "            .59 picstr pos2 1 add get mul",
    "            .11 picstr pos2 2 add get mul add add",
    "            cvi",
    "            put",
    "          }",
    "          { picstr2 pos1",
    "            .3 picstr pos2 get mul",
    "            .59 picstr pos2 1 add get mul",
    "            .11 picstr pos2 2 add get mul",
    "            add add picstr pos2 3 add get add",
    "            dup 255 gt {pop 255} if",
    "            255 exch sub",
    "            cvi",
    "            put",
    "          }",
    "          ifelse",
    "        } for",
    "        picstr2 0 len2 color_mode idiv getinterval",
    "      }",
    "    } ifelse",
    "  } ifelse",
    "} def",
    "%%EndProcSet",
};

ENCAP_POSTSCRIPT_FILE::ENCAP_POSTSCRIPT_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

ENCAP_POSTSCRIPT_FILE::~ENCAP_POSTSCRIPT_FILE() = default;

// ---- writing ------------------------------------------------------------------

void ENCAP_POSTSCRIPT_FILE::exportPicture(PICTURE *picture)
{
    CALL_GUARD guard;
    PIX_STORE *store = nullptr;
    if (picture != nullptr) {
        // The work store is used when the picture has no source store. A null picture leaves
        // `store` null and ends in the same error report as a picture with neither.
        picture->viewSrcPixStore(&store);
        if (store == nullptr)
            picture->viewWorkPixStore(&store);
    }
    if (store == nullptr) {
        reportInvalidInvocation(W_EPS_EXPORT);
        return;
    }
    const TY_PATH *own = picture->viewFilePath();
    const char *title = own != nullptr ? own->viewLastComponent() : nullptr;
    exportStore(store, title != nullptr ? title : "");
}

// Derives the file's layout from the store's pixel type. exportStore needs this before the first
// header line, since size, colour mode and bytes per pixel all appear in the text. An unknown type
// leaves an error pending, which stops the export.
void ENCAP_POSTSCRIPT_FILE::_setParasFromStore(PIX_STORE *store)
{
    store->viewSize(&width, &height);
    Otype type = 0;
    store->viewPixelType(&type);
    switch (type) {
    case OTYPE_RGBA: fileKind = FOREIGN_RGB; break;
    case OTYPE_CMYKA: fileKind = FOREIGN_CMYK; break;
    case OTYPE_GRAYA: fileKind = FOREIGN_GRAY; break;
    default:
        reportError(ERR_EPS_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_EPS_PARAS);
        return;
    }
    setPixelType(type);
    filePixelBytes = foreignLayoutBytes[fileKind];
    colorMode = epsColorModeOf(fileKind);
}

// Lines end in a carriage return alone. The text may hold further returns to make several lines in
// one call, as the line with the image operator does.
void ENCAP_POSTSCRIPT_FILE::writeLine(const std::string &text)
{
    output += text;
    output += '\r';
    if (output.size() >= EPS_OUTPUT_CHUNK)
        flushOutput();
}

void ENCAP_POSTSCRIPT_FILE::flushOutput()
{
    // With an error pending nothing more reaches the disk. The text stays in `output` until
    // exportStore clears it.
    if (output.empty() || errorPending())
        return;
    // The sum is formed in 64 bits so that it cannot wrap before it is compared with the largest
    // signed 32-bit position, 2147483647.
    if (uint64_t(outputPosition) + output.size() > 0x7FFFFFFFu) {
        reportError(ERR_FOREIGN_DAMAGED, "The file would grow past 2 GiB", W_EPS_EXPORT);
        return;
    }
    outputPosition = writeBytes(output.data(), uint32_t(output.size()), outputPosition);
    output.clear();
}

// Collects the whole outline before writing any of it, so a shape that fails half way leaves no
// partial path in the output.
void ENCAP_POSTSCRIPT_FILE::writeClipPath(GEOM_COMP *shape)
{
    CALL_GUARD guard;
    // The path writers hand out a line (or a few) a call while more follow;
    // a line may hold several PostScript lines, each written as one.
    std::vector<std::string> lines;
    char buffer[EPS_PATH_BUFFER] = "";
    int32_t more = 0;
    shape->loadPSPathStart(buffer, &more);
    // `more` is tested before the buffer is used, so text that arrives together with a zero `more`
    // is not taken.
    for (size_t guard_count = 0; more != 0 && !errorPending(); ++guard_count) {
        buffer[sizeof buffer - 1] = '\0';
        std::string text(buffer);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            if (end > at)
                lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        if (guard_count > EPS_MOST_PATH_CALLS) {
            reportInvalidInvocation(W_EPS_EXPORT);
            return;
        }
        // Emptied first, so that a call which writes nothing does not repeat the previous lines.
        buffer[0] = '\0';
        shape->loadPSPathNext(buffer, &more);
    }
    // A shape without an outline clips nothing away.
    if (errorPending() || lines.empty())
        return;
    writeLine("newpath");
    for (const std::string &line : lines)
        writeLine(line);
    // The shapes' interiors are even-odd: a hole stays a hole whichever way
    // its loop runs.
    writeLine("eoclip");
}

// Creates the file and writes it from front to back. Each stage runs only while no error is
// pending, but the clean-up at the end runs in either case.
void ENCAP_POSTSCRIPT_FILE::exportStore(PIX_STORE *store, const char *title, GEOM_COMP *clip)
{
    CALL_GUARD guard;
    output.clear();
    outputPosition = 0;
    viewDiskFile()->create();
    if (!errorPending())
        _setParasFromStore(store);
    if (!errorPending()) {
        char line[512];
        const bool grey = pixelType == OTYPE_GRAYA;
        writeLine("%!PS-Adobe-3.0 EPSF-3.0");
        if (!grey)
            writeLine("%%LanguageLevel: 2");
        writeLine("%%Creator: Halden Tessaly");
        // The title is cut to 300 characters so that the size and the fixed text still fit into
        // the 512-byte line.
        std::snprintf(line, sizeof line, "%%%%Title: %.300s (exported %d x %d V787 raster file)", title, int(width),
                      int(height));
        writeLine(line);
        const std::time_t when = hasCreationTime ? creationTime : std::time(nullptr);
        char date[64] = "";
        if (ctime_r(&when, date) == nullptr)
            date[0] = '\0';
        writeLine(std::string("%%CreationDate: ") + date);
        writeLine("%%Pages: 1");
        std::snprintf(line, sizeof line, "%%%%BoundingBox: %d %d %d %d", 0, 0, int(width), int(height));
        writeLine(line);
        std::snprintf(line, sizeof line, "%%%%HiResBoundingBox: %d %d %d %d", 0, 0, int(width), int(height));
        writeLine(line);
        writeLine("%%SuppressDotGainCompensation");
        writeLine("%%EndComments");
        writeLine("%%EndProlog");
        // The doubled percent sign prints as one, giving the "%ImageData:" that validation
        // searches for. The numbers are width, height, bits, colour mode, extra channels, block
        // size and encoding: 200 by 100 RGB pixels give `200 100 8 3 0 1 2 "colorimage"`, which is
        // interleaved hex. The quoted word must equal the line written just before the data,
        // because the reader finds the data by it.
        std::snprintf(line, sizeof line, "%%ImageData: %d %d %d %d %d %d %d \"%s\"", int(width), int(height), 8,
                      int(colorMode), 0, 1, 2, grey ? "image" : "colorimage");
        writeLine(line);
        for (const char *proc : procSet)
            writeLine(proc);
        writeLine("gsave");
        // 72 72 div is 1, so this scales by 1 and -1 and then moves the origin to the upper left
        // corner. With a height of 100, the point 0 0 lands at page height 100 and y grows
        // downwards, matching the row order of the store.
        std::snprintf(line, sizeof line, "72 72 div dup neg scale 0 %d neg translate", int(height));
        writeLine(line);
        writeLine("gsave");
        std::snprintf(line, sizeof line, "/cols %d def /rows %d def", int(width), int(height));
        writeLine(line);
        // The clip has to come after the flip and before "cols rows scale": here one unit is one
        // pixel, while after the scale one unit would be the whole picture.
        if (clip != nullptr)
            writeClipPath(clip);
        std::snprintf(line, sizeof line, "%d %d translate", 0, 0);
        writeLine(line);
        writeLine("cols rows scale");
        writeLine("cols rows 8");
        writeLine("[cols 0 0 rows 0 0]");
        std::snprintf(line, sizeof line, "/color_mode %d def", int(colorMode));
        writeLine(line);
        // Makes `picstr` hold one row, rounded down to whole pixels so that the grey fallback
        // never gets a split one. Ten pixels of three bytes give 30.
        std::snprintf(line, sizeof line,
                      "/picstrlen %d color_mode idiv color_mode mul def /picstr picstrlen string def",
                      int(width) * int(filePixelBytes));
        writeLine(line);
        // The embedded return puts the operator on a line of its own, the form readImageDataLine
        // looks for. The data begins right behind that line. For colour, `false` announces a
        // single data source with the samples interleaved.
        writeLine(grey ? "readdata\rimage" : "readdata false color_mode\rcolorimage");
        writeHexData(store);
    }
    if (!errorPending()) {
        // These pair with the two gsave lines: the inner one drops the clip and the scaling, the
        // outer one the flip.
        writeLine("grestore");
        writeLine("grestore");
        writeLine("showpage");
        writeLine("%%EOF");
        flushOutput();
    }
    // Also reached after a failure, when unwritten text may still be waiting here.
    output.clear();
    endWrittenFile(this);
}

// Writes the colour bytes of the pixels as one run of hex digits. Line breaks ignore rows and
// bands, since `readhexstring` and readDataByte both skip them, and `pending` carries the
// remainder across bands.
void ENCAP_POSTSCRIPT_FILE::writeHexData(PIX_STORE *store)
{
    CALL_GUARD guard;
    store->viewTileSize(&tileWidth, &tileHeight);
    const uint32_t band_rows = std::max<uint32_t>(tileHeight, 1);
    store->open(FALSE);
    if (errorPending())
        return;
    std::string pending;
    pending.reserve(2 * EPS_HEX_LINE);
    const uint32_t digits_of = uint32_t(filePixelBytes);
    forEachStoreBand(store, pixelType, width, height, band_rows, [&](const uint8_t *pixels, uint32_t, uint32_t rows) {
        const size_t count = size_t(rows) * width;
        for (size_t p = 0; p < count; ++p) {
            const uint8_t *pixel = pixels + p * pixelBytes;
            // The opacity byte is skipped; the colour bytes follow it.
            for (uint32_t b = 1; b <= digits_of; ++b) {
                pending += EPS_HEX_DIGITS[pixel[b] >> 4];
                pending += EPS_HEX_DIGITS[pixel[b] & 15];
            }
            // One cut per pixel is enough: at most 64 digits wait beforehand and a pixel of four
            // colour bytes adds 8. With RGB the eleventh pixel brings 66 digits, of which 64 are
            // written and 2 stay. Exactly 64 digits wait for the next pixel or for the final
            // write.
            if (pending.size() > EPS_HEX_LINE) {
                writeLine(pending.substr(0, EPS_HEX_LINE));
                pending.erase(0, EPS_HEX_LINE);
            }
        }
    });
    if (!errorPending() && !pending.empty())
        writeLine(pending);
    closeStoreQuietly(store);
}

// ---- reading ------------------------------------------------------------------

void ENCAP_POSTSCRIPT_FILE::validate(Boolean *valid) { validateWithOrWithoutFeedBack(valid, TRUE, nullptr); }

// Searches forward in the file and answers the position just behind the pattern found, so the
// caller can go on reading there. The answer -1 stands for both "not found" and a failed read;
// callers tell them apart with errorPending().
int64_t ENCAP_POSTSCRIPT_FILE::findAny(uint64_t from, const std::vector<std::string> &patterns)
{
    size_t longest = 0;
    for (const std::string &p : patterns)
        longest = std::max(longest, p.size());
    // With a longest pattern of 12 bytes the window has 4108 and moves on by 4096, so a pattern
    // starting in the last 12 bytes is seen whole in the next window.
    std::vector<char> window(4096 + longest);
    uint64_t at = from;
    while (at < endOfFile && !errorPending()) {
        const uint32_t length = uint32_t(std::min<uint64_t>(window.size(), endOfFile - at));
        readAt(at, length, window.data(), W_EPS_VALIDATE);
        if (errorPending())
            return -1;
        int64_t best = -1;
        for (const std::string &p : patterns) {
            const auto found = std::search(window.begin(), window.begin() + length, p.begin(), p.end());
            if (found != window.begin() + length) {
                const int64_t end = int64_t(at) + (found - window.begin()) + int64_t(p.size());
                if (best < 0 || end - int64_t(p.size()) < best)
                    best = end;
            }
        }
        if (best >= 0)
            return best;
        if (length < window.size())
            break;
        // The windows overlap by a pattern's length, so none is missed.
        at += window.size() - longest;
    }
    return -1;
}

// `at` is the position right behind "%ImageData:". Members are set along the way, so after a FALSE
// they may hold values of the refused line; the caller resets the size.
Boolean ENCAP_POSTSCRIPT_FILE::readImageDataLine(uint64_t at)
{
    char text[EPS_WINDOW + 1] = {};
    const uint32_t length = uint32_t(std::min<uint64_t>(EPS_WINDOW, endOfFile - at));
    readAt(at, length, text, W_EPS_VALIDATE);
    if (errorPending())
        return FALSE;
    int64_t v[7] = {};
    size_t i = 0;
    // Seven numbers are required; a line with fewer is refused.
    for (int64_t &value : v)
        if (!readHeaderDecimal(text, length, &i, &value))
            return FALSE;
    while (i < length && text[i] == ' ')
        ++i;
    if (i >= length || text[i] != '"')
        return FALSE;
    const size_t start = ++i;
    while (i < length && text[i] != '"' && text[i] != '\r' && text[i] != '\n' && text[i] != '\0')
        ++i;
    if (i >= length || text[i] != '"' || i == start)
        return FALSE;
    const std::string marker(text + start, i - start);
    // Encoding 1 is binary data and 2 is hex. A block size of 1 means interleaved samples, while
    // another value means that each row holds its channels one after the other.
    const int64_t w = v[0], h = v[1], bits = v[2], mode = v[3], extra = v[4], block = v[5], encoding = v[6];
    switch (mode) {
    case 1: fileKind = FOREIGN_GRAY; break;
    case 3: fileKind = FOREIGN_RGB; break;
    case 4: fileKind = FOREIGN_CMYK; break;
    default: return FALSE;
    }
    // One-bit samples are accepted for grey only. Width and height are known to be positive before
    // they are cast to unsigned for the size check.
    if ((bits != 1 && bits != 8) || (bits == 1 && mode != 1) || (encoding != 1 && encoding != 2) || extra < 0 ||
        extra > EPS_MOST_EXTRA_CHANNELS || w <= 0 || h <= 0)
        return FALSE;
    if (!checkImageSize(uint64_t(w), uint64_t(h), W_EPS_VALIDATE))
        return FALSE;
    oneBit = bits == 1 ? TRUE : FALSE;
    binary = encoding == 1 ? TRUE : FALSE;
    planar = block != 1 ? TRUE : FALSE;
    extraChannels = int32_t(extra);
    filePixelBytes = foreignLayoutBytes[fileKind];
    width = uint32_t(w);
    height = uint32_t(h);
    // The marker must fill a line by itself. Otherwise the search would stop at a mention inside
    // the procedures, such as "{pop pop image}".
    std::vector<std::string> framed;
    for (const char *before : {"\n", "\r"})
        for (const char *after : {"\n", "\r"})
            framed.push_back(before + marker + after);
    const int64_t data = findAny(at, framed);
    if (data < 0) {
        if (!errorPending())
            reportError(ERR_SILENT_ABORT, "", W_EPS_VALIDATE);
        return FALSE;
    }
    dataStart = uint64_t(data);
    // The image data is neither compressed nor shorter than a bit a pixel.
    if (!checkCodedSize(uint64_t(w), uint64_t(h), endOfFile > dataStart ? endOfFile - dataStart : 0, 8, W_EPS_VALIDATE))
        return FALSE;
    return TRUE;
}

void ENCAP_POSTSCRIPT_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = FALSE;
    // Drops what an earlier validation or read left behind; a `bandTop` of -1 matches no tile row.
    width = height = 0;
    bandTop = -1;
    rowsRead = 0;
    const int64_t size = viewFileSize();
    if (size <= 0)
        return;
    endOfFile = uint64_t(size);
    char head[EPS_WINDOW + 1] = {};
    readAt(0, uint32_t(std::min<uint64_t>(EPS_WINDOW, endOfFile)), head, W_EPS_VALIDATE);
    if (errorPending())
        return;
    // The first two words, split at blanks and line ends.
    std::string words[2];
    size_t i = 0;
    for (std::string &word : words) {
        while (i < EPS_WINDOW && (head[i] == ' ' || head[i] == '\n' || head[i] == '\r'))
            ++i;
        while (i < EPS_WINDOW && head[i] != '\0' && head[i] != ' ' && head[i] != '\n' && head[i] != '\r')
            word += head[i++];
    }
    // Both are prefix tests, so the version numbers do not matter: "%!PS-Adobe-3.0 EPSF-3.0"
    // passes. Another kind of file is answered with FALSE and no error, whereas a missing
    // "%ImageData:" line raises the silent abort.
    if (words[0].rfind("%!PS-Adobe-", 0) != 0 || words[1].rfind("EPSF-", 0) != 0)
        return;
    const int64_t line = findAny(0, {"\n%ImageData:", "\r%ImageData:"});
    if (line < 0) {
        if (!errorPending())
            reportError(ERR_SILENT_ABORT, "", W_EPS_VALIDATE);
        return;
    }
    if (!readImageDataLine(uint64_t(line))) {
        width = height = 0;
        return;
    }
    readPosition = dataStart;
    // An empty buffer makes the next byte come from `readPosition`. Whoever moves that position
    // has to do the same, or bytes from the old place would be used first.
    inputIndex = inputFill = 0;
    *is_valid = TRUE;
    if (is_frgn_file != nullptr)
        *is_frgn_file = TRUE;
}

void ENCAP_POSTSCRIPT_FILE::readMoreBytes()
{
    CALL_GUARD guard;
    // Data that ends too early shows up here. The error raised is what stops the reading loops,
    // which test errorPending() as they go.
    if (readPosition >= endOfFile) {
        reportError(ERR_EPS_CANNOT_INTERPRET, "Cannot interpret this EPS file.", W_EPS_MORE);
        return;
    }
    if (input.size() < EPS_INPUT_BYTES && !allocateBuffer(input, EPS_INPUT_BYTES, W_EPS_BAND))
        return;
    const uint32_t length = uint32_t(std::min<uint64_t>(EPS_INPUT_BYTES, endOfFile - readPosition));
    readAt(readPosition, length, reinterpret_cast<char *>(input.data()), W_EPS_MORE);
    inputIndex = 0;
    inputFill = errorPending() ? 0 : length;
    readPosition += length;
}

// Answers the next decoded byte, or 0 with an error pending, so callers have to check the error
// and not the value.
uint8_t ENCAP_POSTSCRIPT_FILE::readDataByte()
{
    if (binary) {
        if (inputIndex >= inputFill)
            readMoreBytes();
        return errorPending() ? 0 : input[inputIndex++];
    }
    int32_t value = 0, digits = 0;
    while (digits < 2) {
        if (inputIndex >= inputFill)
            readMoreBytes();
        if (errorPending())
            return 0;
        // Characters that are not hex digits are passed over, which takes care of line ends. The
        // two digits may lie on either side of a break or a buffer refill: "3", return, "F" gives
        // 3 * 16 + 15 = 63.
        const int32_t digit = hexDigitValue(char(input[inputIndex++]));
        if (digit < 16) {
            value = value * 16 + digit;
            ++digits;
        }
    }
    return uint8_t(value);
}

// One data row into file pixels of the kind (rowData); 1-bit rows give 0
// or 255 for each pixel, bit 7 of each byte first.
void ENCAP_POSTSCRIPT_FILE::readRow(uint8_t *out)
{
    const uint32_t kind_bytes = uint32_t(filePixelBytes);
    if (oneBit) {
        uint8_t byte = 0;
        for (uint32_t x = 0; x < width && !errorPending(); ++x) {
            // A fresh byte is taken at x = 0 as well, so rows start on byte boundaries: a row of
            // 10 pixels uses 2 bytes and the last 6 bits are ignored.
            if ((x & 7) == 0)
                byte = readDataByte();
            out[x] = (byte & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        }
        return;
    }
    if (planar) {
        for (uint32_t c = 0; c < kind_bytes; ++c)
            for (uint32_t x = 0; x < width && !errorPending(); ++x)
                out[size_t(x) * kind_bytes + c] = readDataByte();
        // The extra channels follow the colour channels within each row. They are read and dropped
        // so that the next row starts at its own first sample.
        for (uint64_t skip = uint64_t(extraChannels) * width; skip > 0 && !errorPending(); --skip)
            readDataByte();
        return;
    }
    for (uint32_t x = 0; x < width && !errorPending(); ++x) {
        for (uint32_t c = 0; c < kind_bytes; ++c)
            out[size_t(x) * kind_bytes + c] = readDataByte();
        for (int32_t e = 0; e < extraChannels && !errorPending(); ++e)
            readDataByte();
    }
}

// Rows are decoded and thrown away because hex data with free line breaks gives no way to compute
// where a row starts. `rowData` must already be allocated.
void ENCAP_POSTSCRIPT_FILE::skipRows(uint32_t rows)
{
    for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
        readRow(rowData.data());
        ++rowsRead;
    }
}

// Decodes `rows` rows from `top` into `band`, which has room for one tile height or the picture's
// height if that is smaller; `rows` must not exceed that.
void ENCAP_POSTSCRIPT_FILE::viewRowOfTiles(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    ForeignPixelRoutine convertPixel = bandConverter(int(fileKind), W_EPS_BAND);
    if (convertPixel == nullptr)
        return;
    const size_t row_bytes = size_t(width) * pixelBytes;
    const size_t band_rows = std::min(tileHeight, height);
    if ((band.size() < row_bytes * band_rows && !allocateBuffer(band, row_bytes * band_rows, W_EPS_BAND)) ||
        (rowData.size() < size_t(width) * uint32_t(filePixelBytes) &&
         !allocateBuffer(rowData, size_t(width) * uint32_t(filePixelBytes), W_EPS_BAND)))
        return;
    // The data is read in order only: an earlier band starts again from the
    // beginning of the data.
    if (top < rowsRead) {
        readPosition = dataStart;
        inputIndex = inputFill = 0;
        rowsRead = 0;
    }
    // Not negative after the restart above. With 128 rows read, a request for row 64 starts over
    // and skips 64; a request for row 192 skips the 64 in between.
    skipRows(top - rowsRead);
    for (uint32_t r = 0; r < rows && !errorPending(); ++r) {
        readRow(rowData.data());
        ++rowsRead;
        uint8_t *out = band.data() + r * row_bytes;
        for (uint32_t x = 0; x < width; ++x, out += pixelBytes) {
            // The file carries no opacity, so each pixel is set opaque before its colours are
            // converted.
            out[0] = 255;
            convertPixel(rowData.data() + size_t(x) * uint32_t(filePixelBytes), out);
        }
    }
    // A band that failed is not remembered, so a later request for it decodes again instead of
    // using half-filled rows.
    bandTop = errorPending() ? -1 : int64_t(top);
}

void ENCAP_POSTSCRIPT_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    if (bandConverter(int(fileKind), W_EPS_BAND) == nullptr)
        return;
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // Tiles side by side share their top row, so the band is decoded for the first of them and
    // reused for the rest. Asking for tiles row by row from the top avoids restarts.
    if (bandTop != int64_t(y0)) {
        viewRowOfTiles(y0, rows);
        if (errorPending())
            return;
    }
    const size_t row_bytes = size_t(width) * pixelBytes;
    // The strides differ: a tile row is `tileWidth` pixels long, a band row the picture's width.
    // In a picture 200 wide, a 128-wide tile at x0 = 128 gets 72 columns.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(tile + size_t(r) * tileWidth * pixelBytes, band.data() + r * row_bytes + size_t(x0) * pixelBytes,
                    size_t(columns) * pixelBytes);
    finishTile(tile, columns, rows);
}
