// The TIFF LZW codec of FOREIGN_RASTER_FILE over memory: compressed
// segments to decode (each a strip, the decoder restarted between them)
// and the encoder's output collected, handed out in chunks of a chosen
// size so that the buffer's refills are exercised.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/foreign_raster_file.h"

class LZW_MEMORY_STREAM : public FOREIGN_RASTER_FILE {
public:
    std::vector<std::vector<uint8_t>> segments;
    std::vector<uint8_t> written;
    uint32_t chunk = 8192;

    uint32_t readLZWData(uint8_t *buffer, uint32_t size) override
    {
        if (segment >= segments.size()) return 0;
        const std::vector<uint8_t> &in = segments[segment];
        const uint32_t take = uint32_t(std::min<size_t>({size_t(size), size_t(chunk), in.size() - at}));
        if (take > 0) std::memcpy(buffer, in.data() + at, take);
        at += take;
        return take;
    }
    Boolean nextLZWSegment() override
    {
        if (segment + 1 >= segments.size()) return FALSE;
        ++segment;
        at = 0;
        initLZWDecode();
        return TRUE;
    }
    uint32_t writeLZWData(const uint8_t *buffer, uint32_t count) override
    {
        written.insert(written.end(), buffer, buffer + count);
        return count;
    }

    // The bytes compressed as one stream.
    static std::vector<uint8_t> encode(const std::vector<uint8_t> &data)
    {
        LZW_MEMORY_STREAM stream;
        stream.initLZWEncode();
        stream.LZWEncode(data.data(), uint32_t(data.size()));
        stream.endLZWEncode();
        return stream.written;
    }
    // Up to `most` bytes decoded from the segments, `slice` bytes a call.
    static std::vector<uint8_t> decode(const std::vector<std::vector<uint8_t>> &segments, size_t most,
                                       uint32_t slice = 0xFFFFFFFF)
    {
        LZW_MEMORY_STREAM stream;
        stream.segments = segments;
        stream.initLZWDecode();
        // Each call writes into a buffer of its own, so that a decoder
        // reading back what an earlier call delivered would be caught.
        std::vector<uint8_t> out;
        while (out.size() < most) {
            const uint32_t want = uint32_t(std::min<size_t>(slice, most - out.size()));
            std::vector<uint8_t> piece(want, 0xA5);
            const uint32_t n = stream.LZWDecode(piece.data(), want);
            out.insert(out.end(), piece.begin(), piece.begin() + std::min(n, want));
            if (n < want) break;
        }
        return out;
    }

private:
    size_t segment = 0;
    size_t at = 0;
};
