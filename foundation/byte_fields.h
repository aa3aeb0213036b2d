// Little-endian fields at explicit offsets of a byte buffer.  Every stored
// record of the system is read and written through these; no struct is ever
// copied to or from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t getU16(const unsigned char *p, size_t off)
{
    return uint16_t(p[off] | (p[off + 1] << 8));
}

inline int16_t getInt16(const unsigned char *p, size_t off) { return int16_t(getU16(p, off)); }

inline uint32_t getU32(const unsigned char *p, size_t off)
{
    return uint32_t(p[off]) | (uint32_t(p[off + 1]) << 8) | (uint32_t(p[off + 2]) << 16) |
           (uint32_t(p[off + 3]) << 24);
}

inline int32_t getInt32(const unsigned char *p, size_t off) { return int32_t(getU32(p, off)); }

inline float getFloat(const unsigned char *p, size_t off)
{
    uint32_t bits = getU32(p, off);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void putU16(unsigned char *p, size_t off, uint16_t v)
{
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
}

inline void putInt16(unsigned char *p, size_t off, int16_t v) { putU16(p, off, uint16_t(v)); }

inline void putU32(unsigned char *p, size_t off, uint32_t v)
{
    p[off] = uint8_t(v);
    p[off + 1] = uint8_t(v >> 8);
    p[off + 2] = uint8_t(v >> 16);
    p[off + 3] = uint8_t(v >> 24);
}

inline void putInt32(unsigned char *p, size_t off, int32_t v) { putU32(p, off, uint32_t(v)); }

inline void putFloat(unsigned char *p, size_t off, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(p, off, bits);
}

// A fixed-width text field: the text, NUL-padded to the width.  Returns false
// (and writes nothing) when the text with its terminator does not fit.
inline bool putName(unsigned char *p, size_t off, size_t width, const char *text)
{
    size_t n = std::strlen(text);
    if (n >= width)
        return false;
    std::memset(p + off, 0, width);
    std::memcpy(p + off, text, n);
    return true;
}

// Reads a fixed-width text field into out (of width + 1 bytes), always
// terminated, whatever the stored bytes hold.
inline void getName(const unsigned char *p, size_t off, size_t width, char *out)
{
    size_t n = 0;
    while (n < width && p[off + n] != 0)
        ++n;
    std::memcpy(out, p + off, n);
    out[n] = '\0';
}
