// The TIFF LZW codec of FOREIGN_RASTER_FILE.
//
// Decoding reads codes through getLZWCode (which fills the buffer from
// readLZWData) and walks each code's prefix chain onto a stack; a string
// longer than the caller asked for stays on the stack for the next call.
// Every code is checked against the table before it is used: a code
// before the stream's first clear, a code past the next free entry or a
// non-byte code right after a clear is refused, so a hostile stream can
// neither read stale entries nor loop.
//
// A whole strip held in memory is decoded by decodeLZWStrip without the
// state: each entry is where its string was delivered and how long it is,
// and each code's string is one copy.  It takes only a strip that
// LZWDecode would read as exactly its bytes; any other goes to LZWDecode.
//
// Encoding hashes (byte, prefix) pairs into a 5003-slot open-addressed
// table, grows the code width one code before the decoder needs it,
// clears the table when entry 4094 would be assigned and whenever the
// compression ratio measured every 10000 input bytes stops improving.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "formats/foreign_raster_file.h"
#include "formats/lzw_codec.h"
#include "foundation/error_slots.h"

namespace {

const char W_LZW_INIT_DECODE[] = "FOREIGN_RASTER_FILE::initLZWDecode( )";
const char W_LZW_INIT_ENCODE[] = "FOREIGN_RASTER_FILE::initLZWEncode( )";
const char W_LZW_DECODE[] = "FOREIGN_RASTER_FILE::LZWDecode( )";

// The decoder's width grows once this entry exists (early change).
int32_t lzwDecodeLimit(int32_t width) { return (1 << width) - 2; }
int32_t lzwEncodeLimit(int32_t width) { return (1 << width) - 1; }

// The longest string the decoder's short road walks through the table;
// longer ones are copied from where they were delivered before.
constexpr uint32_t LZW_SHORT_STRING = 4;

// Copies a string delivered earlier in the same buffer (the two never
// overlap); most strings are a few bytes long, where a call to memcpy
// costs more than the copy, so these take two overlapping words.
inline void copyLZWString(uint8_t *to, const uint8_t *from, uint32_t n)
{
    if (n >= 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n >= 2) {
        uint16_t head, tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + n - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + n - 2, &tail, 2);
    } else if (n == 1) {
        *to = *from;
    }
}

}  // namespace

// ---- decoding -----------------------------------------------------------------

// The state (kept when it exists) and the buffer; on failure neither.
Boolean FOREIGN_RASTER_FILE::allocateLZW(const char *where)
{
    try {
        if (lzwState == nullptr)
            lzwState = std::make_unique<LZW_STATE>();
        lzwBuffer.resize(LZW_BUFFER_BYTES);
        return TRUE;
    } catch (const std::bad_alloc &) {
        lzwState.reset();
        lzwBuffer.clear();
        reportOutOfMemory(where);
        return FALSE;
    }
}

void FOREIGN_RASTER_FILE::initLZWDecode()
{
    CALL_GUARD guard;
    if (!allocateLZW(W_LZW_INIT_DECODE))
        return;
    LZW_STATE &s = *lzwState;
    s.codeWidth = LZW_MIN_WIDTH;
    s.widthLimit = lzwDecodeLimit(LZW_MIN_WIDTH);
    s.nextFree = LZW_FIRST_CODE;
    s.previousCode = -1;
    s.firstByte = -1;
    s.bitAccumulator = 0;
    s.bitCount = 0;
    s.stackTop = 0;
    s.bufferPosition = 0;
    for (int32_t i = 0; i < 256; ++i) {
        s.suffix[i] = uint8_t(i);
        s.length[i] = 1;
    }
    lzwBufferFill = 0;
    lzwInputEnded = FALSE;
}

void FOREIGN_RASTER_FILE::endLZWDecode()
{
    lzwState.reset();
    lzwBuffer.clear();
    lzwBufferFill = 0;
}

int32_t FOREIGN_RASTER_FILE::getLZWCode()
{
    if (lzwState == nullptr)
        return LZW_END_CODE;
    LZW_STATE &s = *lzwState;
    while (s.bitCount < s.codeWidth) {
        if (s.bufferPosition >= lzwBufferFill) {
            if (lzwInputEnded)
                return LZW_END_CODE;
            const uint32_t got = readLZWData(lzwBuffer.data(), uint32_t(lzwBuffer.size()));
            lzwBufferFill = std::min<uint32_t>(got, uint32_t(lzwBuffer.size()));
            s.bufferPosition = 0;
            if (lzwBufferFill == 0 || errorPending()) {
                lzwInputEnded = TRUE;
                return LZW_END_CODE;
            }
        }
        s.bitAccumulator = (s.bitAccumulator << 8) | lzwBuffer[s.bufferPosition++];
        s.bitCount += 8;
    }
    s.bitCount -= s.codeWidth;
    return int32_t((s.bitAccumulator >> s.bitCount) & ((1u << s.codeWidth) - 1));
}

// An end code moves on to the next segment, if there is one.
int32_t FOREIGN_RASTER_FILE::nextDecodedCode()
{
    int32_t code = getLZWCode();
    while (code == LZW_END_CODE && !errorPending() && nextLZWSegment())
        code = getLZWCode();
    return code;
}

// The string of a code onto the stack, last byte first; the chain of an
// entry always leads to lower codes, so the walk ends.
void FOREIGN_RASTER_FILE::pushLZWString(int32_t code)
{
    LZW_STATE &s = *lzwState;
    s.stackTop = 0;
    if (code >= s.nextFree) {
        s.stack[s.stackTop++] = uint8_t(s.firstByte);
        code = s.previousCode;
    }
    while (code > 255 && s.stackTop < LZW_TABLE_SIZE - 1) {
        s.stack[s.stackTop++] = s.suffix[code];
        code = s.prefix[code];
    }
    s.stack[s.stackTop++] = uint8_t(code);
    s.firstByte = code;
}

// A string is copied from where the same call delivered it before when it
// can be: an entry's string is the previous code's output followed by the
// first byte of the code after it, so each entry remembers where that
// output began (as a position in the whole stream).  An entry delivered
// before this call, or a string that does not fit, is walked through the
// table instead.
uint32_t FOREIGN_RASTER_FILE::LZWDecode(uint8_t *out, uint32_t count)
{
    CALL_GUARD guard;
    if (lzwState == nullptr)
        return 0;
    LZW_STATE &s = *lzwState;
    const int64_t base = s.delivered;
    uint32_t delivered = 0;
    while (s.stackTop > 0 && delivered < count)
        out[delivered++] = s.stack[--s.stackTop];
    if (errorPending()) {
        s.delivered = base + delivered;
        return delivered;
    }
    // Where the previous code's output began, when all of it lies in this
    // call's buffer; -1 when not.
    int64_t previous_at = -1;
    // The reader and the table's counters live in registers: writes through
    // `out` may alias the state, so the state's copy is brought up to date
    // only around the calls that read it (refilling the buffer, starting
    // the next segment, walking a string onto the stack) and at the end.
    uint64_t acc = s.bitAccumulator;
    int32_t bits = s.bitCount;
    uint32_t at = s.bufferPosition, fill = lzwBufferFill;
    const uint8_t *in = lzwBuffer.data();
    int32_t width = s.codeWidth, limit = s.widthLimit, next_free = s.nextFree;
    int32_t previous = s.previousCode, first = s.firstByte;
    // Every helper below is inlined: a helper called out of line would take
    // the counters' addresses and keep them in memory for the whole loop.
    auto save = [&]() __attribute__((always_inline)) {
        s.bitAccumulator = acc;
        s.bitCount = bits;
        s.bufferPosition = at;
        s.codeWidth = width;
        s.widthLimit = limit;
        s.nextFree = next_free;
        s.previousCode = previous;
        s.firstByte = first;
    };
    auto load = [&]() __attribute__((always_inline)) {
        acc = s.bitAccumulator;
        bits = s.bitCount;
        at = s.bufferPosition;
        fill = lzwBufferFill;
        in = lzwBuffer.data();
        width = s.codeWidth;
        limit = s.widthLimit;
        next_free = s.nextFree;
        previous = s.previousCode;
        first = s.firstByte;
    };
    // The buffer is empty or a segment ended: the slow road refills it or
    // moves on to the next segment (which may report an error).
    auto refillAndRead = [&](bool ended) __attribute__((always_inline)) -> int32_t {
        save();
        int32_t code = LZW_END_CODE;
        if (!ended)
            code = nextDecodedCode();
        else
            while (code == LZW_END_CODE && !errorPending() && nextLZWSegment())
                code = nextDecodedCode();
        load();
        return errorPending() ? LZW_END_CODE : code;
    };
    // Whole bytes up to 63 bits, from one big-endian load; at least 8
    // bytes must be left in the buffer.
    auto refillWord = [&]() __attribute__((always_inline)) {
        uint64_t next = 0;
        std::memcpy(&next, in + at, 8);
        if constexpr (std::endian::native == std::endian::little)
            next = __builtin_bswap64(next);
        const int32_t take = (63 - bits) >> 3;
        acc = (acc << (8 * take)) | (next >> (64 - 8 * take));
        at += uint32_t(take);
        bits += 8 * take;
    };
    auto readCode = [&]() __attribute__((always_inline)) -> int32_t {
        if (bits < width) {
            if (fill - at >= 8) {
                refillWord();
            } else {
                while (bits <= 56 && at < fill) {
                    acc = (acc << 8) | in[at++];
                    bits += 8;
                }
            }
        }
        if (bits < width)
            return refillAndRead(false);
        bits -= width;
        const int32_t code = int32_t((acc >> bits) & ((1u << width) - 1));
        return code != LZW_END_CODE ? code : refillAndRead(true);
    };
    while (delivered < count) {
        int32_t code = readCode();
        // Most codes of a busy picture are single bytes or short strings: a
        // run of them takes a short road of its own, the same steps as the
        // general one below with only the reader's word refill, each short
        // string walked through the table.  The loop ends at the end of the
        // output, at a buffer too short for a word (readCode refills it), or
        // at any other code, which it puts back unread: the accumulator
        // still holds its bits.
        auto shortRoad = [&](int32_t c, uint32_t room) __attribute__((always_inline)) {
            return c < 256 ||
                   (c >= LZW_FIRST_CODE && c < next_free && s.length[c] <= std::min(LZW_SHORT_STRING, room));
        };
        if (previous >= 0 && shortRoad(code, count - delivered)) {
            uint8_t *to = out + delivered;
            uint8_t *const end = out + count;
            int64_t stream_at = base + delivered;
            for (;;) {
                int32_t head = code;
                uint32_t length = 1;
                if (code < 256) {
                    *to = uint8_t(code);
                } else {
                    // Walked last byte first, as the stack would deliver it.
                    length = s.length[code];
                    uint8_t *last = to + length - 1;
                    while (head > 255) {
                        *last-- = s.suffix[head];
                        head = s.prefix[head];
                    }
                    *last = uint8_t(head);
                    s.position[code] = stream_at;
                }
                if (next_free < LZW_TABLE_SIZE - 1) {
                    s.prefix[next_free] = int16_t(previous);
                    s.suffix[next_free] = uint8_t(head);
                    s.length[next_free] = uint16_t(s.length[previous] + 1);
                    s.position[next_free] = previous_at;
                    if (++next_free > limit && width < LZW_MAX_WIDTH) {
                        ++width;
                        limit = lzwDecodeLimit(width);
                    }
                }
                previous_at = stream_at;
                stream_at += length;
                to += length;
                previous = code;
                first = head;
                if (to == end)
                    break;
                if (bits < width) {
                    if (fill - at < 8)
                        break;
                    refillWord();
                }
                bits -= width;
                code = int32_t((acc >> bits) & ((1u << width) - 1));
                if (!shortRoad(code, uint32_t(end - to))) {
                    bits += width;
                    break;
                }
            }
            delivered = uint32_t(to - out);
            continue;
        }
        if (code == LZW_END_CODE)
            break;
        if (code == LZW_CLEAR_CODE) {
            width = LZW_MIN_WIDTH;
            limit = lzwDecodeLimit(LZW_MIN_WIDTH);
            next_free = LZW_FIRST_CODE;
            code = readCode();
            if (code == LZW_END_CODE)
                break;
            if (code > 255) {
                reportError(ERR_FOREIGN_DAMAGED, "An LZW clear is followed by a code that is not a byte",
                            W_LZW_DECODE);
                break;
            }
            previous_at = base + delivered;
            out[delivered++] = uint8_t(code);
            previous = first = code;
            continue;
        }
        if (previous < 0) {
            reportError(ERR_FOREIGN_DAMAGED, "An LZW code comes before the stream's first clear", W_LZW_DECODE);
            break;
        }
        if (code > next_free) {
            reportError(ERR_FOREIGN_DAMAGED, "An LZW code lies beyond the code table", W_LZW_DECODE);
            break;
        }
        const uint32_t start = delivered, room = count - delivered;
        bool whole = true;
        if (code < 256) {
            out[delivered++] = uint8_t(code);
            first = code;
        } else if (code < next_free && s.length[code] <= room) {
            const uint32_t length = s.length[code];
            if (s.position[code] >= base) {
                copyLZWString(out + delivered, out + (s.position[code] - base), length);
            } else {
                // Walked last byte first, as the stack would deliver it.
                uint8_t *to = out + delivered + length - 1;
                int32_t walk = code;
                while (walk > 255) {
                    *to-- = s.suffix[walk];
                    walk = s.prefix[walk];
                }
                *to = uint8_t(walk);
            }
            s.position[code] = base + delivered;
            delivered += length;
        } else if (code == next_free && next_free < LZW_TABLE_SIZE - 1 && previous_at >= base &&
                   uint32_t(s.length[previous]) + 1 <= room) {
            // The entry being made: the previous string and its own first
            // byte.
            const uint32_t length = s.length[previous];
            copyLZWString(out + delivered, out + (previous_at - base), length);
            out[delivered + length] = out[previous_at - base];
            delivered += length + 1;
        } else {
            save();
            pushLZWString(code);
            first = s.firstByte;
            while (s.stackTop > 0 && delivered < count)
                out[delivered++] = s.stack[--s.stackTop];
            whole = s.stackTop == 0;
        }
        if (whole && code > 255)
            first = out[start];
        if (next_free < LZW_TABLE_SIZE - 1) {
            s.prefix[next_free] = int16_t(previous);
            s.suffix[next_free] = uint8_t(first);
            s.length[next_free] = uint16_t(s.length[previous] + 1);
            s.position[next_free] = previous_at;
            if (++next_free > limit && width < LZW_MAX_WIDTH) {
                ++width;
                limit = lzwDecodeLimit(width);
            }
        }
        previous_at = whole ? base + start : -1;
        previous = code;
    }
    save();
    s.delivered = base + delivered;
    return delivered;
}

// ---- a whole strip in memory ---------------------------------------------------

namespace {

// Sixteen bytes at a time, each load before its store: right for a string
// whose source ends at or before its destination begins, whatever lies
// past either end (the caller leaves 15 bytes of room after the
// destination; a source in the output precedes it and so has them too,
// and the table of bytes has them).
inline void copyLZWStringWide(uint8_t *to, const uint8_t *from, uint32_t n)
{
    for (uint32_t i = 0; i < n; i += 16) {
        uint8_t chunk[16];
        std::memcpy(chunk, from + i, 16);
        std::memcpy(to + i, chunk, 16);
    }
}

// The 256 one-byte strings, and room for a load of 16 bytes at the last.
constexpr std::array<uint8_t, 256 + 15> LZW_BYTE_STRINGS = [] {
    std::array<uint8_t, 256 + 15> bytes{};
    for (uint32_t i = 0; i < 256; ++i)
        bytes[i] = uint8_t(i);
    return bytes;
}();

}  // namespace

// Every string the stream makes lies whole in the output: an entry is the
// previous code's string followed by the first byte of the code after it,
// and those two sit side by side, so an entry needs only where its string
// begins and how long it is.  A string is copied from there, never walked
// through a chain.  The checks are those of LZWDecode, and anything the
// stream would do past them (an error, a string that overruns the strip,
// a stream that stops short or runs on, a code after the table is full
// that LZWDecode would take as a repeat) answers FALSE instead.
Boolean FOREIGN_RASTER_FILE::decodeLZWStrip(const uint8_t *in, size_t in_bytes, uint8_t *out, uint32_t count)
{
    struct ENTRY {
        uint32_t at;
        uint32_t length;
    };
    ENTRY table[LZW_TABLE_SIZE];
    int32_t width = LZW_MIN_WIDTH, limit = lzwDecodeLimit(LZW_MIN_WIDTH), next_free = LZW_FIRST_CODE;
    // Each code from one big-endian load of the 8 bytes where it starts,
    // without a branch while 8 bytes are left; then from up to 3 bytes.
    // -1 once the input holds no whole code.
    const uint64_t in_bits = uint64_t(in_bytes) * 8;
    uint64_t bit_at = 0;
    auto readCode = [&]() __attribute__((always_inline)) -> int32_t {
        const size_t byte = size_t(bit_at >> 3);
        const uint32_t skip = uint32_t(bit_at & 7);
        if (in_bytes >= 8 && byte <= in_bytes - 8) {
            uint64_t word = 0;
            std::memcpy(&word, in + byte, 8);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            bit_at += uint32_t(width);
            return int32_t((word << skip) >> (64 - width));
        }
        if (bit_at + uint32_t(width) > in_bits)
            return -1;
        uint32_t word = 0;
        for (size_t i = byte; i < byte + 3; ++i)
            word = (word << 8) | (i < in_bytes ? in[i] : 0u);
        bit_at += uint32_t(width);
        return int32_t((word >> (24 - skip - uint32_t(width))) & ((1u << width) - 1));
    };
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = {c, 1};
    uint32_t delivered = 0;
    // The previous code's string: where it begins, how long it is.
    uint32_t previous_at = 0, previous_length = 0;
    int32_t code = readCode();
    if (code != LZW_CLEAR_CODE)
        return FALSE;
    for (;;) {
        if (code == LZW_CLEAR_CODE) {
            width = LZW_MIN_WIDTH;
            limit = lzwDecodeLimit(LZW_MIN_WIDTH);
            next_free = LZW_FIRST_CODE;
            code = readCode();
            if (code < 0 || code > 255 || delivered == count)
                return FALSE;
            previous_at = delivered;
            previous_length = 1;
            out[delivered++] = uint8_t(code);
            code = readCode();
            if (code < 0)
                return delivered == count;
            continue;
        }
        const uint32_t room = count - delivered;
        uint32_t length = 1;
        if (code < next_free && uint32_t(code - LZW_CLEAR_CODE) > 1) {
            // A byte or an entry, copied alike: a byte from the table of
            // bytes, an entry from where its string was delivered (which
            // ends where this one begins, or before).
            const ENTRY entry = table[code];
            length = entry.length;
            const uint8_t *from = (code < 256 ? LZW_BYTE_STRINGS.data() : out) + entry.at;
            if (room >= length + 15)
                copyLZWStringWide(out + delivered, from, length);
            else if (length <= room)
                std::memcpy(out + delivered, from, length);
            else
                return FALSE;
        } else if (code == next_free && next_free < LZW_TABLE_SIZE - 1) {
            // The entry being made: the previous string and its own first
            // byte; the previous string ends where this one begins.
            length = previous_length + 1;
            if (length > room)
                return FALSE;
            if (room - length >= 15)
                copyLZWStringWide(out + delivered, out + previous_at, previous_length);
            else
                std::memcpy(out + delivered, out + previous_at, previous_length);
            out[delivered + previous_length] = out[previous_at];
        } else if (code == LZW_END_CODE) {
            return delivered == count;
        } else {
            return FALSE;
        }
        if (next_free < LZW_TABLE_SIZE - 1) {
            table[next_free] = {previous_at, previous_length + 1};
            if (++next_free > limit && width < LZW_MAX_WIDTH) {
                ++width;
                limit = lzwDecodeLimit(width);
            }
        }
        previous_at = delivered;
        previous_length = length;
        delivered += length;
        code = readCode();
        if (code < 0)
            return delivered == count;
    }
}

// ---- encoding -----------------------------------------------------------------

void FOREIGN_RASTER_FILE::initLZWEncode()
{
    CALL_GUARD guard;
    if (!allocateLZW(W_LZW_INIT_ENCODE))
        return;
    LZW_STATE &s = *lzwState;
    clearLZWHash();
    s.codeWidth = LZW_MIN_WIDTH;
    s.widthLimit = lzwEncodeLimit(LZW_MIN_WIDTH);
    s.checkpoint = LZW_CHECK_GAP;
    s.previousCode = -1;
    s.bitAccumulator = 0;
    s.bitCount = 0;
    lzwBufferFill = 0;
}

// Empties the table and the ratio's counts.
void FOREIGN_RASTER_FILE::clearLZWHash()
{
    LZW_STATE &s = *lzwState;
    std::fill(std::begin(s.hashKeys), std::end(s.hashKeys), -1);
    s.bestRatio = 0;
    s.inputCount = 0;
    s.outputBits = 0;
    s.nextFree = LZW_FIRST_CODE;
}

void FOREIGN_RASTER_FILE::putLZWCode(int32_t code)
{
    LZW_STATE &s = *lzwState;
    s.bitAccumulator = (s.bitAccumulator << s.codeWidth) | uint32_t(code);
    s.bitCount += s.codeWidth;
    s.outputBits += s.codeWidth;
    while (s.bitCount >= 8) {
        s.bitCount -= 8;
        lzwBuffer[lzwBufferFill++] = uint8_t(s.bitAccumulator >> s.bitCount);
        if (lzwBufferFill == lzwBuffer.size())
            flushLZWBuffer();
    }
}

void FOREIGN_RASTER_FILE::flushLZWBuffer()
{
    if (lzwBufferFill > 0 && !errorPending())
        writeLZWData(lzwBuffer.data(), lzwBufferFill);
    lzwBufferFill = 0;
}

namespace {

// Input bytes per 256 output bits; the largest value while nothing is out.
int64_t lzwRatio(int64_t input, int64_t bits)
{
    if (input < (int64_t(1) << 23))
        return bits > 0 ? (input << 8) / bits : INT32_MAX;
    const int64_t blocks = bits >> 8;
    return blocks == 0 ? INT32_MAX : input / blocks;
}

}  // namespace

// After a code was written and its entry assigned: a full table is
// cleared, else the width grows one code ahead of the decoder, else the
// ratio is tested when due.
void FOREIGN_RASTER_FILE::advanceLZWTable(Boolean test_ratio)
{
    LZW_STATE &s = *lzwState;
    ++s.nextFree;
    if (s.nextFree == LZW_TABLE_FULL) {
        clearLZWHash();
        putLZWCode(LZW_CLEAR_CODE);
        s.codeWidth = LZW_MIN_WIDTH;
        s.widthLimit = lzwEncodeLimit(LZW_MIN_WIDTH);
    } else if (s.nextFree > s.widthLimit) {
        ++s.codeWidth;
        s.widthLimit = lzwEncodeLimit(s.codeWidth);
    } else if (test_ratio && s.inputCount >= s.checkpoint) {
        s.checkpoint = int32_t(std::min<int64_t>(s.inputCount + LZW_CHECK_GAP, INT32_MAX));
        const int64_t ratio = lzwRatio(s.inputCount, s.outputBits);
        if (ratio > s.bestRatio) {
            s.bestRatio = int32_t(std::min<int64_t>(ratio, INT32_MAX));
        } else {
            clearLZWHash();
            putLZWCode(LZW_CLEAR_CODE);
            s.codeWidth = LZW_MIN_WIDTH;
            s.widthLimit = lzwEncodeLimit(LZW_MIN_WIDTH);
        }
    }
}

void FOREIGN_RASTER_FILE::LZWEncode(const uint8_t *data, uint32_t count)
{
    CALL_GUARD guard;
    if (lzwState == nullptr || count == 0)
        return;
    LZW_STATE &s = *lzwState;
    uint32_t i = 0;
    if (s.previousCode < 0) {
        putLZWCode(LZW_CLEAR_CODE);
        s.previousCode = data[0];
        ++s.inputCount;
        i = 1;
    }
    for (; i < count && !errorPending(); ++i) {
        const int32_t c = data[i];
        ++s.inputCount;
        const int32_t key = (c << 12) + s.previousCode;
        int32_t slot = (c << 4) ^ s.previousCode;
        if (s.hashKeys[slot] != key && s.hashKeys[slot] >= 0) {
            const int32_t step = slot == 0 ? 1 : LZW_HASH_SIZE - slot;
            do {
                slot -= step;
                if (slot < 0)
                    slot += LZW_HASH_SIZE;
            } while (s.hashKeys[slot] != key && s.hashKeys[slot] >= 0);
        }
        if (s.hashKeys[slot] == key) {
            s.previousCode = s.hashCodes[slot];
            continue;
        }
        putLZWCode(s.previousCode);
        s.hashKeys[slot] = key;
        s.hashCodes[slot] = int16_t(s.nextFree);
        advanceLZWTable(TRUE);
        s.previousCode = c;
    }
}

void FOREIGN_RASTER_FILE::endLZWEncode()
{
    CALL_GUARD guard;
    if (lzwState != nullptr && lzwState->previousCode >= 0) {
        LZW_STATE &s = *lzwState;
        putLZWCode(s.previousCode);
        advanceLZWTable(FALSE);
        putLZWCode(LZW_END_CODE);
        if (s.bitCount > 0)
            lzwBuffer[lzwBufferFill++] = uint8_t(s.bitAccumulator << (8 - s.bitCount));
        s.bitCount = 0;
        flushLZWBuffer();
    }
    lzwState.reset();
    lzwBuffer.clear();
    lzwBufferFill = 0;
}
