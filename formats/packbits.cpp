/*
 * Expands PackBits data one group at a time. The header reader records the kind and length of a
 * group, and expand consumes it in one step, cut to the space left; packBitsDecode adds the demand
 * that the source be used up exactly.
 */
#include "formats/packbits.h"

#include <algorithm>
#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"

namespace {

const char W_PACKBITS_DECODE[] = "PACKBITS::packBitsDecode(  char *unpack_source_ptr, char *destination_ptr, "
                                 "u_int unpack_count, u_int check_count )";
constexpr int32_t MSG_PACKBITS_CANNOT_OPEN = 4044;

}  // namespace

Boolean PACKBITS::readGroupHeader()
{
    // Starting at the no-op value makes the loop read at least one byte.
    uint8_t n = 128;
    while (n == 128) {
        if (source >= sourceEnd)
            return FALSE;
        n = *source++;
    }
    if (n < 128) {
        inRun = FALSE;
        remaining = n + 1;
        return TRUE;
    }
    if (source >= sourceEnd)
        return FALSE;
    inRun = TRUE;
    runByte = *source++;
    // A header of 254 gives 3 copies; the range is 2 to 128.
    remaining = 257 - n;
    return TRUE;
}

int64_t PACKBITS::expand(const uint8_t *from, uint32_t source_bytes, uint8_t *destination, uint32_t unpack_count)
{
    // The state is reset on each call, so a group cut short by an earlier call does not leak into
    // this one.
    source = from;
    sourceEnd = from + source_bytes;
    remaining = 0;
    uint32_t done = 0;
    while (done < unpack_count) {
        if (remaining == 0 && !readGroupHeader())
            return -1;
        const uint32_t take = std::min<uint32_t>(uint32_t(remaining), unpack_count - done);
        if (inRun) {
            std::memset(destination + done, runByte, take);
        } else {
            // Only the bytes actually wanted must be present, so a final literal group may be cut
            // by the end of the source.
            if (uint64_t(sourceEnd - source) < take)
                return -1;
            std::memcpy(destination + done, source, take);
            source += take;
        }
        done += take;
        remaining -= int32_t(take);
    }
    return source - from;
}

void PACKBITS::packBitsDecode(const char *unpack_source_ptr, char *destination_ptr, uint32_t unpack_count,
                              uint32_t check_count)
{
    CALL_GUARD guard;
    const uint8_t *from = reinterpret_cast<const uint8_t *>(unpack_source_ptr);
    int64_t used = expand(from, check_count, reinterpret_cast<uint8_t *>(destination_ptr), unpack_count);
    // Writers (ImageMagick among them) may close a row with the no-op 128.
    while (used >= 0 && used < int64_t(check_count) && from[used] == 128)
        ++used;
    // A failed expansion (-1) skips the loop above and cannot equal the count, so it ends in the
    // same error as leftover bytes.
    if (used == int64_t(check_count))
        return;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->showMessage(MSG_PACKBITS_CANNOT_OPEN, -1, 0);
    reportError(ERR_SILENT_ABORT, "", W_PACKBITS_DECODE);
}
