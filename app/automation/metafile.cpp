// Metafile reading and playback.  Records are walked by their own sizes,
// each checked against the bytes left before a field of it is read; the
// mapping is kept in doubles and every device coordinate is clamped
// before it becomes an integer, so a hostile extent cannot overflow.
#include "app/automation/metafile.h"

#include "app/docview/packed_dib.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Recognises enhanced, Windows and placeable metafiles and draws their bitmaps and solid fills
// into a caller's pixel array. readMetafile copies the records and header measures; the two play
// functions set up a PLAYER, walk the records and hand them to a per-format function that returns
// true for played and false for skipped. Those functions change state shared across records: the
// mapping, the selected brush and the object table, so record order decides what a later fill or
// bitmap looks like. Both formats end in the same fillWith and stretch, which map logical
// coordinates and clip to the canvas.
uint16_t read16(const std::string &bytes, std::size_t at)
{
    // The uint8_t casts keep a byte of 0x80 or more from sign-extending into the other half; the
    // low byte comes first, so bytes 34 12 give 0x1234.
    return uint16_t(uint8_t(bytes[at]) | uint16_t(uint8_t(bytes[at + 1])) << 8);
}

// Like read16 it checks no bounds: the caller must know that four bytes exist at the offset.
uint32_t read32(const std::string &bytes, std::size_t at)
{
    return uint32_t(read16(bytes, at)) | uint32_t(read16(bytes, at + 2)) << 16;
}

int32_t readSigned32(const std::string &bytes, std::size_t at) { return int32_t(read32(bytes, at)); }
int16_t readSigned16(const std::string &bytes, std::size_t at) { return int16_t(read16(bytes, at)); }

constexpr uint32_t EMR_HEADER = 1;
constexpr uint32_t EMF_SIGNATURE = 0x464D4520u;  // " EMF"

// The 88 bytes asked for here are what readMetafile relies on when it reads the header fields, the
// last of them at offset 84.
bool isEnhanced(const std::string &bytes)
{
    return bytes.size() >= 88 && read32(bytes, 0) == EMR_HEADER && read32(bytes, 40) == EMF_SIGNATURE &&
           read32(bytes, 4) >= 88 && read32(bytes, 4) <= bytes.size();
}

bool isWindows(const std::string &bytes)
{
    if (bytes.size() < 18)
        return false;
    // The header size is counted in 16-bit words, so the required 9 is the 18 bytes tested above.
    uint16_t type = read16(bytes, 0), headerWords = read16(bytes, 2), version = read16(bytes, 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

// A colour reference 0x00BBGGRR as a drawn pixel.
uint32_t pixelOf(uint32_t colorRef)
{
    // Red and blue change places and alpha becomes 255: 0x00112233 gives 0xFF332211.
    return 0xFF000000u | (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}

int32_t clampedRound(double v)
{
    // Only NaN differs from itself; it must be caught here because clamp would pass it on to
    // lround.
    if (!(v == v))
        return 0;
    // The limit lies inside the int32_t range, so infinities and huge products convert, and the
    // difference of two results still fits 32 bits.
    v = std::clamp(v, -1e9, 1e9);
    return int32_t(std::lround(v));
}

// The window-to-viewport mapping of the records, then the viewport's
// device to the canvas.
struct MAPPING {
    // The 1 x 1 extents hold until a record or the play function sets others.
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
    double viewX = 0, viewY = 0, viewW = 1, viewH = 1;
    bool scaled = false;  // anisotropic or isotropic
    // Reference device to canvas (enhanced metafiles).
    double deviceX = 0, deviceY = 0, deviceScaleX = 1, deviceScaleY = 1;

    double x(double logical) const
    {
        // With window origin 0 and extent 200 on viewport origin 10 and extent 100, logical 50
        // becomes 50 * 100 / 200 + 10 = 35. Outside the scaled modes, or with a zero extent that
        // would divide by zero, only the origins shift the value. A negative extent mirrors the
        // axis.
        double device = scaled && windowW != 0 ? (logical - windowX) * viewW / windowW + viewX : logical - windowX + viewX;
        return (device - deviceX) * deviceScaleX;
    }
    double y(double logical) const
    {
        double device = scaled && windowH != 0 ? (logical - windowY) * viewH / windowH + viewY : logical - windowY + viewY;
        return (device - deviceY) * deviceScaleY;
    }
};

// The default is a brush that paints nothing, which is also what hatched and null brushes become.
struct BRUSH {
    bool solid = false;
    uint32_t pixel = 0;
};

// Holds the drawing state of one playback. It keeps a reference to the canvas, which must outlive
// it and whose pixels must hold width * height words.
class PLAYER {
public:
    PLAYER(METAFILE_CANVAS &canvas) : canvas(canvas) {}

    void fill(double left, double top, double right, double bottom)
    {
        // Without a solid brush nothing is drawn, yet the calling record still counts as played.
        if (!brush.solid)
            return;
        fillWith(left, top, right, bottom, brush.pixel);
    }

    void fillWith(double left, double top, double right, double bottom, uint32_t pixel)
    {
        // The edges are rounded, not the size, so rectangles sharing a logical edge meet without a
        // gap. The right and bottom edges are exclusive.
        int32_t x0 = clampedRound(map.x(left)), x1 = clampedRound(map.x(right));
        int32_t y0 = clampedRound(map.y(top)), y1 = clampedRound(map.y(bottom));
        // A mirrored mapping or a negative size delivers the edges reversed; they must be ordered
        // before clipping, or the rectangle would look empty.
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        // Clipping can leave x0 beyond x1: on a canvas 100 wide, a rectangle from 120 to 150
        // becomes 120 to 100. The test below keeps that reversed range from std::fill; the row
        // loop needs no such test, as it simply does not run.
        x1 = std::min(x1, canvas.width);
        y1 = std::min(y1, canvas.height);
        // Wholly beside the canvas: nothing to fill.
        if (x0 >= x1)
            return;
        for (int32_t y = y0; y < y1; ++y)
            std::fill(canvas.pixels + std::size_t(y) * std::size_t(canvas.width) + x0,
                      canvas.pixels + std::size_t(y) * std::size_t(canvas.width) + x1, pixel);
    }

    // A packed DIB drawn stretched: the source rectangle of the bitmap to
    // the logical destination rectangle.  False when the bitmap is not
    // one that is read.
    bool stretch(const std::string &dib, double dx, double dy, double dw, double dh, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh)
    {
        const auto *data = reinterpret_cast<const uint8_t *>(dib.data());
        // The size test comes first because the header fields are read straight after it without
        // further checks.
        if (dib.size() < PACKED_DIB_HEADER || read32(dib, 0) < PACKED_DIB_HEADER)
            return false;
        int32_t width = readSigned32(dib, 4), height = readSigned32(dib, 8);
        uint16_t bits = read16(dib, 14);
        uint32_t compression = read32(dib, 16);
        // Compression 0 is plain rows and 3 is rows with colour masks; run-length and embedded
        // formats are refused, since the row size below holds for uncompressed rows only.
        if (width <= 0 || height == 0 || height == INT32_MIN || (compression != 0 && compression != 3))
            return false;
        // A negative height marks a bitmap stored top row first; the count is taken in 64 bits so
        // that the negation cannot overflow.
        const int64_t rows = height < 0 ? -int64_t(height) : height;
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. A
        // bit count of 0 gives 0 and is refused below, before it can be a divisor.
        const int64_t rowBytes = (int64_t(width) * bits + 31) / 32 * 4;
        const uint8_t *pixelRows = dibBitsPointer(data, dib.size());
        // Compared by division: a huge width times a huge height passes
        // even 64 bits.
        if (pixelRows == nullptr || rowBytes <= 0 ||
            rows > int64_t(dib.size() - std::size_t(pixelRows - data)) / rowBytes)
            return false;
        // The rows fit the record, so the decoded pixels are no larger
        // than 32 times its bytes.
        std::vector<uint8_t> argb(std::size_t(width) * std::size_t(rows) * 4);
        if (dibToArgbPixels(data, dib.size(), argb.data(), argb.size()) != DIB_READ_OK)
            return false;
        // Both corners are mapped, so a mirroring mapping shows up as right < left or bottom <
        // top; the ordered copies below are for drawing, these for the direction.
        double left = map.x(dx), right = map.x(dx + dw), top = map.y(dy), bottom = map.y(dy + dh);
        int32_t x0 = clampedRound(std::min(left, right)), x1 = clampedRound(std::max(left, right));
        int32_t y0 = clampedRound(std::min(top, bottom)), y1 = clampedRound(std::max(top, bottom));
        // An empty source or destination is a success with nothing to draw. Returning here also
        // keeps the spans used as divisors below above zero.
        if (x1 <= x0 || y1 <= y0 || sw == 0 || sh == 0)
            return true;
        // A flip of the destination and a negative source size cancel each other, hence the
        // inequality of the two conditions.
        const bool mirrorX = (right < left) != (sw < 0), mirrorY = (bottom < top) != (sh < 0);
        const int64_t srcW = sw < 0 ? -int64_t(sw) : sw, srcH = sh < 0 ? -int64_t(sh) : sh;
        // A negative source size runs back from its origin: sx 10 with sw -4 covers columns 6 to
        // 9.
        const int64_t srcX = sw < 0 ? int64_t(sx) + sw : sx;
        // Rows are wanted counted from the top, as the decoded pixels are indexed. For a bottom-up
        // bitmap of 10 rows, source y 2 and height 3 become 10 - 2 - 3 = 5, rows 5 to 7.
        int64_t srcY = sh < 0 ? int64_t(sy) + sh : sy;
        // A bottom-up bitmap counts its source rows from its bottom edge.
        if (height > 0)
            srcY = rows - srcY - srcH;
        // The spans are those of the unclipped rectangle, so a bitmap partly off the canvas keeps
        // its scale and position.
        const int64_t spanX = int64_t(x1) - x0, spanY = int64_t(y1) - y0;
        for (int32_t y = std::max(y0, 0); y < std::min(y1, canvas.height); ++y) {
            // The offset is below the span, so the step stays below srcH. The product of two
            // values of about 31 bits needs the 64-bit type.
            int64_t step = (int64_t(y) - y0) * srcH / spanY;
            int64_t row = srcY + (mirrorY ? srcH - 1 - step : step);
            // A source rectangle may reach past the bitmap; the canvas keeps its old pixels there.
            if (row < 0 || row >= rows)
                continue;
            uint32_t *to = canvas.pixels + std::size_t(y) * std::size_t(canvas.width);
            for (int32_t x = std::max(x0, 0); x < std::min(x1, canvas.width); ++x) {
                // Four source columns over eight pixels: offset 5 takes column 5 * 4 / 8 = 2, or 4
                // - 1 - 2 = 1 when mirrored.
                int64_t across = (int64_t(x) - x0) * srcW / spanX;
                int64_t column = srcX + (mirrorX ? srcW - 1 - across : across);
                if (column < 0 || column >= width)
                    continue;
                const uint8_t *p = argb.data() + (std::size_t(row) * std::size_t(width) + std::size_t(column)) * 4;
                // The decoded bytes are alpha, red, green, blue; the bitmap's own alpha is dropped
                // and the pixel replaces what was there, without blending.
                to[x] = 0xFF000000u | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            }
        }
        return true;
    }

    METAFILE_CANVAS &canvas;
    MAPPING map;
    BRUSH brush;
    METAFILE_PLAYBACK result;
};

// Indexes 0 to 4 run from white to black. Index 5, the null brush, yields the default that paints
// nothing. The greys have equal channels, so the swap in pixelOf leaves them unchanged.
BRUSH stockBrush(uint32_t index)
{
    static const uint32_t greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index < 5)
        return {true, pixelOf(greys[index])};
    return {};
}

// The bitmap of an enhanced record: its info and bits, each inside the
// record, joined as one packed DIB.
bool recordBitmap(const std::string &bytes, std::size_t record, uint32_t size, std::size_t at, std::string *dib)
{
    // The four fields start at `at` within the record, and the caller must have checked that these
    // 16 bytes lie inside it. The offsets they hold count from the start of the record.
    uint32_t offInfo = read32(bytes, record + at), sizeInfo = read32(bytes, record + at + 4);
    uint32_t offBits = read32(bytes, record + at + 8), sizeBits = read32(bytes, record + at + 12);
    // Added in 64 bits, because in 32 an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to
    // 0x10 and pass. Empty bits are let through here; stretch refuses them when it compares the
    // rows with the bytes.
    if (sizeInfo == 0 || uint64_t(offInfo) + sizeInfo > size || uint64_t(offBits) + sizeBits > size)
        return false;
    *dib = bytes.substr(record + offInfo, sizeInfo) + bytes.substr(record + offBits, sizeBits);
    return true;
}

constexpr uint32_t ROP_SRCCOPY = 0x00CC0020, ROP_PATCOPY = 0x00F00021, ROP_BLACKNESS = 0x00000042,
                   ROP_WHITENESS = 0x00FF0062;

// A blit without a bitmap: the brush or black or white.
bool patternBlit(PLAYER &player, uint32_t rop, double x, double y, double w, double h)
{
    // Only this operation uses the selected brush; the other two carry their own colour. Any
    // further operation returns false and is counted as skipped.
    if (rop == ROP_PATCOPY)
        player.fill(x, y, x + w, y + h);
    else if (rop == ROP_BLACKNESS)
        player.fillWith(x, y, x + w, y + h, 0xFF000000u);
    else if (rop == ROP_WHITENESS)
        player.fillWith(x, y, x + w, y + h, 0xFFFFFFFFu);
    else
        return false;
    return true;
}

// Plays one record whose whole size the caller has checked against the bytes, so a test of `size`
// is enough before its fields are read. Returning true means understood, even if nothing was
// drawn.
bool playEnhancedRecord(PLAYER &player, std::map<uint32_t, BRUSH> &objects, const std::string &bytes,
                        std::size_t at, uint32_t type, uint32_t size)
{
    auto has = [&](uint32_t need) { return size >= need; };
    switch (type) {
    case 9:  // SETWINDOWEXTEX
        if (!has(16))
            return false;
        player.map.windowW = readSigned32(bytes, at + 8);
        player.map.windowH = readSigned32(bytes, at + 12);
        return true;
    case 10:  // SETWINDOWORGEX
        if (!has(16))
            return false;
        player.map.windowX = readSigned32(bytes, at + 8);
        player.map.windowY = readSigned32(bytes, at + 12);
        return true;
    case 11:  // SETVIEWPORTEXTEX
        if (!has(16))
            return false;
        player.map.viewW = readSigned32(bytes, at + 8);
        player.map.viewH = readSigned32(bytes, at + 12);
        return true;
    case 12:  // SETVIEWPORTORGEX
        if (!has(16))
            return false;
        player.map.viewX = readSigned32(bytes, at + 8);
        player.map.viewY = readSigned32(bytes, at + 12);
        return true;
    case 17: {  // SETMAPMODE: 7 isotropic, 8 anisotropic
        if (!has(12))
            return false;
        uint32_t mode = read32(bytes, at + 8);
        // Other modes switch scaling off but leave the stored extents, which count again if a
        // later record turns it on.
        player.map.scaled = mode == 7 || mode == 8;
        return true;
    }
    case 39: {  // CREATEBRUSHINDIRECT
        if (!has(24))
            return false;
        BRUSH brush;
        // Style 0 is a solid brush; any other style is stored as one that paints nothing, so
        // selecting it stops fills instead of leaving the old colour in use.
        brush.solid = read32(bytes, at + 12) == 0;
        brush.pixel = pixelOf(read32(bytes, at + 16));
        objects[read32(bytes, at + 8)] = brush;
        return true;
    }
    case 37: {  // SELECTOBJECT
        if (!has(12))
            return false;
        uint32_t handle = read32(bytes, at + 8);
        // The high bit marks a stock object, which needs no creating record; the lower bits are
        // its index.
        if (handle & 0x80000000u) {
            if ((handle & 0x7FFFFFFFu) <= 5)
                player.brush = stockBrush(handle & 0x7FFFFFFFu);
            return true;  // other stock objects are pens and fonts
        }
        // Handles of pens and other objects are not stored, so selecting one finds nothing and
        // rightly keeps the current brush.
        if (auto it = objects.find(handle); it != objects.end())
            player.brush = it->second;
        return true;
    }
    case 40:  // DELETEOBJECT
        if (!has(12))
            return false;
        // The player holds a copy of the selected brush, so deleting its handle does not change
        // later fills.
        objects.erase(read32(bytes, at + 8));
        return true;
    case 43:  // RECTANGLE
        if (!has(24))
            return false;
        player.fill(readSigned32(bytes, at + 8), readSigned32(bytes, at + 12), readSigned32(bytes, at + 16),
                    readSigned32(bytes, at + 20));
        return true;
    case 76:    // BITBLT
    case 77: {  // STRETCHBLT
        // The stretching record is 8 bytes longer, for the source width and height at offsets 100
        // and 104.
        if (!has(type == 76 ? 100 : 108))
            return false;
        double x = readSigned32(bytes, at + 24), y = readSigned32(bytes, at + 28);
        double w = readSigned32(bytes, at + 32), h = readSigned32(bytes, at + 36);
        uint32_t rop = read32(bytes, at + 40);
        // A bitmap header size of 0 means the blit has no source and depends on the raster
        // operation alone.
        if (read32(bytes, at + 88) == 0)
            return patternBlit(player, rop, x, y, w, h);
        std::string dib;
        // Offset 80 holds the colour usage; only 0, a table of real colours, is taken, since
        // palette indexes could not be resolved here.
        if (rop != ROP_SRCCOPY || read32(bytes, at + 80) != 0 || !recordBitmap(bytes, at, size, 84, &dib))
            return false;
        // The plain blit has no source size of its own, so it copies the destination's logical
        // size. The doubles came from 32-bit integers and convert back exactly.
        int32_t sw = type == 76 ? int32_t(w) : readSigned32(bytes, at + 100);
        int32_t sh = type == 76 ? int32_t(h) : readSigned32(bytes, at + 104);
        return player.stretch(dib, x, y, w, h, readSigned32(bytes, at + 44), readSigned32(bytes, at + 48), sw, sh);
    }
    case 81: {  // STRETCHDIBITS
        if (!has(80))
            return false;
        std::string dib;
        // Same conditions as for the blits, at this record's own offsets: operation at 68, colour
        // usage at 64, bitmap fields from 48.
        if (read32(bytes, at + 68) != ROP_SRCCOPY || read32(bytes, at + 64) != 0 ||
            !recordBitmap(bytes, at, size, 48, &dib))
            return false;
        return player.stretch(dib, readSigned32(bytes, at + 24), readSigned32(bytes, at + 28),
                              readSigned32(bytes, at + 72), readSigned32(bytes, at + 76), readSigned32(bytes, at + 32),
                              readSigned32(bytes, at + 36), readSigned32(bytes, at + 40), readSigned32(bytes, at + 44));
    }
    default: return false;
    }
}

} // namespace

// Fills a local METAFILE and moves it out at the end, so `*out` is unchanged when false is
// returned.
bool readMetafile(const std::string &bytes, METAFILE *out)
{
    METAFILE metafile;
    if (isEnhanced(bytes)) {
        metafile.kind = METAFILE_ENHANCED;
        metafile.bytes = bytes;
        auto rect = [&](std::size_t at) {
            return METAFILE_RECT{readSigned32(bytes, at), readSigned32(bytes, at + 4), readSigned32(bytes, at + 8),
                                 readSigned32(bytes, at + 12)};
        };
        metafile.bounds = rect(8);
        metafile.frame = rect(24);
        metafile.devicePixelsX = readSigned32(bytes, 72);
        metafile.devicePixelsY = readSigned32(bytes, 76);
        metafile.deviceMillimetersX = readSigned32(bytes, 80);
        metafile.deviceMillimetersY = readSigned32(bytes, 84);
    } else if (isWindows(bytes)) {
        metafile.kind = METAFILE_WINDOWS;
        metafile.bytes = bytes;
    } else if (bytes.size() >= 4 && read32(bytes, 0) == PLACEABLE_METAFILE_KEY) {
        // What follows the header is taken as it is; playback reads its
        // records with the same checks as any other.
        metafile.kind = METAFILE_WINDOWS;
        metafile.placeable = true;
        // A file with nothing after the placeable header still loads, with no records;
        // playWindowsMetafile then stops at its header check and reports the playback as not
        // complete.
        metafile.bytes = bytes.size() > PLACEABLE_HEADER_BYTES ? bytes.substr(PLACEABLE_HEADER_BYTES) : std::string();
    } else {
        return false;
    }
    *out = std::move(metafile);
    return true;
}

METAFILE_PLAYBACK playEnhancedMetafile(const METAFILE &metafile, const METAFILE_RECT &target, METAFILE_CANVAS &canvas)
{
    PLAYER player(canvas);
    const std::string &bytes = metafile.bytes;
    // The frame, in reference device pixels, fills the target.
    auto toDevice = [](int32_t hundredths, int32_t pixels, int32_t millimetres) {
        // Frame units are hundredths of a millimetre: 10000 on a device of 1920 pixels and 480 mm
        // is 10000 * 1920 / 48000 = 400 pixels. Without a usable millimetre size the number is
        // taken as pixels, which avoids dividing by zero.
        return millimetres > 0 ? double(hundredths) * pixels / (double(millimetres) * 100.0) : double(hundredths);
    };
    double fl = toDevice(metafile.frame.left, metafile.devicePixelsX, metafile.deviceMillimetersX);
    double fr = toDevice(metafile.frame.right, metafile.devicePixelsX, metafile.deviceMillimetersX);
    double ft = toDevice(metafile.frame.top, metafile.devicePixelsY, metafile.deviceMillimetersY);
    double fb = toDevice(metafile.frame.bottom, metafile.devicePixelsY, metafile.deviceMillimetersY);
    // The origin is placed so that the frame's left edge lands on target.left. For a frame of 0 to
    // 400 and a target of 50 to 250 it is 0 - 50 * 2 = -100 with scale 0.5, so 0 maps to 50 and
    // 400 to 250. The max avoids a division by zero for an empty target.
    player.map.deviceX = fl - target.left * ((fr - fl) / std::max(1, target.right - target.left));
    player.map.deviceY = ft - target.top * ((fb - ft) / std::max(1, target.bottom - target.top));
    // An empty or reversed frame has no usable ratio and keeps scale 1.
    player.map.deviceScaleX = fr > fl ? double(target.right - target.left) / (fr - fl) : 1.0;
    player.map.deviceScaleY = fb > ft ? double(target.bottom - target.top) / (fb - ft) : 1.0;
    std::map<uint32_t, BRUSH> objects;
    std::size_t at = 0;
    bool ended = false;
    while (at + 8 <= bytes.size()) {
        uint32_t type = read32(bytes, at), size = read32(bytes, at + 4);
        // The minimum of 8 guarantees progress, and the loop condition keeps the subtraction from
        // wrapping. Once a size is wrong the next record cannot be found, so the walk stops with
        // `ended` still false.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at)
            break;
        if (type == 14) {  // EOF
            ended = true;
            break;
        }
        // The header counts as played although it draws nothing; the end record is counted in
        // neither total.
        if (type == EMR_HEADER || playEnhancedRecord(player, objects, bytes, at, type, size))
            ++player.result.played;
        else
            ++player.result.skipped;
        at += size;
    }
    player.result.complete = ended;
    return player.result;
}

namespace {

// The Windows metafile's object table: each made object takes the lowest
// free index; only brushes matter here.
struct WMF_OBJECTS {
    std::vector<bool> used;
    std::map<uint16_t, BRUSH> brushes;
    // Must also be called, with null, for objects that are not brushes, because they take up
    // indexes too. With 0, 1 and 2 made and 1 deleted, the next object gets 1; missing one
    // creation would shift the later selections.
    void add(const BRUSH *brush)
    {
        std::size_t index = 0;
        while (index < used.size() && used[index])
            ++index;
        // Indexes are 16-bit in the records and in the map, so an object past the limit is dropped
        // rather than wrapped onto another.
        if (index >= 0xFFFF)
            return;
        if (index == used.size())
            used.push_back(true);
        used[index] = true;
        if (brush != nullptr)
            brushes[uint16_t(index)] = *brush;
        else
            brushes.erase(uint16_t(index));
    }
};

// As for enhanced records, the caller has checked `size`, here in bytes and including the 6-byte
// prefix, against the bytes left.
bool playWindowsRecord(PLAYER &player, WMF_OBJECTS &objects, const std::string &bytes, std::size_t at,
                       uint16_t function, std::size_t size)
{
    // Skips the 4-byte size and the 2-byte function number; the offsets below count from here.
    const std::size_t p = at + 6;
    auto has = [&](std::size_t params) { return size >= 6 + params; };
    auto s16 = [&](std::size_t offset) { return double(readSigned16(bytes, p + offset)); };
    switch (function) {
    case 0x020B:  // SETWINDOWORG: y, x
    case 0x020C:  // SETWINDOWEXT
    case 0x020D:  // SETVIEWPORTORG
    case 0x020E:  // SETVIEWPORTEXT
        if (!has(4))
            return false;
        // Parameters are stored last first, so y or height precedes x or width. A viewport record
        // replaces the viewport the caller passed in.
        if (function == 0x020B)
            player.map.windowY = s16(0), player.map.windowX = s16(2);
        else if (function == 0x020C)
            player.map.windowH = s16(0), player.map.windowW = s16(2);
        else if (function == 0x020D)
            player.map.viewY = s16(0), player.map.viewX = s16(2);
        else
            player.map.viewH = s16(0), player.map.viewW = s16(2);
        return true;
    case 0x0103:  // SETMAPMODE
        if (!has(2))
            return false;
        player.map.scaled = read16(bytes, p) == 7 || read16(bytes, p) == 8;
        return true;
    case 0x02FC: {  // CREATEBRUSHINDIRECT: style, colour, hatch
        if (!has(8))
            return false;
        // The colour is four bytes starting at offset 2, right after the 16-bit style; the hatch
        // is not needed, as only solid brushes paint.
        BRUSH brush{read16(bytes, p) == 0, pixelOf(read32(bytes, p + 2))};
        objects.add(&brush);
        return true;
    }
    case 0x02FA: case 0x02FB: case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF:
        objects.add(nullptr);  // pens, fonts, palettes, pattern brushes, regions
        return true;
    case 0x012D: {  // SELECTOBJECT
        if (!has(2))
            return false;
        uint16_t index = read16(bytes, p);
        // An unused index, or one that holds no brush, leaves the current brush selected.
        if (index < objects.used.size() && objects.used[index]) {
            auto it = objects.brushes.find(index);
            if (it != objects.brushes.end())
                player.brush = it->second;
        }
        return true;
    }
    case 0x01F0: {  // DELETEOBJECT
        if (!has(2))
            return false;
        uint16_t index = read16(bytes, p);
        // The slot is freed but not removed, so higher indexes keep their meaning and the next
        // creation reuses the lowest free one.
        if (index < objects.used.size())
            objects.used[index] = false;
        objects.brushes.erase(index);
        return true;
    }
    case 0x041B:  // RECTANGLE: bottom, right, top, left
        if (!has(8))
            return false;
        // The stored order is the reverse of what fill takes, hence the falling offsets.
        player.fill(s16(6), s16(4), s16(2), s16(0));
        return true;
    case 0x061D:  // PATBLT: rop, height, width, y, x
        if (!has(12))
            return false;
        return patternBlit(player, read32(bytes, p), s16(10), s16(8), s16(6), s16(4));
    case 0x0F43: {  // STRETCHDIB
        // The 22 parameter bytes are tested first; this also keeps the length of the bitmap below
        // from going under zero. Colour usage at offset 4 must be 0.
        if (!has(22) || read32(bytes, p) != ROP_SRCCOPY || read16(bytes, p + 4) != 0)
            return false;
        std::string dib = bytes.substr(p + 22, size - 6 - 22);
        return player.stretch(dib, s16(20), s16(18), s16(16), s16(14), int32_t(s16(12)), int32_t(s16(10)),
                              int32_t(s16(8)), int32_t(s16(6)));
    }
    case 0x0B41: {  // DIBSTRETCHBLT
        // The layout is that of the record above without the colour usage field, so the offsets
        // are two lower and the bitmap starts at 20.
        if (!has(20) || read32(bytes, p) != ROP_SRCCOPY)
            return false;
        std::string dib = bytes.substr(p + 20, size - 6 - 20);
        return player.stretch(dib, s16(18), s16(16), s16(14), s16(12), int32_t(s16(10)), int32_t(s16(8)),
                              int32_t(s16(6)), int32_t(s16(4)));
    }
    case 0x0940: {  // DIBBITBLT
        if (!has(16) || read32(bytes, p) != ROP_SRCCOPY)
            return false;
        std::string dib = bytes.substr(p + 16, size - 6 - 16);
        // This record has one size for both sides, so offsets 10 and 8 are passed as destination
        // and as source.
        return player.stretch(dib, s16(14), s16(12), s16(10), s16(8), int32_t(s16(6)), int32_t(s16(4)),
                              int32_t(s16(10)), int32_t(s16(8)));
    }
    default: return false;
    }
}

} // namespace

METAFILE_PLAYBACK playWindowsMetafile(const METAFILE &metafile, int32_t viewportX, int32_t viewportY,
                                      int32_t viewportWidth, int32_t viewportHeight, METAFILE_CANVAS &canvas)
{
    PLAYER player(canvas);
    // Set before the walk, since the records may come without a mapping mode. The device part of
    // the mapping keeps its defaults, so viewport coordinates are canvas pixels.
    player.map.scaled = true;
    player.map.viewX = viewportX;
    player.map.viewY = viewportY;
    player.map.viewW = viewportWidth;
    player.map.viewH = viewportHeight;
    const std::string &bytes = metafile.bytes;
    WMF_OBJECTS objects;
    // The result starts as complete by default, so it must be cleared here; only the end record
    // sets it again.
    player.result.complete = false;
    // Needed although readMetafile tests this too, because the bytes of a placeable file are
    // accepted there unchecked.
    if (!isWindows(bytes))
        return player.result;
    std::size_t at = std::size_t(read16(bytes, 2)) * 2;
    while (at + 6 <= bytes.size()) {
        // Sizes are in 16-bit words. Doubling in 64 bits matters: 0x80000001 words would wrap to 2
        // bytes in 32.
        uint64_t size = uint64_t(read32(bytes, at)) * 2;
        uint16_t function = read16(bytes, at + 4);
        if (size < 6 || size > bytes.size() - at)
            break;
        // Function 0 is the end record; its size has to pass the test above first.
        if (function == 0) {
            player.result.complete = true;
            break;
        }
        if (playWindowsRecord(player, objects, bytes, at, function, std::size_t(size)))
            ++player.result.played;
        else
            ++player.result.skipped;
        at += std::size_t(size);
    }
    return player.result;
}
