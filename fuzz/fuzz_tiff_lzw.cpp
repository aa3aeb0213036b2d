// The TIFF LZW codec over arbitrary bytes: the input decoded as a code
// stream (in chunks of a size taken from its first byte, so the buffer's
// refills fall everywhere), the input decoded whole as a strip and held to
// the stream's bytes, and the input encoded and decoded again, which must
// give it back exactly.  Seeds: fuzz/corpus/fuzz_tiff_lzw.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "formats/tests/lzw_memory_stream.h"
#include "foundation/error_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetErrorState();
    {
        LZW_MEMORY_STREAM stream;
        stream.segments = {std::vector<uint8_t>(data, data + size)};
        stream.chunk = size > 0 ? uint32_t(data[0] % 64) + 1 : 1;
        stream.initLZWDecode();
        std::vector<uint8_t> out(1 << 16);
        // Slices of a few sizes; never more than asked for.
        for (uint32_t slice : {1u, 7u, 4096u, 1u << 16})
            if (stream.LZWDecode(out.data(), slice) > slice) std::abort();
    }
    resetErrorState();
    // A strip decoded whole: taken only when the stream gives exactly its
    // bytes and then ends, and then they are the same bytes.  The counts:
    // what the stream gives, one byte either side, and one from the input.
    {
        const size_t most = size_t(1) << 16;
        const std::vector<uint8_t> stream = LZW_MEMORY_STREAM::decode({std::vector<uint8_t>(data, data + size)}, most);
        const bool damaged = errorPending();
        resetErrorState();
        const uint32_t got = uint32_t(stream.size());
        for (uint32_t count : {got, got + 1, got > 0 ? got - 1 : 0u, size > 1 ? uint32_t(data[1]) * 37 : 0u}) {
            // Exactly the strip's bytes, so that a write past them is caught.
            std::unique_ptr<uint8_t[]> out(new uint8_t[count + 1]);
            out[count] = 0x5A;
            const Boolean whole = FOREIGN_RASTER_FILE::decodeLZWStrip(data, size, out.get(), count);
            if (out[count] != 0x5A || errorPending()) std::abort();
            if (whole && stream.size() < most &&
                (damaged || count != got || !std::equal(stream.begin(), stream.end(), out.get())))
                std::abort();
        }
    }
    const std::vector<uint8_t> input(data, data + size);
    const std::vector<uint8_t> packed = LZW_MEMORY_STREAM::encode(input);
    const std::vector<uint8_t> back = LZW_MEMORY_STREAM::decode({packed}, input.size() + 16);
    if (errorPending() || back != input) std::abort();
    resetErrorState();
    return 0;
}
