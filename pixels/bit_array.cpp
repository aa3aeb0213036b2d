#include "pixels/bit_array.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"

BIT_ARRAY::BIT_ARRAY(int32_t size_in)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    int32_t wanted = size_in < 0 ? 0 : size_in;
    size_t bytes = (size_t(wanted) + 7) / 8;
    bits = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
    if (bits == nullptr) {
        reportOutOfMemory("BIT_ARRAY::BIT_ARRAY( long size )");
        return;
    }
    std::memset(bits, 0, bytes == 0 ? 1 : bytes);
    size = wanted;
}

BIT_ARRAY::~BIT_ARRAY() { delete[] bits; }

void BIT_ARRAY::raise()
{
    // The pending error of the current level goes with the exception: the
    // slot is cleared as the application layer clears it once shown.
    TY_EXCEPTION exception{errorLevel, errorCode[errorLevel], errorMessage[errorLevel], errorWhere[errorLevel]};
    errorCode[errorLevel] = 0;
    errorBoxText[0] = '\0';
    throw exception;
}

void BIT_ARRAY::setBit(int32_t i)
{
    if (i < 0 || i >= size)
        raise();
    bits[i / 8] = static_cast<unsigned char>(bits[i / 8] | (1u << (i % 8)));
}

void BIT_ARRAY::clearBit(int32_t i)
{
    if (i < 0 || i >= size)
        raise();
    bits[i / 8] = static_cast<unsigned char>(bits[i / 8] & ~(1u << (i % 8)));
}

Boolean BIT_ARRAY::testBit(int32_t i) const
{
    if (i < 0 || i >= size)
        return FALSE;
    return (bits[i / 8] >> (i % 8)) & 1u ? TRUE : FALSE;
}

void BIT_ARRAY::setAll()
{
    size_t bytes = (size_t(size) + 7) / 8;
    if (bytes == 0)
        return;
    std::memset(bits, 0xFF, bytes);
    if (size % 8 != 0)
        bits[bytes - 1] = static_cast<unsigned char>((1u << (size % 8)) - 1);
}

int32_t BIT_ARRAY::nextSetBit(int32_t i) const
{
    int32_t start = i < -1 ? 0 : i + 1;
    if (start >= size)
        return -1;
    int32_t byte = start / 8;
    // The first byte is masked below the start bit; every later byte is
    // taken whole, so a clear run costs one test per byte.
    unsigned value = bits[byte] & (0xFFu << (start % 8)) & 0xFFu;
    int32_t last_byte = (size - 1) / 8;
    while (value == 0) {
        if (++byte > last_byte)
            return -1;
        value = bits[byte];
    }
    int32_t found = byte * 8 + __builtin_ctz(value);
    return found < size ? found : -1;
}
