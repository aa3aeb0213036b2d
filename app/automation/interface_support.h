// What the member files of CInterface share: the library error check that
// abandons a member, the guard that turns it into the member's failure
// value, the pixels of a store and the document showing a picture.
#pragma once

#include "app/automation/interface.h"
#include "foundation/error_slots.h"

#include <cstdint>
#include <new>
#include <vector>

class CTessalyDoc;
class PIX_STORE;

namespace automation_support {

// A pending library error: shown (unless quiet), cleared, and the
// member's work abandoned with AUTO_FAILURE.
void checkLibrary();

template <class BODY> AUTO_VALUE guarded(AUTO_VALUE failure, BODY body)
{
    try {
        return body();
    } catch (const AUTO_FAILURE &) {
        clearError();
        return failure;
    } catch (const std::bad_alloc &) {
        clearError();
        return failure;
    }
}

inline AUTO_VALUE yes(bool value) { return AUTO_VALUE::integer(value ? 1 : 0); }

// The document that shows the picture, or null.
CTessalyDoc *documentOf(PICTURE *picture);

// The pixels of a whole store as 0xAARRGGBB words, rows top first, scaled
// when the factor is not 1; the store is opened and closed around the
// read.  Throws AUTO_FAILURE on a library failure.
std::vector<uint32_t> readStoreWords(PIX_STORE *store, float factor, int32_t *width, int32_t *height);

} // namespace automation_support
