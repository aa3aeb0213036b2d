/*
 * Builds and checks picture file headers in byte buffers the caller supplies; no file is touched
 * here. A check runs from magic to version to the offline-copy block, and the first fault is
 * reported and ends it. putOfflineName fills in only the name, leaving the flags and the reduction
 * factor to the caller.
 */
#include "picture/picture/picture_header.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

namespace {
const char MAGIC[8] = {'P', 'I', 'C', 'T', 'U', 'R', 'E', '\0'};
} // namespace

void writeNewPictureHeader(unsigned char header[PICTURE_HEADER_BYTES])
{
    // The zeroed block passes checkPictureHeaderBlock: both flags are 0 and the name ends at its
    // first byte.
    std::memset(header, 0, PICTURE_HEADER_BYTES);
    std::memcpy(header, MAGIC, sizeof MAGIC);
    putInt32(header, 8, PICTURE_HEADER_VERSION);
}

Boolean checkPictureHeaderBlock(const unsigned char block[PICTURE_HEADER_BLOCK_BYTES], const char *where)
{
    const unsigned char hasCopy = block[PICTURE_BLOCK_HAS_COPY];
    const unsigned char isCopy = block[PICTURE_BLOCK_IS_COPY];
    // A file may have a copy or be one, not both: flags 1 and 1 are refused. The factor byte is
    // not checked.
    const bool flagsValid = hasCopy <= 1 && isCopy <= 1 && block[1] == 0 && !(hasCopy && isCopy);
    // The name is read as text by whoever follows the link: it must end
    // inside its field.
    const bool named = std::memchr(block + PICTURE_BLOCK_NAME, 0, PICTURE_BLOCK_NAME_BYTES) != nullptr;
    // An empty name is accepted only while no copy is recorded.
    if (!flagsValid || !named || (hasCopy && block[PICTURE_BLOCK_NAME] == 0)) {
        reportError(ERR_PICTURE_HEADER, "The picture file's header is damaged", where);
        return FALSE;
    }
    return TRUE;
}

Boolean checkPictureHeader(const unsigned char header[PICTURE_HEADER_BYTES], const char *where)
{
    if (std::memcmp(header, MAGIC, sizeof MAGIC) != 0) {
        reportError(ERR_NOT_PICTURE_FILE, "The file is not a picture file", where);
        return FALSE;
    }
    if (getInt32(header, 8) != PICTURE_HEADER_VERSION) {
        reportError(ERR_PICTURE_VERSION, "The version of the picture file is not a valid one", where);
        return FALSE;
    }
    return checkPictureHeaderBlock(header + PICTURE_HEADER_BLOCK, where);
}

Boolean putOfflineName(unsigned char block[PICTURE_HEADER_BLOCK_BYTES], const char *name, const char *where)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length == 0) {
        reportInvalidInvocation(where);
        return FALSE;
    }
    // The terminator needs a byte too: 255 characters fit, 256 are refused.
    if (length >= size_t(PICTURE_BLOCK_NAME_BYTES)) {
        reportError(ERR_PICTURE_NAME_TOO_LONG, "The name of the offline copy is too long", where);
        return FALSE;
    }
    // Clearing the whole field supplies the terminator and wipes the tail of a longer earlier
    // name.
    std::memset(block + PICTURE_BLOCK_NAME, 0, PICTURE_BLOCK_NAME_BYTES);
    std::memcpy(block + PICTURE_BLOCK_NAME, name, length);
    return TRUE;
}
