// Text-information records over arbitrary bytes, as an automation client
// hands them back: a record accepted must pack again to the same bytes
// (the three padding bytes after the text's terminator aside).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "text/textinfo_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetErrorState();
    TEXT_INFO *record = unpackTextInfo(data, size);
    if (record != nullptr) {
        std::vector<unsigned char> again(record->byteLength());
        packTextInfo(*record, again.data());
        if (again.size() != size || std::memcmp(again.data(), data, size - 3) != 0)
            std::abort();
        TEXT_INFO::release(record);
    }
    resetErrorState();
    return 0;
}
