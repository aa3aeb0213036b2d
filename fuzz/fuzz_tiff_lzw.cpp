// The TIFF LZW codec over arbitrary bytes: the input decoded as a code
// stream (in chunks of a size taken from its first byte, so the buffer's
// refills fall everywhere), and the input encoded and decoded again, which
// must give it back exactly.  Seeds: fuzz/corpus/fuzz_tiff_lzw.
#include <cstdlib>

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
    const std::vector<uint8_t> input(data, data + size);
    const std::vector<uint8_t> packed = LZW_MEMORY_STREAM::encode(input);
    const std::vector<uint8_t> back = LZW_MEMORY_STREAM::decode({packed}, input.size() + 16);
    if (errorPending() || back != input) std::abort();
    resetErrorState();
    return 0;
}
