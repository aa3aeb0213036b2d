// A pool of composite pixels: one row of signed 32-bit accumulators per
// output pixel, `channels` integers each, that the resampling passes and
// the pixel vectors fill with weighted sums of source channels.  The list's
// members are the addresses of the composite pixels inside one owned block.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/types.h"

class COMPIXEL_LIST : public LINKED_LIST {
public:
    // Makes `mem_count` composite pixels for pixels of type `pix_type`.
    // A failed allocation reports code 1 and leaves no composite pixels.
    COMPIXEL_LIST(int32_t mem_count, Otype pix_type);
    ~COMPIXEL_LIST() override;

    // The first composite pixel while any is in use; `used` becomes 1.
    void viewFirst(int32_t **pixel_ptr, Boolean *is_found_ptr);
    // The next one while fewer than `count` have been handed out.
    void viewNext(int32_t **pixel_ptr, Boolean *is_found_ptr);
    // Sets every accumulator to 0; the members stay.
    void clear();
    // The number of composite pixels in use (at most the number made).
    void setCount(int32_t n);

    int32_t viewChannels() const { return channels; }
    int32_t viewTotal() const { return total; }
    int32_t viewInUse() const { return count; }
    int32_t viewUsed() const { return used; }

private:
    void _create(int32_t mem_count);

    int32_t *values = nullptr;
    int32_t total = 0;
    int32_t channels = 0;
    // Composite pixels in use; the list's own member count is viewCount().
    int32_t count = 0;
    int32_t used = 0;
};
