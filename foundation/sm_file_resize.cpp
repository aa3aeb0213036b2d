// Reshaping an entity's run in the current version.
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/sm_file.h"

namespace {

// Gives an entity a new size and extra-word count by building a fresh run rather than changing the
// old one in place. The old run is read into memory and its parts are moved to their new offsets.
// A new run is then allocated and filled, and only after that is the old one freed and the header
// rewritten, so the new run cannot overlap words the old header still describes.
int64_t smaller(int64_t a, int64_t b) { return a < b ? a : b; }

} // namespace

// The new run holds the old extra words, data and reserved area at the
// front of their parts, zeros after them.
void SM_FILE::resizeEntity(int32_t entity, int32_t size, int32_t extra)
{
    CALL_GUARD guard;
    const char *where = "SM_FILE::resizeEntity( long, long, long )";
    if (!requireEntity(entity, where))
        return;
    if (size < 0 || extra < 0) {
        reportError(sm::ERR_BAD_SHAPE, "Invalid entity shape", where);
        return;
    }
    WRITE_VIEW view(container);
    HDR h;
    writeTarget(entity, &h);
    if (errorPending())
        return;
    if (h.size == size && h.extra == extra)
        return;

    HDR grown = h;
    grown.size = size;
    grown.extra = extra;
    int64_t old_bytes = 4 * runWords(h.size, h.extra, h.reserved);
    int64_t new_bytes = 4 * runWords(grown.size, grown.extra, grown.reserved);
    // The added byte keeps both requests above zero, since a run of no words is allowed.
    char *old_run = new (std::nothrow) char[size_t(old_bytes + 1)];
    char *run = new (std::nothrow) char[size_t(new_bytes + 1)];
    if (run == nullptr || old_run == nullptr) {
        delete[] run;
        delete[] old_run;
        reportOutOfMemory(where);
        return;
    }
    std::memset(run, 0, size_t(new_bytes));
    if (old_bytes > 0)
        transferRun(h, 0, old_bytes, old_run, FALSE);
    if (!errorPending()) {
        int64_t old_refs = 4 * int64_t(h.extra);
        int64_t new_refs = 4 * int64_t(extra);
        std::memcpy(run, old_run, size_t(smaller(old_refs, new_refs)));
        std::memcpy(run + new_refs, old_run + old_refs, size_t(smaller(h.size, size)));
        // The reserved area starts after the data rounded up to words. Size 5 to 12, extra 1 to 2
        // and reserved 100 give old_rest 4 + 8 = 12 and new_rest 8 + 12 = 20, with 100 bytes to
        // move.
        int64_t old_rest = old_refs + (int64_t(h.size) + 3) / 4 * 4;
        int64_t new_rest = new_refs + (int64_t(size) + 3) / 4 * 4;
        int64_t rest = smaller(old_bytes - old_rest, new_bytes - new_rest);
        if (rest > 0)
            std::memcpy(run + new_rest, old_run + old_rest, size_t(rest));
    }
    delete[] old_run;
    if (!errorPending())
        allocateRun(&grown);
    if (!errorPending() && new_bytes > 0)
        transferRun(grown, 0, new_bytes, run, TRUE);
    delete[] run;
    if (errorPending())
        return;
    freeRun(h);
    if (!errorPending())
        writeHdr(grown);
}
