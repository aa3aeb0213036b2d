/*
 * Reads the first image of a GIF as tiles and writes still pictures and animations. Reading walks
 * the blocks to the image data and notes its offset; viewTile then asks for a band of screen rows,
 * the band for image rows, and these for LZW indices, decoded forward from that offset. Writing
 * takes a palette from the shared or the file's own quantizer, maps pixels to indices and gathers
 * coded blocks in a buffer flushed to disk. The shared quantizer, transparent colour and
 * uniform-palette switch belong to the whole process, so they must be set before create runs.
 */
#include "formats/gif_raster_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "formats/color_quantizer.h"
#include "formats/export_options.h"
#include "formats/store_bands.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_GIF_READ[] = "GIF_RASTER_FILE:: _readGIF(int imageNumber, Boolean feedBack)";
const char W_GIF_IMAGE[] =
    "GIF_RASTER_FILE::_readImage(int len,int height, unsigned char cmap[3][MAXCOLORMAPSIZE],int interlace,int ignore)";
const char W_GIF_TILE[] = "GIF_RASTER_FILE::viewTile( char *tile )";
const char W_GIF_TABLE[] = "GIF_RASTER_FILE::_setColorMapTable(PIX_STORE *raster_file_ptr, BBOX actual_picture_area)";
const char W_GIF_INDEX[] = "GIF_RASTER_FILE::setIndexColorTable()";
const char W_GIF_CREATE[] = "GIF_RASTER_FILE::create( RASTER_FILE *, EXPORT_OPTIONS * )";

constexpr uint32_t GIF_READ_CHUNK = 65536;
constexpr size_t GIF_FLUSH_BYTES = 1u << 20;
// Larger than the 4096 codes the table can hold, so an empty slot remains and a probe comes to an
// end.
constexpr int32_t GIF_HASH_SIZE = 5003;
constexpr int32_t GIF_MAX_CODES = 4096;
// A sub-block's length is stored in one byte, so a packet must stay at or below 255.
constexpr int32_t GIF_PACKET_BYTES = 254;
// The most pixels a GIF may declare for each byte it holds: an LZW code of
// 12 bits names a string of at most 4096 pixels (under 2731 a byte), and
// the screen outside the image needs no data at all, so this leaves room.
constexpr uint64_t GIF_PIXELS_PER_BYTE = 4096;

// Owned here: setSharedQuantizer deletes the old one when another takes its place.
COLOR_QUANTIZER *gifSharedQuantizer = nullptr;
// Opacity first, then red, green and blue; the palette builder is given the address of the second
// byte.
uint8_t gifTransparentColor[4] = {255, 0, 0, 0};
Boolean gifUniformPalette = FALSE;

uint32_t gifLe16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void gifDamaged(const char *why, const char *where) { reportError(ERR_FOREIGN_DAMAGED, why, where); }

// The rows of an image in file order: plain, or the four interlace passes.
std::vector<uint32_t> gifFileRowOrder(uint32_t rows, Boolean interlaced)
{
    std::vector<uint32_t> order;
    order.reserve(rows);
    if (!interlaced) {
        for (uint32_t y = 0; y < rows; ++y)
            order.push_back(y);
        return order;
    }
    // Ten interlaced rows come out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The reader and
    // the writer share this order.
    static const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (uint32_t y = starts[pass]; y < rows; y += steps[pass])
            order.push_back(y);
    return order;
}

// The LZW coder of GIF's image data: variable code width up to 12 bits,
// codes packed least significant bit first into sub-blocks of 254 bytes.
class GIF_LZW_ENCODER {
public:
    // The first codes follow from the code size: for 2, literals are 0 to 3, clear is 4, end is 5,
    // the first free code is 6 and codes start 3 bits wide.
    GIF_LZW_ENCODER(std::vector<uint8_t> &out, int32_t min_code_size)
        : out(out), initBits(min_code_size + 1), clearCode(1 << min_code_size), endCode((1 << min_code_size) + 1)
    {
        bits = initBits;
        maxCode = (1 << bits) - 1;
        nextFree = clearCode + 2;
    }
    // Extends the current string while the table knows it, then emits its code and stores the
    // string plus the next pixel. Width and next free code are set up by the constructor alone, so
    // one encoder serves one image.
    void encode(const uint8_t *pixels, size_t count)
    {
        std::fill(std::begin(keys), std::end(keys), -1);
        emit(clearCode);
        if (count == 0) {
            emit(endCode);
            return;
        }
        int32_t current = pixels[0];
        for (size_t i = 1; i < count; ++i) {
            const int32_t p = pixels[i];
            // A string is named by its prefix code and its next pixel. Codes stay below 4096, so
            // the pair is unique in one integer: pixel 3 after code 5 gives 3 × 4096 + 5 = 12293.
            const int32_t key = (p << 12) + current;
            // Both halves fit in 12 bits, so the slot is at most 4095 and inside the table. Pixel
            // 3 after code 5 starts at 48 ^ 5 = 53.
            int32_t slot = (p << 4) ^ current;
            if (keys[slot] == key) {
                current = codes[slot];
                continue;
            }
            bool found = false;
            if (keys[slot] >= 0) {
                // A collision walks the table in steps fixed by the first slot; 5003 is prime, so
                // the walk can reach each slot. From 53 the step is 4950, leading to 106, then
                // 159.
                const int32_t step = slot == 0 ? 1 : GIF_HASH_SIZE - slot;
                do {
                    slot -= step;
                    if (slot < 0)
                        slot += GIF_HASH_SIZE;
                    if (keys[slot] == key) {
                        current = codes[slot];
                        found = true;
                        break;
                    }
                } while (keys[slot] > 0);
            }
            if (found)
                continue;
            // The longer string is unknown, so the one matched so far goes out. Emitting comes
            // before the new entry because emit judges the code width by the entries made up to
            // now.
            emit(current);
            current = p;
            if (nextFree < GIF_MAX_CODES) {
                codes[slot] = uint16_t(nextFree++);
                keys[slot] = key;
            } else {
                // With all 4096 codes used the table is forgotten and the decoder told so. The
                // clear code must still go out at the old width, so the return to the starting
                // width is left to emit through `resetPending`.
                std::fill(std::begin(keys), std::end(keys), -1);
                nextFree = clearCode + 2;
                resetPending = true;
                emit(clearCode);
            }
        }
        emit(current);
        emit(endCode);
    }

private:
    // Puts the code above the bits still waiting, then sends whole bytes. At most 7 bits wait, so
    // with a 12-bit code 19 bits are in use, well within the 32 of the accumulator.
    void emit(int32_t code)
    {
        accumulator &= (uint32_t(1) << accumulated) - 1;
        accumulator |= uint32_t(code) << accumulated;
        accumulated += bits;
        while (accumulated >= 8) {
            byte(uint8_t(accumulator));
            accumulator >>= 8;
            accumulated -= 8;
        }
        // The width changes after the code is written, in step with the decoder. For code size 2,
        // the third code after the clear finds `nextFree` at 8, above 7, so the fourth is 4 bits
        // wide.
        if (nextFree > maxCode || resetPending) {
            if (resetPending) {
                bits = initBits;
                maxCode = (1 << bits) - 1;
                resetPending = false;
            } else {
                ++bits;
                // At 12 bits the limit becomes 4096, which `nextFree` cannot exceed, so the width
                // stops growing there.
                maxCode = bits == 12 ? GIF_MAX_CODES : (1 << bits) - 1;
            }
        }
        if (code == endCode) {
            // The last bits rarely fill a byte; what is left is padded with zero bits and sent
            // before the packet is closed.
            while (accumulated > 0) {
                byte(uint8_t(accumulator));
                accumulator >>= 8;
                accumulated -= 8;
            }
            flushPacket();
        }
    }
    void byte(uint8_t value)
    {
        packet[packetFill++] = value;
        if (packetFill >= GIF_PACKET_BYTES)
            flushPacket();
    }
    void flushPacket()
    {
        // An empty packet must not be written: its length byte would be 0, which ends the image
        // data for a reader.
        if (packetFill == 0)
            return;
        out.push_back(uint8_t(packetFill));
        out.insert(out.end(), packet, packet + packetFill);
        packetFill = 0;
    }

    // The caller's buffer, appended to directly. The encoder does not flush it to disk, so it
    // grows by the whole coded image.
    std::vector<uint8_t> &out;
    int32_t initBits;
    int32_t clearCode;
    int32_t endCode;
    int32_t bits = 0;
    int32_t maxCode = 0;
    int32_t nextFree = 0;
    bool resetPending = false;
    uint32_t accumulator = 0;
    int32_t accumulated = 0;
    // Holds the string keys, with -1 for an empty slot; encode fills it before its first lookup.
    int32_t keys[GIF_HASH_SIZE];
    uint16_t codes[GIF_HASH_SIZE] = {};
    uint8_t packet[256] = {};
    int32_t packetFill = 0;
};

}  // namespace

GIF_RASTER_FILE::GIF_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path)
{
    isLittleEndian = TRUE;
}

GIF_RASTER_FILE::~GIF_RASTER_FILE() = default;

// ---- shared settings ----------------------------------------------------------

COLOR_QUANTIZER *GIF_RASTER_FILE::viewSharedQuantizer() { return gifSharedQuantizer; }

void GIF_RASTER_FILE::setSharedQuantizer(COLOR_QUANTIZER **quantizer)
{
    // Takes ownership and sets the caller's pointer to null, so just one holder remains. Passing
    // the pointer already in force keeps it, and passing null drops the shared quantizer.
    COLOR_QUANTIZER *given = quantizer != nullptr ? *quantizer : nullptr;
    if (gifSharedQuantizer != given)
        delete gifSharedQuantizer;
    gifSharedQuantizer = given;
    if (quantizer != nullptr)
        *quantizer = nullptr;
}

void GIF_RASTER_FILE::setTransparentColor(const uint8_t color[4]) { std::memcpy(gifTransparentColor, color, 4); }
void GIF_RASTER_FILE::viewTransparentColor(uint8_t color[4]) { std::memcpy(color, gifTransparentColor, 4); }
void GIF_RASTER_FILE::setUseUniformPalette(Boolean on) { gifUniformPalette = on; }
Boolean GIF_RASTER_FILE::viewUseUniformPalette() { return gifUniformPalette; }

int32_t GIF_RASTER_FILE::bitsForColors(int32_t colors)
{
    // The smallest width from 1 to 8 that can number the colours: 2 need 1 bit, 5 need 3, and 256
    // need 8.
    int32_t b = 1;
    while (b < 8 && (1 << b) < colors)
        ++b;
    return b;
}

// ---- reading ------------------------------------------------------------------

void GIF_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    // Everything kept from an earlier read is dropped first. A stale band, row window or read
    // buffer would otherwise serve pixels of the previous contents.
    dataOffset = 0;
    restartDecoder = TRUE;
    readBuffer.clear();
    readBufferAt = 0;
    band.clear();
    bandTop = -1;
    imageRows.clear();
    rowsDecoded = 0;
    fileSize = viewFileSize();
    width = height = 0;
    if (readStructure(feedBack) && !errorPending()) {
        // The tile size checks rely on `width` staying 0 after a failed validation: viewTile
        // refuses such a file.
        width = screenWidth;
        height = screenHeight;
        *is_valid = TRUE;
    } else {
        // Any failure, a damaged file included, becomes a plain "not valid" answer: the file is
        // closed and the error cleared, so callers must look at `is_valid`.
        colorMap.clear();
        NESTED_LEVEL cleanup;
        close();
        clearError();
    }
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

// Returns the byte at `dataOffset` and moves on, or -1 at the end of the file or after a failed
// read. Only the failed read leaves an error pending, which is how callers tell the two apart.
int32_t GIF_RASTER_FILE::nextByte()
{
    if (fileSize < 0 || int64_t(dataOffset) >= fileSize)
        return -1;
    // The buffer is checked against the offset on every call, so callers may move `dataOffset`
    // freely; a jump outside the buffer simply loads a new chunk there.
    if (readBuffer.empty() || dataOffset < readBufferAt || dataOffset >= readBufferAt + readBuffer.size()) {
        const uint32_t length = uint32_t(std::min<int64_t>(GIF_READ_CHUNK, fileSize - int64_t(dataOffset)));
        readBuffer.assign(length, 0);
        readBufferAt = dataOffset;
        readAt(dataOffset, length, reinterpret_cast<char *>(readBuffer.data()), W_GIF_READ);
        if (errorPending()) {
            // Dropped so that later calls cannot hand out the zeros the buffer was filled with
            // before the failed read.
            readBuffer.clear();
            return -1;
        }
    }
    return readBuffer[size_t(dataOffset++ - readBufferAt)];
}

// Header, screen descriptor, colour tables and blocks up to the first image
// descriptor.  FALSE without an error for a file that is not a GIF or has
// no image.
Boolean GIF_RASTER_FILE::readStructure(Boolean)
{
    CALL_GUARD guard;
    // Six bytes of signature followed by the seven of the screen descriptor.
    uint8_t head[13];
    for (uint8_t &b : head) {
        const int32_t c = nextByte();
        if (c < 0)
            return FALSE;
        b = uint8_t(c);
    }
    if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0)
        return FALSE;
    screenWidth = gifLe16(head + 6);
    screenHeight = gifLe16(head + 8);
    backgroundIndex = head[11];
    hasTransparentIndex = FALSE;
    transparentIndex = 0;
    if (!checkImageSize(screenWidth, screenHeight, W_GIF_READ) ||
        !checkCodedSize(screenWidth, screenHeight, uint64_t(fileSize), GIF_PIXELS_PER_BYTE, W_GIF_READ))
        return FALSE;
    colorMap.assign(FOREIGN_COLOR_MAP_BYTES, 0);
    auto readTable = [&](uint32_t entries) -> Boolean {
        // The global and the local table share `colorMap`. Clearing first keeps a short local
        // table from being followed by leftover global colours.
        std::fill(colorMap.begin(), colorMap.end(), 0);
        for (uint32_t i = 0; i < entries * 3; ++i) {
            const int32_t c = nextByte();
            if (c < 0) {
                if (!errorPending())
                    gifDamaged("The GIF file ends inside a colour table", W_GIF_READ);
                return FALSE;
            }
            colorMap[i] = uint8_t(c);
        }
        return TRUE;
    };
    auto truncated = [&]() -> Boolean {
        if (!errorPending())
            gifDamaged("The GIF file ends before its first image", W_GIF_READ);
        return FALSE;
    };
    // The table holds 2 to the power of field + 1 entries: a field of 0 means 2 colours, 7 means
    // 256.
    if ((head[10] & 0x80) != 0 && !readTable(2u << (head[10] & 7)))
        return FALSE;
    for (;;) {
        const int32_t c = nextByte();
        if (c < 0)
            return truncated();
        // The trailer came before any image: no picture, but no damage either, so no error is
        // raised.
        if (c == ';')
            return FALSE;
        if (c == '!') {
            const int32_t label = nextByte();
            if (label < 0)
                return truncated();
            // An extension is a chain of sub-blocks, each led by its length and closed by a length
            // of 0, so unknown extensions can be stepped over without knowing their contents.
            for (bool first_block = true;; first_block = false) {
                const int32_t size = nextByte();
                if (size < 0)
                    return truncated();
                if (size == 0)
                    break;
                // Checked before the offset moves, so a length reaching past the end counts as a
                // truncated file rather than as a jump beyond it.
                if (int64_t(dataOffset) + size > fileSize)
                    return truncated();
                if (label == 0xF9 && first_block && size >= 4) {
                    uint8_t control[4];
                    for (uint8_t &b : control)
                        b = uint8_t(nextByte());
                    // The transparency flag decides; index 0 is as good as any.
                    hasTransparentIndex = (control[0] & 1) != 0 ? TRUE : FALSE;
                    transparentIndex = control[3];
                    // Four bytes were already consumed by nextByte, so only the rest of the
                    // sub-block is skipped. When several such extensions come before the image,
                    // the last one decides.
                    dataOffset += uint32_t(size - 4);
                } else {
                    dataOffset += uint32_t(size);
                }
            }
            continue;
        }
        // Stray bytes between blocks are passed over until a known block mark turns up.
        if (c != ',')
            continue;
        uint8_t descriptor[9];
        for (uint8_t &b : descriptor) {
            const int32_t d = nextByte();
            if (d < 0)
                return truncated();
            b = uint8_t(d);
        }
        imageLeft = gifLe16(descriptor);
        imageTop = gifLe16(descriptor + 2);
        imageWidth = gifLe16(descriptor + 4);
        imageHeight = gifLe16(descriptor + 6);
        interlaced = (descriptor[8] & 0x40) != 0 ? TRUE : FALSE;
        // A local table replaces the global one, as the image's indices refer to it.
        if ((descriptor[8] & 0x80) != 0 && !readTable(2u << (descriptor[8] & 7)))
            return FALSE;
        // The image is measured against the bytes left after its descriptor, a tighter bound than
        // the whole file used for the screen above.
        if (!checkImageSize(imageWidth, imageHeight, W_GIF_READ) ||
            !checkCodedSize(imageWidth, imageHeight, uint64_t(fileSize) - dataOffset, GIF_PIXELS_PER_BYTE, W_GIF_READ))
            return FALSE;
        imageDataOffset = dataOffset;
        const int32_t code_size = nextByte();
        if (code_size < 0)
            return truncated();
        if (code_size < 1 || code_size > 11) {
            gifDamaged("The GIF image's minimum code size is outside 1 to 11", W_GIF_READ);
            return FALSE;
        }
        // The code size was read just to reject a bad file early. The offset goes back because
        // decodeRows reads that byte again whenever it starts the decoder.
        dataOffset = imageDataOffset;
        fileKind = FOREIGN_RGB;
        filePixelBytes = 3;
        isIndexed = TRUE;
        return TRUE;
    }
}

void GIF_RASTER_FILE::startDecoder(int32_t min_code_size)
{
    // The decoder is allocated once and reset on each restart, so going back to earlier rows costs
    // no new allocation.
    if (decoder == nullptr) {
        decoder.reset(new (std::nothrow) DECODER);
        if (decoder == nullptr) {
            reportOutOfMemory(W_GIF_IMAGE);
            return;
        }
    }
    // This also catches the -1 that nextByte returns when the code size could not be read.
    if (min_code_size < 1 || min_code_size > 11) {
        gifDamaged("The GIF image's minimum code size is outside 1 to 11", W_GIF_IMAGE);
        return;
    }
    DECODER &d = *decoder;
    d.codeSize = min_code_size;
    d.clearCode = 1 << min_code_size;
    d.endCode = d.clearCode + 1;
    d.width = min_code_size + 1;
    d.nextFree = d.clearCode + 2;
    // Minus one means that no code has followed the last clear, so the next one must be a literal
    // and makes no table entry.
    d.previous = -1;
    d.bits = 0;
    d.bitCount = 0;
    d.blockLeft = 0;
    d.ended = FALSE;
    d.stackTop = 0;
    // Codes below the clear code stand for themselves as strings of length 1. The others have
    // length 0 until an entry is made.
    for (int32_t i = 0; i < GIF_MAX_CODES; ++i) {
        d.prefix[i] = 0;
        d.suffix[i] = uint8_t(i < d.clearCode ? i : 0);
        d.length[i] = uint16_t(i < d.clearCode ? 1 : 0);
    }
}

// The next code of the data sub-blocks; -1 at the block terminator or on
// an error.
int32_t GIF_RASTER_FILE::readCode()
{
    DECODER &d = *decoder;
    while (d.bitCount < d.width) {
        if (d.blockLeft == 0) {
            const int32_t size = nextByte();
            // A length of 0 is the regular end of the image data; -1 is a file cut short and
            // raises an error. Both stop the decoder.
            if (size <= 0) {
                if (size < 0 && !errorPending())
                    gifDamaged("The GIF file ends inside its image data", W_GIF_IMAGE);
                d.ended = TRUE;
                return -1;
            }
            d.blockLeft = size;
        }
        // Straight from the read buffer when the byte is there.
        const int32_t c = dataOffset >= readBufferAt && dataOffset - readBufferAt < readBuffer.size()
                              ? readBuffer[size_t(dataOffset++ - readBufferAt)]
                              : nextByte();
        if (c < 0) {
            if (!errorPending())
                gifDamaged("The GIF file ends inside its image data", W_GIF_IMAGE);
            d.ended = TRUE;
            return -1;
        }
        --d.blockLeft;
        // New bytes go above the waiting bits, since GIF packs codes from the lowest bit up. Fewer
        // than 12 bits wait here, so 32 hold them.
        d.bits |= uint32_t(c) << d.bitCount;
        d.bitCount += 8;
    }
    const int32_t code = int32_t(d.bits & ((1u << d.width) - 1));
    d.bits >>= d.width;
    d.bitCount -= d.width;
    return code;
}

// Hands out one index at a time. A string is unwound from its end to its beginning, so it is
// pushed on a stack and popped in the right order, and a new code is read only once the stack is
// empty.
int32_t GIF_RASTER_FILE::nextIndex()
{
    DECODER &d = *decoder;
    if (d.stackTop > 0)
        return d.stack[--d.stackTop];
    if (d.ended)
        return -1;
    for (;;) {
        int32_t code = readCode();
        if (code < 0)
            return -1;
        if (code == d.clearCode) {
            d.width = d.codeSize + 1;
            // Old entries need no wiping: codes above `nextFree` are refused, so an old string
            // cannot be named before a new one has replaced it.
            d.nextFree = d.clearCode + 2;
            d.previous = -1;
            continue;
        }
        if (code == d.endCode) {
            d.ended = TRUE;
            return -1;
        }
        if (d.previous < 0) {
            // Right after a clear the table holds no strings, so just literals are accepted here.
            if (code > d.endCode) {
                gifDamaged("The GIF image data begins with a code that names no string", W_GIF_IMAGE);
                d.ended = TRUE;
                return -1;
            }
            d.previous = code;
            d.first = uint8_t(code);
            return code;
        }
        const int32_t incoming = code;
        if (code > d.nextFree || (code == d.nextFree && d.nextFree >= GIF_MAX_CODES)) {
            gifDamaged("The GIF image data names a code past its table", W_GIF_IMAGE);
            d.ended = TRUE;
            return -1;
        }
        // The code names the entry this very step will make: the previous string plus its own
        // first index. Indices 1, 1, 1 at code size 2 arrive as codes 1 and 6; 6 is not yet made
        // and unfolds to 1, 1.
        if (code == d.nextFree) {
            d.stack[d.stackTop++] = d.first;
            code = d.previous;
        }
        // Every entry's prefix is an older code, so a chain is no longer
        // than the table; the bound guards the stack all the same.
        while (code > d.endCode) {
            if (d.stackTop >= GIF_MAX_CODES || code >= GIF_MAX_CODES) {
                gifDamaged("The GIF image data holds a chain longer than its table", W_GIF_IMAGE);
                d.ended = TRUE;
                return -1;
            }
            d.stack[d.stackTop++] = d.suffix[code];
            code = d.prefix[code];
        }
        if (code >= d.clearCode) {
            gifDamaged("The GIF image data holds a chain through a control code", W_GIF_IMAGE);
            d.ended = TRUE;
            return -1;
        }
        // The walk ended at the string's first index, which also completes the new entry: previous
        // string plus this index.
        d.first = d.suffix[code];
        d.stack[d.stackTop++] = d.first;
        if (d.nextFree < GIF_MAX_CODES) {
            d.prefix[d.nextFree] = uint16_t(d.previous);
            d.suffix[d.nextFree] = d.first;
            d.length[d.nextFree] = uint16_t(d.length[d.previous] + 1);
            ++d.nextFree;
            // The width grows as soon as the next code would not fit: at code size 2, `nextFree`
            // reaching 8 moves it from 3 to 4 bits. At 12 it stays until a clear.
            if (d.nextFree == (1 << d.width) && d.width < 12)
                ++d.width;
        }
        d.previous = incoming;
        return d.stack[--d.stackTop];
    }
}

uint32_t GIF_RASTER_FILE::nextIndices(uint8_t *out, uint32_t count)
{
    // Gives the same indices as repeated nextIndex calls, with a shortcut for whole strings. A
    // result below `count` means the stream ended or an error is pending.
    DECODER &d = *decoder;
    uint32_t n = 0;
    while (n < count) {
        // What is left of a string goes out in one loop.
        while (d.stackTop > 0 && n < count)
            out[n++] = d.stack[--d.stackTop];
        if (n == count)
            break;
        // A code of the table whose whole string fits is written in place,
        // last byte first, with no stack between; everything else (clear,
        // end, the entry being made, the first code, a damaged stream)
        // takes the careful road one index at a time.
        while (!d.ended && d.bitCount < d.width && d.blockLeft > 0 && dataOffset >= readBufferAt &&
               dataOffset - readBufferAt < readBuffer.size()) {
            d.bits |= uint32_t(readBuffer[size_t(dataOffset++ - readBufferAt)]) << d.bitCount;
            d.bitCount += 8;
            --d.blockLeft;
        }
        if (!d.ended && d.previous >= 0 && d.bitCount >= d.width) {
            const int32_t code = int32_t(d.bits & ((1u << d.width) - 1));
            // The bits are removed only after this test passes. A code that fails it stays in
            // `bits`, where nextIndex finds it again.
            if (code < d.nextFree && code != d.clearCode && code != d.endCode && d.length[code] <= count - n) {
                d.bits >>= d.width;
                d.bitCount -= d.width;
                const uint32_t length = d.length[code];
                // The string's length is known, so its last byte can be placed first and the walk
                // along the prefixes runs backwards to out[n].
                uint8_t *at = out + n + length - 1;
                int32_t walk = code;
                while (walk > d.endCode) {
                    *at-- = d.suffix[walk];
                    walk = d.prefix[walk];
                }
                *at = uint8_t(walk);
                // Read after the walk, when out[n] holds the string's first index, and before `n`
                // moves past it.
                d.first = out[n];
                n += length;
                // The same table update as in nextIndex. The two must stay alike, because the
                // stream may pass from one to the other between any two codes.
                if (d.nextFree < GIF_MAX_CODES) {
                    d.prefix[d.nextFree] = uint16_t(d.previous);
                    d.suffix[d.nextFree] = d.first;
                    d.length[d.nextFree] = uint16_t(d.length[d.previous] + 1);
                    ++d.nextFree;
                    if (d.nextFree == (1 << d.width) && d.width < 12)
                        ++d.width;
                }
                d.previous = code;
                continue;
            }
        }
        const int32_t index = nextIndex();
        if (index < 0)
            break;
        out[n++] = uint8_t(index);
    }
    return n;
}

// Decodes image rows in file order until image row `rows` − 1 (plain) or
// the whole image (interlaced) is there; pixels after an early end of the
// stream take the background index.
void GIF_RASTER_FILE::decodeRows(uint32_t rows)
{
    CALL_GUARD guard;
    // LZW data can only be read forward, so rows that have left the window mean starting over at
    // the image's first byte.
    if (restartDecoder || (!interlaced && rows <= firstKeptRow) || imageRows.empty()) {
        restartDecoder = FALSE;
        dataOffset = imageDataOffset;
        const int32_t code_size = nextByte();
        startDecoder(code_size);
        if (errorPending())
            return;
        rowsDecoded = 0;
        firstKeptRow = 0;
        streamEnded = FALSE;
        // Interlaced rows arrive out of order, so the whole image is kept. A plain image keeps a
        // window of one tile's height.
        const size_t kept = interlaced ? size_t(imageHeight) : size_t(std::min(tileHeight, imageHeight));
        try {
            imageRows.assign(size_t(imageWidth) * std::max<size_t>(kept, 1), uint8_t(backgroundIndex));
        } catch (const std::bad_alloc &) {
            imageRows.clear();
            reportOutOfMemory(W_GIF_IMAGE);
            return;
        }
    }
    // One request for an interlaced image decodes all of it; later requests find `rowsDecoded` at
    // the goal and do nothing.
    const uint32_t goal = interlaced ? imageHeight : std::min(rows, imageHeight);
    const size_t window = imageRows.size() / imageWidth;
    std::vector<uint32_t> order;
    if (interlaced && rowsDecoded < goal)
        order = gifFileRowOrder(imageHeight, TRUE);
    while (rowsDecoded < goal) {
        const uint32_t y = interlaced ? order[rowsDecoded] : rowsDecoded;
        // When the window is full it starts again at this row. With a window of 64, row 64 is
        // written to slot 0 and rows 0 to 63 count as gone.
        if (!interlaced && y >= firstKeptRow + window)
            firstKeptRow = y;
        uint8_t *out = imageRows.data() + size_t(interlaced ? y : y - firstKeptRow) * imageWidth;
        const uint32_t got = streamEnded ? 0 : nextIndices(out, imageWidth);
        if (errorPending())
            return;
        if (got < imageWidth) {
            // A stream that ends early is no error here. The flag keeps later rows from asking the
            // decoder again, so they are filled whole with the background.
            streamEnded = TRUE;
            std::memset(out + got, int(backgroundIndex), imageWidth - got);
        }
        ++rowsDecoded;
    }
}

void GIF_RASTER_FILE::decodeBand(uint32_t top, uint32_t rows)
{
    CALL_GUARD guard;
    try {
        band.assign(size_t(screenWidth) * rows, uint8_t(backgroundIndex));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_GIF_IMAGE);
        return;
    }
    // The band has no valid position until all of its rows are in place, so after a failure
    // halfway the next viewTile decodes it again.
    bandTop = -1;
    // What reaches beyond the screen is cut off: an image 20 wide at column 90 of a 100-wide
    // screen gives 10 columns, and one that starts past the edge gives none.
    const size_t columns = imageLeft < screenWidth ? std::min<size_t>(imageWidth, screenWidth - imageLeft) : 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t y = top + r;
        if (y < imageTop || y - imageTop >= imageHeight || columns == 0)
            continue;
        const uint32_t image_row = y - imageTop;
        // An earlier row was asked for than the window holds, so decodeRows has to begin again.
        if (!interlaced && image_row < firstKeptRow)
            restartDecoder = TRUE;
        // Rows are asked for one by one and copied at once, because a later row may overwrite this
        // one's slot in the window.
        decodeRows(image_row + 1);
        if (errorPending())
            return;
        const size_t at = interlaced ? image_row : image_row - firstKeptRow;
        std::memcpy(band.data() + size_t(r) * screenWidth + imageLeft, imageRows.data() + at * imageWidth, columns);
    }
    bandTop = int64_t(top);
}

void GIF_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    if (width == 0 || currentTile < 1 || currentTile > tileCount || pixelType != OTYPE_RGBA) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_GIF_TILE);
        return;
    }
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // A band spans the full screen width, so tiles side by side share one decoding. Reading tiles
    // row by row avoids restarts.
    if (bandTop != int64_t(y0)) {
        decodeBand(y0, rows);
        if (errorPending())
            return;
    }
    // The map's entries as whole opaque pixels, a word copied a pixel.
    uint8_t pixels[256][4] = {};
    for (size_t i = 0; i < 256; ++i) {
        pixels[i][0] = 255;
        // The map may be shorter than 256 entries; indices past its end show as opaque black.
        if (3 * i + 3 <= colorMap.size())
            std::memcpy(pixels[i] + 1, colorMap.data() + 3 * i, 3);
    }
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *in = band.data() + size_t(r) * screenWidth + x0;
        // Rows are `tileWidth` apart even in an edge tile with fewer columns, and finishTile is
        // told how much of the tile was filled.
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * 4;
        for (uint32_t x = 0; x < columns; ++x, out += 4)
            std::memcpy(out, pixels[in[x]], 4);
    }
    finishTile(tile, columns, rows, TRUE);
}

// ---- colour tables -------------------------------------------------------------

namespace {

// Adds the area's pixels; with a region mask, as the writer composites
// them onto the transparent colour.
void gifCountStore(COLOR_QUANTIZER *q, PIX_STORE *store, const BBOX &area, PIX_STORE *region_mask = nullptr)
{
    STORE_BANDS rows(store, area);
    // writeImage composites in the same way. Counting the raw pixels instead would build the
    // palette from colours that are not written.
    if (region_mask != nullptr) {
        uint8_t color[4];
        GIF_RASTER_FILE::viewTransparentColor(color);
        rows.compositeOnto(region_mask, color);
    }
    for (uint32_t y = 0; y < rows.height(); ++y) {
        const uint8_t *row = rows.row(y);
        // A missing row ends the counting; gifBuildQuantizer then looks for a pending error before
        // it builds.
        if (row == nullptr)
            return;
        q->addPixels(row, 4, rows.width());
    }
}

// Constructs or resets *quantizer for `count` colours, lets `count_pixels`
// add the pixels (or takes the uniform palette when the preview asks for
// it) and builds the palette with the transparent colour when asked.
void gifBuildQuantizer(COLOR_QUANTIZER **quantizer, int32_t count, Boolean transparency,
                       const std::function<void(COLOR_QUANTIZER *)> &count_pixels)
{
    if (count < 1 || count > QUANTIZER_MAX_COLORS) {
        reportError(ERR_QUANTIZER_COUNT, "A palette holds 1 to 256 colours", W_GIF_INDEX);
        return;
    }
    // A null pointer gets a new quantizer and a given one is reused. Either way it stays the
    // caller's to delete, even when a later step fails.
    if (*quantizer == nullptr)
        *quantizer = checkedNew<COLOR_QUANTIZER>(W_GIF_INDEX, transparency);
    COLOR_QUANTIZER *q = *quantizer;
    if (q == nullptr)
        return;
    q->has_transparency = transparency;
    q->reset();
    if (errorPending())
        return;
    // The uniform palette does not depend on the picture, so the costly pass over the pixels is
    // skipped.
    if (gifUniformPalette) {
        q->makeUniformPalette();
        return;
    }
    q->color_count = count;
    count_pixels(q);
    // A count broken off by an error must not become a palette, since part of the colours would be
    // missing.
    if (errorPending())
        return;
    uint8_t color[4];
    GIF_RASTER_FILE::viewTransparentColor(color);
    // The first byte is opacity, so the colour handed over starts at the second.
    q->build(nullptr, count, 3, transparency ? color + 1 : nullptr);
}

}  // namespace

void GIF_RASTER_FILE::setIndexColorTable(PIX_STORE *store, COLOR_QUANTIZER **quantizer, int32_t count,
                                         const BBOX *area, Boolean transparency)
{
    CALL_GUARD guard;
    gifBuildQuantizer(quantizer, count, transparency, [&](COLOR_QUANTIZER *q) {
        gifCountStore(q, store, area != nullptr ? *area : STORE_BANDS::wholeBox(store));
    });
}

void GIF_RASTER_FILE::setIndexColorTable(const std::vector<PIX_STORE *> &frames, COLOR_QUANTIZER **quantizer,
                                         int32_t count, const BBOX *area, Boolean transparency)
{
    CALL_GUARD guard;
    gifBuildQuantizer(quantizer, count, transparency, [&](COLOR_QUANTIZER *q) {
        // Adds the pixels of all frames to one quantizer, giving a palette they share. Each frame
        // is open just while it is counted.
        for (PIX_STORE *frame : frames) {
            frame->open(FALSE);
            if (!errorPending())
                gifCountStore(q, frame, area != nullptr ? *area : STORE_BANDS::wholeBox(frame));
            // Noted before the close, so that closing the frame cannot change the answer.
            const bool failed = errorPending();
            {
                NESTED_LEVEL cleanup;
                frame->close(FALSE);
                clearError();
            }
            if (failed)
                return;
        }
    });
}

COLOR_QUANTIZER *GIF_RASTER_FILE::activeQuantizer() const
{
    // The shared quantizer has priority unless `skipShared` sets it aside. The result is null when
    // neither exists, which callers that may run before a palette is built must check.
    return gifSharedQuantizer != nullptr && !skipShared ? gifSharedQuantizer : quantizer.get();
}

void GIF_RASTER_FILE::setColorMapTable(PIX_STORE *store, const BBOX &area, Boolean reuse)
{
    CALL_GUARD guard;
    // A palette of its own is built only when no shared one applies and the caller does not accept
    // the one already held.
    if ((gifSharedQuantizer == nullptr || skipShared) && !(reuse && quantizer != nullptr)) {
        COLOR_QUANTIZER *built = nullptr;
        gifBuildQuantizer(&built, maxColors, hasTransparencyOn,
                          [&](COLOR_QUANTIZER *q) { gifCountStore(q, store, area, regionMask); });
        // The member takes over before the error check, so a quantizer left by a failed build is
        // not leaked.
        quantizer.reset(built);
        if (errorPending())
            return;
    }
    const COLOR_QUANTIZER *q = activeQuantizer();
    try {
        colorMap.assign(FOREIGN_COLOR_MAP_BYTES + 1, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_GIF_TABLE);
        return;
    }
    // Palette entries are opacity, red, green, blue and the map holds three bytes, so copying
    // starts at the second. Map entries beyond the count stay black.
    const int32_t entries = gifUniformPalette ? QUANTIZER_MAX_COLORS : maxColors;
    for (int32_t i = 0; i < entries; ++i)
        std::memcpy(colorMap.data() + 3 * i, q->palette[i] + 1, 3);
    transparentIndex = q->transparent_index;
}

int32_t GIF_RASTER_FILE::countColorMapEntries() const
{
    // The screen descriptor and writeImage both derive their bit count from this number, so index
    // width and table size agree. With 5 colours and transparent index 5 it gives 6, hence 3 bits
    // and a table of 8.
    const COLOR_QUANTIZER *q = activeQuantizer();
    if (q == nullptr)
        return maxColors;
    int32_t used = std::max(1, q->color_count);
    if (q->has_transparency)
        used = std::max(used, q->transparent_index + 1);
    return std::min(used, gifUniformPalette ? QUANTIZER_MAX_COLORS : maxColors);
}

// ---- writing ------------------------------------------------------------------

void GIF_RASTER_FILE::put(const uint8_t *bytes, size_t count)
{
    output.insert(output.end(), bytes, bytes + count);
    // Small pieces are gathered until about 1 MiB waits; create flushes the remainder at the end.
    if (output.size() >= GIF_FLUSH_BYTES)
        flushOutput();
}

void GIF_RASTER_FILE::flushOutput()
{
    // Once an error is pending nothing more reaches the disk, and the waiting bytes are left for
    // create to drop.
    if (output.empty() || errorPending())
        return;
    // Checked before writing, so an oversized file stops at its last complete flush.
    if (uint64_t(writeOffset) + output.size() > 0x7FFFFFFFu) {
        reportError(ERR_FOREIGN_DAMAGED, "The GIF file would grow past 2 GiB", W_GIF_CREATE);
        return;
    }
    // The returned offset is where the next flush continues.
    writeOffset = writeBytes(reinterpret_cast<const char *>(output.data()), uint32_t(output.size()), writeOffset);
    output.clear();
}

void GIF_RASTER_FILE::writeControlExtension(uint32_t delay)
{
    const COLOR_QUANTIZER *q = activeQuantizer();
    if (hasTransparencyOn && q != nullptr)
        transparentIndex = q->transparent_index;
    // The delay field has 16 bits, so larger values are held at 65535 hundredths of a second
    // instead of wrapping round.
    delay = std::min<uint32_t>(delay, 0xFFFF);
    // The fourth byte packs the disposal method from bit 2 up and the transparency flag in bit 0:
    // method 2 with transparency gives 0x09. The delay is stored low byte first.
    const uint8_t extension[8] = {0x21,
                                  0xF9,
                                  0x04,
                                  uint8_t(((disposalMethod & 7) << 2) | (hasTransparencyOn ? 1 : 0)),
                                  uint8_t(delay),
                                  uint8_t(delay >> 8),
                                  uint8_t(hasTransparencyOn ? transparentIndex : 0),
                                  0x00};
    put(extension, sizeof extension);
}

void GIF_RASTER_FILE::encodeIndices(const std::vector<uint8_t> &indices, int32_t min_code_size)
{
    const uint8_t size_byte = uint8_t(min_code_size);
    put(&size_byte, 1);
    // The tables take about 30 KB, so the encoder lives on the heap, and a failed allocation
    // becomes an error rather than an exception.
    std::unique_ptr<GIF_LZW_ENCODER> encoder(new (std::nothrow) GIF_LZW_ENCODER(output, min_code_size));
    if (encoder == nullptr) {
        reportOutOfMemory(W_GIF_CREATE);
        return;
    }
    // The coded bytes go straight into `output`, so the size test for flushing comes with the
    // terminator's put just after.
    encoder->encode(indices.data(), indices.size());
    const uint8_t terminator = 0;
    put(&terminator, 1);
}

void GIF_RASTER_FILE::writeImage(PIX_STORE *store, const BBOX &area, int32_t left, int32_t top)
{
    CALL_GUARD guard;
    // Expects the palette to be settled already: setColorMapTable must have run, or there is no
    // quantizer to look indices up in.
    COLOR_QUANTIZER *q = activeQuantizer();
    STORE_BANDS rows(store, area);
    if (regionMask != nullptr) {
        uint8_t color[4];
        viewTransparentColor(color);
        rows.compositeOnto(regionMask, color);
    }
    const uint32_t w = rows.width(), h = rows.height();
    const int32_t entries = countColorMapEntries();
    const int32_t b = bitsForColors(entries);
    std::vector<uint8_t> indices;
    try {
        indices.assign(size_t(w) * h, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_GIF_CREATE);
        return;
    }
    // Rows are read top to bottom and placed where the file order wants them.
    const std::vector<uint32_t> order = gifFileRowOrder(h, interlaced);
    // `place` is the inverse of `order`: of ten interlaced rows, picture row 8 comes second in the
    // file, so place[8] is 1.
    std::vector<uint32_t> place(h);
    for (uint32_t i = 0; i < h; ++i)
        place[order[i]] = i;
    // Keeps every index inside the table written to the file: with 3 bits no index exceeds 7. A
    // larger one would collide with the LZW clear code.
    const uint8_t highest = uint8_t((1 << b) - 1);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *row = rows.row(y);
        if (row == nullptr)
            return;
        uint8_t *out = indices.data() + size_t(place[y]) * w;
        for (uint32_t x = 0; x < w; ++x, row += 4)
            out[x] = std::min(q->indexOf(row[1], row[2], row[3], hasTransparencyOn), highest);
    }
    uint8_t descriptor[10] = {','};
    writeInteger(uint32_t(left), descriptor + 1, 2, TRUE);
    writeInteger(uint32_t(top), descriptor + 3, 2, TRUE);
    writeInteger(w, descriptor + 5, 2, TRUE);
    writeInteger(h, descriptor + 7, 2, TRUE);
    // Bit 0x40 marks interlaced rows. The local table bit stays off, so each image uses the file's
    // global table.
    descriptor[9] = interlaced ? 0x40 : 0;
    put(descriptor, sizeof descriptor);
    // GIF asks for a code size of at least 2, even for a picture of two colours with 1-bit
    // indices.
    encodeIndices(indices, std::max(2, b));
}

// Checks the settings, fixes the area and mask, settles the palette, then writes header, table,
// images and trailer. After the base call a failed step does not return: later stages test for a
// pending error, so the clean-up at the end is reached.
void GIF_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    EXPORT_OPTIONS defaults;
    const EXPORT_OPTIONS &settings = options != nullptr ? *options : defaults;
    const EXPORT_ANIMATION *animation = settings.animation_settings;
    interlaced = settings.is_interlaced;
    wholePicture = settings.whole_picture;
    hasTransparencyOn = settings.has_transparency != 0 ? TRUE : FALSE;
    maxColors = settings.max_colors;
    output.clear();
    writeOffset = 0;
    skipShared = FALSE;
    if (maxColors < 1 || maxColors > QUANTIZER_MAX_COLORS)
        reportError(ERR_QUANTIZER_COUNT, "A palette holds 1 to 256 colours", W_GIF_CREATE);
    else if (settings.animation_picture != nullptr && animation == nullptr)
        reportError(ERR_GIF_ANIMATION, "An animation is written only with its settings", W_GIF_CREATE);
    else if (animation != nullptr && animation->frames.empty())
        reportError(ERR_GIF_ANIMATION, "The animation has no frames to write", W_GIF_CREATE);
    // One entry more for the transparent colour, unless the table is full.
    if (hasTransparencyOn && maxColors < QUANTIZER_MAX_COLORS)
        ++maxColors;
    if (animation != nullptr && !errorPending()) {
        // At 10 frames a second this is 0.1 - 0.0294 = 0.0706 seconds, stored as 7 hundredths.
        // Rates of 34 and more come out at 0 or below and are held at 0.
        const double seconds = animation->frame_rate > 0 ? 1.0 / animation->frame_rate - 1.0 / 34.0 : 0.0;
        frameDelay = uint32_t(std::max(0.0, std::min(seconds * 100.0, 65535.0)));
        loopCount = animation->repeat_count;
        // All frames are checked before the disk file is created, so an unfit one does not leave a
        // partial file.
        for (PIX_STORE *frame : animation->frames) {
            uint32_t fw = 0, fh = 0;
            if (frame != nullptr)
                frame->viewSize(&fw, &fh);
            if (frame == nullptr || fw == 0 || fh == 0 || fw > width || fh > height || width > 0xFFFF ||
                height > 0xFFFF) {
                reportError(ERR_GIF_ANIMATION, "An animation frame is empty or larger than the animation",
                            W_GIF_CREATE);
                break;
            }
        }
    }
    // A still picture is written where the editor's selection says unless
    // the whole picture is asked for; an animation is written whole.
    const BBOX area = animation != nullptr || errorPending() ? STORE_BANDS::wholeBox(store)
                                                              : savedArea(store, wholePicture);
    // With transparency, what lies outside the selected lenses' regions is
    // written in the transparent colour.
    SELECTED_REGIONS_MASK selected(animation != nullptr || !hasTransparencyOn || errorPending() ? TRUE
                                                                                                 : wholePicture);
    // The mask belongs to the local `selected`; the member merely borrows it and is set back to
    // null before this method ends.
    regionMask = selected.viewMask();
    const uint32_t screen_width = uint32_t(area.right - area.left + 1);
    const uint32_t screen_height = uint32_t(area.bottom - area.top + 1);
    if (!errorPending() && (screen_width > 0xFFFF || screen_height > 0xFFFF))
        reportError(ERR_FOREIGN_DAMAGED, "A GIF image is at most 65535 pixels wide and high", W_GIF_CREATE);
    if (!errorPending())
        viewDiskFile()->create();
    if (!errorPending()) {
        // Control and loop extensions exist only from the 89a form on, so the plain form is used
        // just for a still without transparency, which writes neither.
        put(reinterpret_cast<const uint8_t *>(animation != nullptr || hasTransparencyOn ? "GIF89a" : "GIF87a"), 6);
        if (animation == nullptr) {
            // A shared palette with no transparent entry (the preview's)
            // cannot mark transparent pixels: the picture gets its own.
            skipShared = gifSharedQuantizer != nullptr && hasTransparencyOn && !gifSharedQuantizer->has_transparency
                             ? TRUE
                             : FALSE;
            setColorMapTable(store, area, FALSE);
        } else {
            // An animation needs one palette for all its frames, as they share the global table.
            // The one built here becomes the shared quantizer and stays in force after this
            // export.
            if (gifSharedQuantizer == nullptr) {
                COLOR_QUANTIZER *built = nullptr;
                setIndexColorTable(animation->frames, &built, maxColors, nullptr, hasTransparencyOn);
                // A failed palette was not handed over, so it is deleted here.
                if (errorPending())
                    delete built;
                else
                    setSharedQuantizer(&built);
            }
            // The shared palette is in force by now, so this call copies it into the map and does
            // not count the store's pixels.
            if (!errorPending())
                setColorMapTable(store, area, TRUE);
        }
    }
    if (!errorPending()) {
        const int32_t b = bitsForColors(countColorMapEntries());
        uint8_t screen[7];
        writeInteger(screen_width, screen, 2, TRUE);
        writeInteger(screen_height, screen + 2, 2, TRUE);
        // The top bit announces a global table, and b - 1 is stored twice, as colour depth and as
        // table size: 8 bits give 0xF7.
        screen[4] = uint8_t(0x80 | ((b - 1) << 4) | (b - 1));
        screen[5] = uint8_t(hasTransparencyOn ? transparentIndex : 0);
        screen[6] = 0;
        put(screen, sizeof screen);
        // The length must match the size just announced: for b = 3, 8 entries of 3 bytes, 24 in
        // all.
        put(colorMap.data(), size_t(3) << b);
        if (animation == nullptr) {
            if (hasTransparencyOn)
                writeControlExtension(frameDelay);
            writeImage(store, area, 0, 0);
        } else {
            uint8_t loop[19] = {0x21, 0xFF, 0x0B};
            std::memcpy(loop + 3, loopCount == 1 ? "NETSCAPE2.1" : "NETSCAPE2.0", 11);
            // The count leaves out the first showing: a repeat count of 4 stores 3. A count of 1
            // stores 1, under the other identifier.
            const uint32_t count = loopCount == 1 ? 1u : uint32_t(loopCount - 1) & 0xFFFF;
            loop[14] = 0x03;
            loop[15] = 0x01;
            writeInteger(count, loop + 16, 2, TRUE);
            loop[18] = 0;
            put(loop, sizeof loop);
            const int32_t frames = int32_t(animation->frames.size());
            int32_t first = animation->start, last = animation->end;
            // Equal start and end stand for the whole animation. Otherwise both ends are included
            // and held to the list, and a range that ends up reversed writes no frame.
            if (first == last) {
                first = 0;
                last = frames - 1;
            }
            first = std::max(0, first);
            last = std::min(frames - 1, last);
            // Method 2 clears a frame before the next is drawn, so the old one does not show
            // through transparent pixels; method 1 leaves it standing.
            disposalMethod = hasTransparencyOn ? 2 : 1;
            for (int32_t i = first; i <= last && !errorPending(); ++i) {
                PIX_STORE *frame = animation->frames[size_t(i)];
                // Frames are opened one after another and closed once written, so they need not
                // all be open together.
                frame->open(FALSE);
                if (errorPending())
                    break;
                // The last frame carries the pause before the next round, in seconds: 2.5 is
                // stored as 250. A negative pause counts as 0.
                writeControlExtension(i == last ? uint32_t(std::max(0.0f, animation->loop_pause) * 100.0f)
                                                : frameDelay);
                writeImage(frame, STORE_BANDS::wholeBox(frame), 0, 0);
                NESTED_LEVEL cleanup;
                frame->close(FALSE);
                clearError();
            }
        }
    }
    if (!errorPending()) {
        // The trailer marks the file as complete, so it is written only when nothing has failed.
        put(reinterpret_cast<const uint8_t *>(";"), 1);
        flushOutput();
    }
    // Assigning a new vector lets go of the memory, which clear() would keep.
    output = std::vector<uint8_t>();
    regionMask = nullptr;
    // File and store are closed after success and failure alike.
    NESTED_LEVEL cleanup;
    close();
    store->close(FALSE);
    clearError();
}
