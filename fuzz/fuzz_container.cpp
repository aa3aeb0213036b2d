// Arbitrary bytes opened as a paged container file and as an entity store.
//
// The first byte chooses the form: even, the rest of the input is the
// whole file; odd, the rest patches a valid store (made once, with
// entities, a split run and a checkpoint) three bytes at a time, an offset
// scaled over the image and a value, so that runs reach the store's deeper
// structures.  Every store that opens is read, listed, written and
// committed; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/sm_file.h"
#include "foundation/string_list.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "fuzz/fuzz_files.h"
#include "platform/console.h"
#include "platform/temp_folder.h"

namespace {

// Holds what outlives a single input: one session, one valid store image and one file path that
// each run overwrites. state() fills it on the first call; each input then becomes the bytes of
// `file`, which readContainer opens as a paged container before the same path is opened twice as
// an SM_FILE, first for readStore and then for changeStore. Errors are kept in shared slots, so
// nearly every step is followed by a reset, which lets the next one run whatever the last one met.
struct FUZZ_STATE {
    std::string folder;
    std::string file;
    std::vector<unsigned char> image;  // a valid store
    SESSION *session = nullptr;
    std::string console;
};

// Rewrites one entity and deletes another after the checkpoint is saved, so the image holds a
// checkpoint that differs from the open version. The bytes are read back only after commit and
// close.
void makeImage(FUZZ_STATE *state)
{
    TY_PATH path(state->file.c_str());
    SM_FILE store(&path);
    store.create(20);
    int32_t e = -1;
    std::string text(70000, 'x');
    store.createEntity(5, 16, 2, -1, 1, &e);
    store.writeEntity(e, "sixteen bytes...");
    store.createEntity(6, int32_t(text.size()), 0, -1, 1, &e);
    store.writeEntity(e, text.data());
    store.createEntity(7, 10, 0, 200, 1, &e);
    store.commit();
    char saved[40];
    Boolean done = FALSE;
    store.saveCheckpoint("first", saved, &done);
    store.writeEntity(1, "changed bytes...");
    store.deleteEntity(3);
    store.commit();
    store.close(FALSE);
    resetErrorState();
    state->image = readFileBytes(state->file);
}

// The object is never deleted, so the exit handler can still reach it. processFolder registers its
// own handler earlier, and exit handlers run in reverse order, so the session is deleted before
// its folder is removed.
FUZZ_STATE &state()
{
    static FUZZ_STATE *s = [] {
        auto *st = new FUZZ_STATE;
        setConsoleCapture(&st->console);
        st->folder = processFolder("fuzz_container");
        SESSION::setScratchFolder((st->folder + "scratch/").c_str());
        useProcessUserFolders("fuzz_container");
        st->session = new SESSION();
        st->file = st->folder + "input.sm";
        makeImage(st);
        std::atexit([] {
            FUZZ_STATE &f = state();
            delete f.session;
            f.session = nullptr;
        });
        return st;
    }();
    return *s;
}

// When the open fails, the error stays pending and the caller clears it. At most eight pages are
// viewed, stopping at the first error, and each page obtained is given back.
void readContainer(const std::string &file, int32_t id)
{
    TY_PATH path(file.c_str());
    V787_FILE container(&path, id);
    container.openForBrowsing();
    if (errorPending())
        return;
    int32_t pages = container.viewPageCount();
    for (int32_t n = 0; n < pages && n < 8 && !errorPending(); ++n) {
        PAGE *page = nullptr;
        container.viewPage(n, &page);
        if (page != nullptr)
            container.freePage(page);
    }
    resetErrorState();
    char header[v787::MAX_APPL_HEADER];
    container.readApplHeader(0, container.viewApplHeaderLength(), header);
    resetErrorState();
    container.close();
}

// Reads at the first checkpoint if there is one. A failed shift is cleared and reading goes on
// regardless; the open version is restored before the caller closes the store.
void readStore(SM_FILE *store)
{
    STRING_LIST *list = store->viewCkptList();
    resetErrorState();
    if (list != nullptr && list->viewCount() > 0) {
        LL_Member first = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&first, &found);
        if (found) {
            std::string name = STRING_LIST::textOf(first);
            store->shiftToCkpt(name.c_str());
            resetErrorState();
        }
    }
    std::vector<char> buffer;
    for (int32_t e = 0; e < 12; ++e) {
        Boolean present = FALSE;
        int32_t version = 0;
        store->isEntityPresent(e, -1, &present, &version);
        resetErrorState();
        if (!present)
            continue;
        uint32_t addr = 0;
        int32_t size = 0, extra = 0, reserved = 0, tag = 0;
        store->viewEntityShape(e, -1, &addr, &size, &extra, &reserved, &tag);
        // The size comes from the file and may be anything, so a negative one or one above 1 MiB
        // (1 << 20) is not allocated or read.
        if (!errorPending() && size >= 0 && size <= (1 << 20)) {
            buffer.assign(size_t(size) + 4, 0);
            store->readEntity(e, -1, buffer.data());
        }
        resetErrorState();
        int32_t value = 0;
        store->readReference(e, -1, 1, &value);
        resetErrorState();
    }
    store->shiftToOpenVersion();
    resetErrorState();
}

// Expects a store opened with FALSE. "first" is the checkpoint makeImage saved; an input that is a
// whole file may lack it.
void changeStore(SM_FILE *store)
{
    int32_t e = -1;
    store->createEntity(9, 64, 1, -1, 0, &e);
    if (!errorPending())
        store->writeEntity(e, "0123456789012345678901234567890123456789012345678901234567890123");
    resetErrorState();
    // The store writes as many bytes as the entity holds: the buffer is
    // sized from its shape.
    uint32_t addr = 0;
    int32_t size = 0, extra = 0, reserved = 0, tag = 0;
    store->viewEntityShape(1, -1, &addr, &size, &extra, &reserved, &tag);
    if (!errorPending() && size >= 0 && size <= (1 << 20)) {
        // The extra byte keeps the buffer non-empty for an entity of size 0.
        std::vector<char> buffer(size_t(size) + 1, 'r');
        store->writeEntity(1, buffer.data());
    }
    resetErrorState();
    store->deleteEntity(2);
    resetErrorState();
    char saved[40];
    Boolean done = FALSE;
    store->saveCheckpoint("second", saved, &done);
    resetErrorState();
    store->_deleteCkpt("first");
    resetErrorState();
    store->commit();
    resetErrorState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FUZZ_STATE &s = state();
    if (size < 1)
        return 0;
    std::vector<unsigned char> bytes;
    // The image check also keeps the patch loop from writing into an empty vector.
    if ((data[0] & 1) == 0 || s.image.empty()) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = s.image;
        for (size_t i = 1; i + 3 <= size; i += 3) {
            uint32_t at = uint32_t(data[i] | (data[i + 1] << 8));
            // Scales 0..65535 over the image, so the offset stays below its size: with 100000
            // bytes, 32768 gives 50000 and 65535 gives 99998. The product is taken in 64 bits
            // because it can exceed 32.
            size_t offset = size_t(uint64_t(at) * bytes.size() / 65536);
            bytes[offset] = data[i + 2];
        }
    }
    FILE *out = std::fopen(s.file.c_str(), "wb");
    if (out == nullptr)
        return 0;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    resetErrorState();
    s.console.clear();
    readContainer(s.file, 0);
    resetErrorState();
    {
        TY_PATH path(s.file.c_str());
        SM_FILE store(&path);
        store.open(TRUE);
        if (!errorPending()) {
            readStore(&store);
            store.close(TRUE);
        }
        // Clears a failure of the reading pass, so the writing pass is still tried.
        resetErrorState();
        store.open(FALSE);
        if (!errorPending()) {
            changeStore(&store);
            store.close(FALSE);
        }
        resetErrorState();
    }
    return 0;
}
