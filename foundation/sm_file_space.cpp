// The checkpointed entity store: pages, entity entries, header slots, data
// runs and the free-run index.
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/sm_file.h"
#include "foundation/sm_file_format.h"
#include "foundation/v787_file.h"

using namespace smfmt;

namespace {
// Keeps entities in the pages of a container file. A number leads through the root page and a
// block page to an entry, the entry to a header slot, and the header to a run of 4-byte words.
// Freed numbers, slots and runs are linked through their own storage, with the list heads in the
// store header or, for runs, in the free-run page. The block pages, free numbers and bucket heads
// also have memory copies, read on first need, which must change together with their pages. A
// failure is left pending, so callers test errorPending before using a result.
const char W_SPACE[] = "SM_FILE::allocate( )";
const char W_ENTITY_HDR[] = "SM_FILE::createEntityHdr( )";
const char W_RUN[] = "SM_FILE::readRun( )";
const char W_SLOT[] = "SM_FILE::readHeaderSlot( )";
} // namespace

// ---------------------------------------------------------------------------
// Pages

int32_t SM_FILE::pageCount() const
{
    return container != nullptr ? container->viewPageCount() : 0;
}

// Page 0 is refused even though it lies in the file, which lets a zero page number or address
// stand for "none" in links and header fields.
Boolean SM_FILE::validPage(int32_t page) const
{
    return page >= 1 && page <= MAX_PAGE && page < pageCount() ? TRUE : FALSE;
}

// Holds a page of the file for reading or for writing; the handle goes back
// through freePg.
void SM_FILE::holdPg(int32_t page, Boolean for_edit, unsigned char **bytes, void **handle)
{
    CALL_GUARD guard;
    *bytes = nullptr;
    *handle = nullptr;
    if (!validPage(page)) {
        damaged("a page number lies outside the file", W_RUN);
        return;
    }
    PAGE *p = nullptr;
    if (for_edit)
        container->editPage(page, &p);
    else
        container->viewPage(page, &p);
    if (errorPending() || p == nullptr)
        return;
    *bytes = p->data;
    *handle = p;
}

void SM_FILE::viewPg(int32_t page, unsigned char **bytes, void **handle)
{
    holdPg(page, FALSE, bytes, handle);
}

void SM_FILE::editPg(int32_t page, unsigned char **bytes, void **handle)
{
    holdPg(page, TRUE, bytes, handle);
}

// Accepts a null handle, which is what holdPg leaves behind when it fails.
void SM_FILE::freePg(void *handle)
{
    if (handle != nullptr) {
        NESTED_LEVEL cleanup;
        container->freePage((PAGE *)handle);
    }
}

// Page numbers are 16-bit: the store refuses to grow past page 32767.
void SM_FILE::reservePagesRun(int32_t count, int32_t *first)
{
    CALL_GUARD guard;
    *first = 0;
    if (count <= 0)
        return;
    int32_t n = pageCount();
    // The last page added would get number n + count - 1. With n = 32767 one more page still fits,
    // as page 32767; with n = 32768 even a single page is refused. The sum is 64-bit so that a
    // large count cannot wrap.
    if (int64_t(n) + count - 1 > MAX_PAGE) {
        char path[ERROR_MESSAGE_SIZE];
        pathText(path, sizeof path);
        char text[ERROR_MESSAGE_SIZE + 64];
        std::snprintf(text, sizeof text, "The sm file %s is full: it has no page number left", path);
        reportError(sm::ERR_FULL, text, W_SPACE);
        return;
    }
    // The pages are appended one at a time and let go at once. The caller gets the page count from
    // before the loop as the first number, and only once the whole run exists; a failure leaves 0.
    for (int32_t i = 0; i < count; ++i) {
        PAGE *p = nullptr;
        container->appendPage(&p);
        if (errorPending())
            return;
        container->freePage(p);
        if (errorPending())
            return;
    }
    *first = n;
}

void SM_FILE::newPage(int32_t *page)
{
    CALL_GUARD guard;
    reservePagesRun(1, page);
}

// Returns 0 on failure, which is also a valid value such as the end of a list, so the caller has
// to test errorPending to tell them apart.
int32_t SM_FILE::readInt32At(int32_t page, int32_t byteOffset)
{
    CALL_GUARD guard;
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(page, &bytes, &handle);
    if (errorPending())
        return 0;
    int32_t value = getInt32(bytes, size_t(byteOffset));
    freePg(handle);
    return value;
}

void SM_FILE::writeInt32At(int32_t page, int32_t byteOffset, int32_t value)
{
    CALL_GUARD guard;
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(page, &bytes, &handle);
    if (errorPending())
        return;
    putInt32(bytes, size_t(byteOffset), value);
    freePg(handle);
}

// ---------------------------------------------------------------------------
// Entity entries

// The block page and byte offset of an entity's entry; with make, a missing
// block page is made and recorded in the root page.  Page 0 when missing.
void SM_FILE::entryPlace(int32_t entity, Boolean make, int32_t *page, int32_t *offset)
{
    CALL_GUARD guard;
    *page = 0;
    *offset = 0;
    // A block of 2048 entries of 8 bytes fills one page exactly. Entity 5000 is in block 2, whose
    // page number is at byte 4 of the root page, and its entry is number 904 there, at byte 7232.
    int32_t block = entity / BLOCK_ENTITIES;
    if (entity < 0 || block >= ROOT_ENTRIES) {
        damaged("an entity number lies outside the entity table", W_ENTITY_HDR);
        return;
    }
    int32_t blockPage = blockPageOf(block);
    if (errorPending())
        return;
    if (blockPage == 0 && make) {
        newPage(&blockPage);
        if (errorPending())
            return;
        unsigned char *bytes = nullptr;
        void *handle = nullptr;
        editPg(ROOT_PAGE, &bytes, &handle);
        if (errorPending())
            return;
        putInt16(bytes, size_t(2 * block), int16_t(blockPage));
        freePg(handle);
        // An empty copy means "not read yet" and must stay empty: the new number is already in the
        // root page and will be picked up when the copy is filled. A filled copy has to be changed
        // here or later lookups would miss the block.
        if (!blockPages.empty())
            blockPages[size_t(block)] = int16_t(blockPage);
    } else if (blockPage == 0) {
        damaged("an entity has no block page", W_ENTITY_HDR);
        return;
    }
    // Pages 1 and 2 are the free-run index and the root page, so a block page must lie above them.
    // A negative 16-bit value from the root page is caught here too.
    if (blockPage <= ROOT_PAGE || !validPage(blockPage)) {
        damaged("a block page number lies outside the file", W_ENTITY_HDR);
        return;
    }
    *page = blockPage;
    *offset = (entity % BLOCK_ENTITIES) * ENTRY_SIZE;
}

// Only a view of the current level may use the copy: the other level
// types read other levels' root pages.
int32_t SM_FILE::blockPageOf(int32_t block)
{
    CALL_GUARD guard;
    const int32_t type = container->viewLevelType();
    if (type == 1 || type == 2) {
        if (blockPages.empty())
            learnBlockPages();
        return errorPending() ? 0 : blockPages[size_t(block)];
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(ROOT_PAGE, &bytes, &handle);
    if (errorPending())
        return 0;
    const int32_t page = getInt16(bytes, size_t(2 * block));
    freePg(handle);
    return page;
}

// Fills a local vector and swaps it in at the end, so a failed read leaves blockPages empty and
// the next lookup tries again.
void SM_FILE::learnBlockPages()
{
    CALL_GUARD guard;
    std::vector<int16_t> pages;
    try {
        pages.resize(size_t(ROOT_ENTRIES));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_ENTITY_HDR);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(ROOT_PAGE, &bytes, &handle);
    if (errorPending())
        return;
    for (int32_t i = 0; i < ROOT_ENTRIES; ++i)
        pages[size_t(i)] = int16_t(getInt16(bytes, size_t(2 * i)));
    freePg(handle);
    blockPages.swap(pages);
}

void SM_FILE::readEntry(int32_t entity, uint32_t *headerAddr, int32_t *type)
{
    CALL_GUARD guard;
    *headerAddr = 0;
    *type = 0;
    int32_t page = 0, offset = 0;
    entryPlace(entity, FALSE, &page, &offset);
    if (errorPending())
        return;
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(page, &bytes, &handle);
    if (errorPending())
        return;
    *headerAddr = getU32(bytes, size_t(offset) + E_HEADER);
    *type = getInt16(bytes, size_t(offset) + E_TYPE);
    freePg(handle);
}

// Replaces only the first four bytes of the entry, so the type beside them survives. The block
// page must already exist, because a missing one is reported as damage rather than made.
void SM_FILE::writeEntryHeader(int32_t entity, uint32_t headerAddr)
{
    CALL_GUARD guard;
    int32_t page = 0, offset = 0;
    entryPlace(entity, FALSE, &page, &offset);
    if (!errorPending())
        writeInt32At(page, offset + int32_t(E_HEADER), int32_t(headerAddr));
}

void SM_FILE::createEntityHdr(int32_t type, int32_t *entity)
{
    CALL_GUARD guard;
    *entity = -1;
    int32_t next = hInt32(H_NEXT_ENTITY);
    int32_t freeHead = hInt32(H_FREE_ENTITY);
    int32_t number = 0;
    int32_t page = 0, offset = 0;
    // A freed number is used before a new one. If the head is 7 and the entry of 7 links to 3, the
    // head becomes 3 and the caller gets 7. A link of 0 ends the list.
    if (freeHead != 0) {
        if (freeHead < 0 || freeHead >= next) {
            damaged("its free-entity list is broken", W_ENTITY_HDR);
            return;
        }
        entryPlace(freeHead, FALSE, &page, &offset);
        if (errorPending())
            return;
        int32_t following = readInt32At(page, offset + int32_t(E_HEADER));
        if (errorPending())
            return;
        // A link must name a number already handed out and may not point back at its own entry,
        // since the same number would then be given out again and again.
        if (following < 0 || following >= next || following == freeHead) {
            damaged("its free-entity list is broken", W_ENTITY_HDR);
            return;
        }
        hPut32(H_FREE_ENTITY, following);
        noteFreeNumber(freeHead, FALSE);
        number = freeHead;
    } else {
        if (next < 0) {
            damaged("its entity count is invalid", W_ENTITY_HDR);
            return;
        }
        // Number 16777216 would fall in block 8192, one past the last of the 8192 root entries.
        if (next >= ENTITY_LIMIT) {
            char text[ERROR_MESSAGE_SIZE];
            std::snprintf(text, sizeof text,
                          "The entity page index %d (for entity %d) \t       exceeded the limit %d",
                          int(next / BLOCK_ENTITIES), int(next), int(ROOT_ENTRIES));
            reportError(sm::ERR_ENTITY_LIMIT, text, W_ENTITY_HDR);
            return;
        }
        // The first entity of each block makes the block page here. The count is raised only after
        // the place is known, so a failure at this point leaves the count as it was.
        entryPlace(next, TRUE, &page, &offset);
        if (errorPending())
            return;
        number = next;
        hPut32(H_NEXT_ENTITY, next + 1);
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(page, &bytes, &handle);
    if (errorPending())
        return;
    // A reused entry still holds its free-list link in the header field. Clearing it keeps that
    // link from being taken for a header address before the caller sets one.
    std::memset(bytes + offset, 0, ENTRY_SIZE);
    putInt16(bytes, size_t(offset) + E_TYPE, int16_t(type));
    freePg(handle);
    *entity = number;
}

// Puts the number at the front of the free list, with the entry's header field as the link. The
// link is written before the head moves, so a failed write leaves the old list whole.
void SM_FILE::freeEntityNumber(int32_t entity)
{
    CALL_GUARD guard;
    writeEntryHeader(entity, uint32_t(hInt32(H_FREE_ENTITY)));
    if (errorPending())
        return;
    hPut32(H_FREE_ENTITY, entity);
    noteFreeNumber(entity, TRUE);
}

void SM_FILE::forgetFreeNumbers()
{
    freeNumbers.clear();
    freeNumbersKnown = FALSE;
}

void SM_FILE::forgetIndexes()
{
    forgetFreeNumbers();
    bucketsKnown = FALSE;
    blockPages.clear();
}

void SM_FILE::noteFreeNumber(int32_t entity, Boolean isFree)
{
    // With no bitmap loaded there is nothing to keep in step; learnFreeNumbers will read the
    // changed list when a lookup needs it.
    if (!freeNumbersKnown)
        return;
    size_t word = size_t(entity) / 64;
    uint64_t bit = uint64_t(1) << (entity % 64);
    // The bitmap was sized for the entity count when it was read, so later numbers can lie past
    // its end. A count of 100 gives 2 words for numbers 0 to 127; freeing 130 then grows it to 3.
    // A missing word already means "not free", so clearing needs no growth.
    if (word >= freeNumbers.size()) {
        if (!isFree)
            return;
        try {
            freeNumbers.resize(word + 1, 0);
        } catch (const std::bad_alloc &) {
            // Unknown again: the next lookup reads the list afresh.
            forgetFreeNumbers();
            return;
        }
    }
    if (isFree)
        freeNumbers[word] |= bit;
    else
        freeNumbers[word] &= ~bit;
}

// Walks the free-entity list once.  Every number on it must be a used one
// (below the next never-used number, not 0) and appear once, so that a
// damaged list can neither loop nor run outside the entity table.
void SM_FILE::learnFreeNumbers()
{
    CALL_GUARD guard;
    forgetFreeNumbers();
    int32_t next = hInt32(H_NEXT_ENTITY);
    if (next < 0 || next > ENTITY_LIMIT) {
        damaged("its entity count is invalid", W_ENTITY_HDR);
        return;
    }
    std::vector<uint64_t> bits;
    try {
        bits.assign((size_t(next) + 63) / 64, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_ENTITY_HDR);
        return;
    }
    int32_t number = hInt32(H_FREE_ENTITY);
    while (number != 0) {
        // A negative number gets a zero bit to avoid a negative shift, and the range tests below
        // come first so that it never indexes the bitmap either.
        uint64_t bit = number > 0 ? uint64_t(1) << (number % 64) : 0;
        if (number < 0 || number >= next || (bits[size_t(number) / 64] & bit) != 0) {
            damaged("its free-entity list is broken", W_ENTITY_HDR);
            return;
        }
        bits[size_t(number) / 64] |= bit;
        int32_t page = 0, offset = 0;
        entryPlace(number, FALSE, &page, &offset);
        if (!errorPending())
            number = readInt32At(page, offset + int32_t(E_HEADER));
        if (errorPending())
            return;
    }
    // The bitmap is put in place only after the whole list was walked; a damaged or unreadable
    // list leaves it unknown.
    freeNumbers.swap(bits);
    freeNumbersKnown = TRUE;
}

void SM_FILE::isFreeNumber(int32_t entity, Boolean *isFree)
{
    CALL_GUARD guard;
    *isFree = FALSE;
    if (!freeNumbersKnown)
        learnFreeNumbers();
    if (errorPending())
        return;
    size_t word = size_t(entity) / 64;
    // Number 0 and negative numbers are reported as not free, and so are numbers past the bitmap's
    // end.
    if (entity > 0 && word < freeNumbers.size())
        *isFree = (freeNumbers[word] >> (entity % 64)) & 1 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Header slots

Boolean SM_FILE::validSlotAddr(uint32_t addr) const
{
    int32_t page = addrPage(addr);
    int32_t slot = addrHigh(addr);
    return page > ROOT_PAGE && validPage(page) && slot < SLOTS_PER_PAGE ? TRUE : FALSE;
}

void SM_FILE::readHdr(uint32_t addr, HDR *h)
{
    CALL_GUARD guard;
    if (!validSlotAddr(addr)) {
        damaged("an entity header address is invalid", W_SLOT);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(addrPage(addr), &bytes, &handle);
    if (errorPending())
        return;
    const unsigned char *s = bytes + addrHigh(addr) * SLOT_SIZE;
    // The slot's own address is kept in the header so that writeHdr can put the changed header
    // back in the same place.
    h->at = addr;
    h->version = getInt16(s, EH_VERSION);
    h->older = getU32(s, EH_OLDER);
    h->ring = getU32(s, EH_RING);
    h->data = getU32(s, EH_DATA);
    h->size = getInt32(s, EH_SIZE);
    h->extra = getInt32(s, EH_EXTRA);
    h->newer = getU32(s, EH_NEWER);
    h->reserved = getInt32(s, EH_RESERVED);
    h->tag = getInt16(s, EH_TAG);
    h->flags = getInt32(s, EH_FLAGS);
    freePg(handle);
    // These checks run after the fields are stored, so *h is filled even when damage is reported.
    // The word limit also bounds the run length that later page arithmetic works with. A reserved
    // size of -1 is accepted and adds no words, as the data size is at least 0.
    int64_t words = runWords(h->size, h->extra, h->reserved);
    if (h->version < 1 || h->size < 0 || h->extra < 0 || h->reserved < -1 || (h->flags & ~15) != 0 ||
        words > int64_t(MAX_PAGE) * PAGE_WORDS) {
        damaged("an entity header is invalid", W_SLOT);
        return;
    }
}

void SM_FILE::writeHdr(const HDR &h)
{
    CALL_GUARD guard;
    if (!validSlotAddr(h.at)) {
        damaged("an entity header address is invalid", W_SLOT);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(addrPage(h.at), &bytes, &handle);
    if (errorPending())
        return;
    unsigned char *s = bytes + addrHigh(h.at) * SLOT_SIZE;
    // Clearing first gives the bytes between fields, such as 2 to 3 and 34 to 35, a fixed value of
    // zero instead of whatever the slot held before.
    std::memset(s, 0, SLOT_SIZE);
    putInt16(s, EH_VERSION, int16_t(h.version));
    putU32(s, EH_OLDER, h.older);
    putU32(s, EH_RING, h.ring);
    putU32(s, EH_DATA, h.data);
    putInt32(s, EH_SIZE, h.size);
    putInt32(s, EH_EXTRA, h.extra);
    putU32(s, EH_NEWER, h.newer);
    putInt32(s, EH_RESERVED, h.reserved);
    putInt16(s, EH_TAG, int16_t(h.tag));
    putInt32(s, EH_FLAGS, h.flags);
    freePg(handle);
}

// Takes a slot from the free list, else the next one of the page being filled, else the first one
// of a new page. The slot is not cleared here; writeHdr clears it when the header is stored.
void SM_FILE::allocSlot(uint32_t *addr)
{
    CALL_GUARD guard;
    *addr = 0;
    int32_t freePage = hInt16(H_FREE_SLOT_PAGE);
    if (freePage != 0) {
        uint32_t slot = makeAddr(freePage, hU16(H_FREE_SLOT_SLOT));
        if (!validSlotAddr(slot)) {
            damaged("its list of free header slots is broken", W_SLOT);
            return;
        }
        // A free slot holds the address of the next free one in its first word. At the end of the
        // list that word is 0, which sets both header fields below to 0 and so marks the list
        // empty.
        uint32_t next = uint32_t(readInt32At(freePage, addrHigh(slot) * SLOT_SIZE));
        if (errorPending())
            return;
        if (next != 0 && (!validSlotAddr(next) || next == slot)) {
            damaged("its list of free header slots is broken", W_SLOT);
            return;
        }
        hPut16(H_FREE_SLOT_PAGE, addrPage(next));
        hPut16(H_FREE_SLOT_SLOT, addrHigh(next));
        *addr = slot;
        return;
    }
    int32_t fill = hInt16(H_FILL_PAGE);
    if (fill == 0) {
        newPage(&fill);
        if (errorPending())
            return;
        int32_t previous = hInt16(H_NEWEST_HDR_PAGE);
        if (previous != 0) {
            if (previous <= ROOT_PAGE || !validPage(previous)) {
                damaged("its newest header page is invalid", W_SLOT);
                return;
            }
            // Header pages form a chain from older to newer through their last word. The header
            // fields change only after this link is written, so a failed write does not make the
            // unlinked page the newest one.
            writeInt32At(previous, NEXT_HEADER_PAGE_OFFSET, int32_t(makeAddr(fill, 0)));
            if (errorPending())
                return;
        }
        hPut16(H_NEWEST_HDR_PAGE, fill);
        hPut16(H_FILL_PAGE, fill);
        hPut16(H_FILL_COUNT, 0);
    }
    int32_t used = hInt16(H_FILL_COUNT);
    if (used < 0 || used >= SLOTS_PER_PAGE || fill <= ROOT_PAGE || !validPage(fill)) {
        damaged("its header page being filled is invalid", W_SLOT);
        return;
    }
    *addr = makeAddr(fill, used);
    ++used;
    hPut16(H_FILL_COUNT, used);
    // Handing out slot 408 brings the count to 409. A fill page of 0 then makes the next call
    // start a new page, unless a free slot turns up first.
    if (used > SLOTS_PER_PAGE - 1)
        hPut16(H_FILL_PAGE, 0);
}

void SM_FILE::freeSlot(uint32_t addr)
{
    CALL_GUARD guard;
    if (!validSlotAddr(addr)) {
        damaged("an entity header address is invalid", W_SLOT);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(addrPage(addr), &bytes, &handle);
    if (errorPending())
        return;
    unsigned char *s = bytes + addrHigh(addr) * SLOT_SIZE;
    std::memset(s, 0, SLOT_SIZE);
    // The old head goes into the slot before the header names this slot as the new head. With the
    // head at page 5 slot 3, freeing page 9 slot 0 stores 5/3 in it and leaves the head at 9/0.
    putU32(s, 0, makeAddr(hInt16(H_FREE_SLOT_PAGE), hU16(H_FREE_SLOT_SLOT)));
    freePg(handle);
    hPut16(H_FREE_SLOT_PAGE, addrPage(addr));
    hPut16(H_FREE_SLOT_SLOT, addrHigh(addr));
}

// ---------------------------------------------------------------------------
// Runs

int64_t SM_FILE::runWords(int32_t size, int32_t extra, int32_t reserved)
{
    int64_t words = (int64_t(size) + 3) / 4 + extra;
    if (size < reserved)
        words += (int64_t(reserved) + 3) / 4;
    return words;
}

// The pieces of a header's run, in run order.  Every address, link and
// length comes from the file and is checked; the number of pieces follows
// from the run's length, so a broken link cannot make the walk loop.
void SM_FILE::runSegments(const HDR &h, SEGMENT *local, int32_t room, SEGMENT **segments, int32_t *count)
{
    CALL_GUARD guard;
    *segments = nullptr;
    *count = 0;
    int64_t total = runWords(h.size, h.extra, h.reserved);
    if (total == 0 || h.data == 0) {
        if (total != 0 && (h.flags & FLAG_DELETED) == 0)
            damaged("an entity has no data run", W_RUN);
        return;
    }
    int32_t pieces = 1;
    Boolean split = (h.flags & FLAG_SPLIT) != 0 ? TRUE : FALSE;
    Boolean reservedRun = h.size < h.reserved ? TRUE : FALSE;
    if (split && (total <= PAGE_WORDS || reservedRun)) {
        damaged("a data run is marked split wrongly", W_RUN);
        return;
    }
    // Each piece but the last gives its word 0 to a link and holds 4095 words; the last has no
    // link and can hold 4096. So 8191 words need 2 pieces, and 8192 need 3, the last with 2 words.
    // allocateRun must use the same formula.
    if (split)
        pieces = int32_t((total - PAGE_WORDS + PAGE_WORDS - 2) / (PAGE_WORDS - 1)) + 1;
    else if (reservedRun)
        pieces = int32_t((total + PAGE_WORDS - 1) / PAGE_WORDS);
    if (pieces > MAX_PAGE) {
        damaged("a data run is too long", W_RUN);
        return;
    }
    SEGMENT *list = pieces <= room ? local : new (std::nothrow) SEGMENT[size_t(pieces)];
    if (list == nullptr) {
        reportOutOfMemory(W_RUN);
        return;
    }
    int32_t page = addrPage(h.data);
    int32_t word = addrHigh(h.data);
    Boolean bad = FALSE;
    if (split) {
        uint32_t addr = h.data;
        for (int32_t j = 0; j < pieces - 1 && !bad; ++j) {
            page = addrPage(addr);
            // Pieces before the last own whole pages, so their addresses must have word 0. Only
            // the last may start further into a page that it shares with other runs.
            if (page <= ROOT_PAGE || !validPage(page) || addrHigh(addr) != 0) {
                bad = TRUE;
                break;
            }
            list[j] = {page, 1, PAGE_WORDS - 1};
            addr = uint32_t(readInt32At(page, 0));
            if (errorPending()) {
                if (list != local)
                    delete[] list;
                return;
            }
        }
        int32_t rest = int32_t(total - int64_t(PAGE_WORDS - 1) * (pieces - 1));
        page = addrPage(addr);
        word = addrHigh(addr);
        if (!bad && (page <= ROOT_PAGE || !validPage(page) || word + rest > PAGE_WORDS))
            bad = TRUE;
        list[pieces - 1] = {page, word, rest};
    } else if (reservedRun) {
        // A run with a reserved area lies on consecutive pages without links, so checking the
        // first and last page covers those between. A run of 10000 words takes 4096, 4096 and
        // 1808.
        if (word != 0 || page <= ROOT_PAGE || !validPage(page) || !validPage(page + pieces - 1))
            bad = TRUE;
        for (int32_t j = 0; j < pieces && !bad; ++j) {
            int64_t left = total - int64_t(j) * PAGE_WORDS;
            list[j] = {page + j, 0, int32_t(left < PAGE_WORDS ? left : PAGE_WORDS)};
        }
    } else {
        if (total > PAGE_WORDS || page <= ROOT_PAGE || !validPage(page) || word + total > PAGE_WORDS)
            bad = TRUE;
        list[0] = {page, word, int32_t(total)};
    }
    if (bad) {
        if (list != local)
            delete[] list;
        damaged("a data run lies outside its pages", W_RUN);
        return;
    }
    *segments = list;
    *count = pieces;
}

// Copies bytes between a buffer and a header's run, from a byte position
// counted from the run's first word.
void SM_FILE::transferRun(const HDR &h, int64_t firstByte, int64_t bytes, char *buffer, Boolean toRun)
{
    CALL_GUARD guard;
    if (bytes <= 0)
        return;
    // The limit comes from the header's shape, so a request can never reach into words that belong
    // to a neighbouring run on the same page.
    if (firstByte < 0 || firstByte + bytes > 4 * runWords(h.size, h.extra, h.reserved)) {
        damaged("a data run is shorter than its data", W_RUN);
        return;
    }
    SEGMENT local[1];
    SEGMENT *segments = nullptr;
    int32_t count = 0;
    runSegments(h, local, 1, &segments, &count);
    if (errorPending())
        return;
    int64_t runPos = 0;  // byte position of the segment in the run
    for (int32_t i = 0; i < count && bytes > 0 && !errorPending(); ++i) {
        int64_t segBytes = int64_t(segments[i].count) * 4;
        if (firstByte < runPos + segBytes) {
            // A request may start inside one piece and go on in the next. For 1000 bytes from byte
            // 16000 of a split run, the first piece of 16380 bytes gives 380, and the next gives
            // 620 from its start.
            int64_t within = firstByte - runPos;
            int64_t n = segBytes - within < bytes ? segBytes - within : bytes;
            unsigned char *page = nullptr;
            void *handle = nullptr;
            if (toRun)
                editPg(segments[i].page, &page, &handle);
            else
                viewPg(segments[i].page, &page, &handle);
            if (errorPending())
                break;
            unsigned char *at = page + int64_t(segments[i].word) * 4 + within;
            // Writing with a null buffer fills the range with zeros.
            if (toRun && buffer == nullptr)
                std::memset(at, 0, size_t(n));
            else if (toRun)
                std::memcpy(at, buffer, size_t(n));
            else
                std::memcpy(buffer, at, size_t(n));
            freePg(handle);
            if (buffer != nullptr)
                buffer += n;
            firstByte += n;
            bytes -= n;
        }
        runPos += segBytes;
    }
    if (segments != local)
        delete[] segments;
}

// Places a new run of the header's shape and sets its data address (and the
// split flag of a run longer than one page).
void SM_FILE::allocateRun(HDR *h)
{
    CALL_GUARD guard;
    h->data = 0;
    // The header may be a copy of one whose run was split, as in resizeEntity, so the old flag
    // must go before the new shape is judged.
    h->flags &= ~FLAG_SPLIT;
    int64_t total = runWords(h->size, h->extra, h->reserved);
    if (total == 0)
        return;
    if (total > int64_t(MAX_PAGE) * PAGE_WORDS) {
        reportError(sm::ERR_BAD_SHAPE, "The entity is too large for the sm file", W_SPACE);
        return;
    }
    // The free-run index gives out at most one page at a time and cannot promise neighbours, so
    // these runs always come from new pages at the end of the file.
    if (h->size < h->reserved) {
        int32_t first = 0;
        reservePagesRun(int32_t((total + PAGE_WORDS - 1) / PAGE_WORDS), &first);
        if (!errorPending())
            h->data = makeAddr(first, 0);
        return;
    }
    if (total <= PAGE_WORDS) {
        allocWords(int32_t(total), &h->data);
        return;
    }
    int32_t pieces = int32_t((total - PAGE_WORDS + PAGE_WORDS - 2) / (PAGE_WORDS - 1)) + 1;
    int32_t rest = int32_t(total - int64_t(PAGE_WORDS - 1) * (pieces - 1));
    uint32_t *addrs = new (std::nothrow) uint32_t[size_t(pieces)];
    if (addrs == nullptr) {
        reportOutOfMemory(W_SPACE);
        return;
    }
    for (int32_t j = 0; j < pieces && !errorPending(); ++j)
        allocWords(j < pieces - 1 ? PAGE_WORDS : rest, &addrs[j]);
    // The links go in once every piece has its address. The data address and split flag are set
    // after the last link, so a failure leaves the header without a half-linked run.
    for (int32_t j = 0; j + 1 < pieces && !errorPending(); ++j)
        writeInt32At(addrPage(addrs[j]), 0, int32_t(addrs[j + 1]));
    if (!errorPending()) {
        h->data = addrs[0];
        h->flags |= FLAG_SPLIT;
    }
    delete[] addrs;
}

// Bucket k lists the free runs of exactly k + 1 words, so bucket 0 holds single words and bucket
// 4095 whole pages. A head of 0 means the bucket is empty.
void SM_FILE::bucketHead(int32_t bucket, uint32_t *addr)
{
    CALL_GUARD guard;
    *addr = 0;
    if (!bucketsKnown)
        learnBuckets();
    if (!errorPending())
        *addr = bucketHeads[size_t(bucket)];
}

// Reads which buckets hold a run, once.
void SM_FILE::learnBuckets()
{
    CALL_GUARD guard;
    try {
        bucketHeads.resize(size_t(BUCKETS));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SPACE);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(FREE_RUN_PAGE, &bytes, &handle);
    if (errorPending())
        return;
    std::memset(bucketBits, 0, sizeof bucketBits);
    bucketCount = 0;
    for (int32_t i = 0; i < BUCKETS; ++i) {
        bucketHeads[size_t(i)] = getU32(bytes, size_t(4 * i));
        if (bucketHeads[size_t(i)] != 0) {
            bucketBits[i / 64] |= uint64_t(1) << (i % 64);
            ++bucketCount;
        }
    }
    freePg(handle);
    // Set last, so that a failed read is repeated by the next caller instead of leaving
    // half-filled heads in use.
    bucketsKnown = TRUE;
}

// The lowest bucket at or above the given one that holds a run; -1 if none.
int32_t SM_FILE::firstBucketFrom(int32_t bucket) const
{
    if (bucket < 0)
        bucket = 0;
    for (int32_t w = bucket / 64; w < BUCKETS / 64; ++w) {
        uint64_t bits = bucketBits[w];
        // Buckets below the one asked for are masked out in the first word only. From bucket 70
        // the search starts in word 1 without its bits 0 to 5; if bit 9 is the lowest left, the
        // result is 73.
        if (w == bucket / 64)
            bits &= ~uint64_t(0) << (bucket % 64);
        if (bits != 0)
            return w * 64 + __builtin_ctzll(bits);
    }
    return -1;
}

int32_t SM_FILE::lastBucket() const
{
    // Counts down from the top word. With bit 9 the highest set in word 1, there are 54 leading
    // zeros and the result is 64 + 63 - 54 = 73.
    for (int32_t w = BUCKETS / 64 - 1; w >= 0; --w)
        if (bucketBits[w] != 0)
            return w * 64 + 63 - __builtin_clzll(bucketBits[w]);
    return -1;
}

// Sets a bucket's head and keeps the lowest and highest non-empty bucket
// and the count of non-empty buckets in the header up to date.
void SM_FILE::setBucketHead(int32_t bucket, uint32_t addr)
{
    CALL_GUARD guard;
    if (!bucketsKnown)
        learnBuckets();
    if (errorPending())
        return;
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(FREE_RUN_PAGE, &bytes, &handle);
    if (errorPending())
        return;
    Boolean wasEmpty = getU32(bytes, size_t(4 * bucket)) == 0 ? TRUE : FALSE;
    putU32(bytes, size_t(4 * bucket), addr);
    freePg(handle);
    bucketHeads[size_t(bucket)] = addr;
    Boolean isEmpty = addr == 0 ? TRUE : FALSE;
    // Replacing one run by another at the head of a bucket changes neither the bits nor the
    // counts, so the header is touched only when the bucket turns empty or stops being so.
    if (wasEmpty != isEmpty) {
        uint64_t bit = uint64_t(1) << (bucket % 64);
        if (isEmpty) {
            bucketBits[bucket / 64] &= ~bit;
            --bucketCount;
        } else {
            bucketBits[bucket / 64] |= bit;
            ++bucketCount;
        }
        // With no free run at all both bounds are 0, the same as when only bucket 0 is in use; the
        // bucket count tells the two apart.
        int32_t low = bucketCount > 0 ? firstBucketFrom(0) : 0;
        int32_t high = bucketCount > 0 ? lastBucket() : 0;
        hPut16(H_LOW_BUCKET, low);
        hPut16(H_HIGH_BUCKET, high);
        hPut16(H_BUCKET_COUNT, bucketCount);
    }
}

// Takes the first run of a bucket.  A whole free page may stand for itself
// and a count of free pages after it: taking it leaves the record on the
// next page with the count lowered.
void SM_FILE::popBucket(int32_t bucket, uint32_t *addr)
{
    CALL_GUARD guard;
    *addr = 0;
    uint32_t head = 0;
    bucketHead(bucket, &head);
    if (errorPending() || head == 0)
        return;
    int32_t page = addrPage(head);
    int32_t word = addrHigh(head);
    int32_t words = bucket + 1;
    if (page <= ROOT_PAGE || !validPage(page) || word + words > PAGE_WORDS) {
        damaged("its free-run index is broken", W_SPACE);
        return;
    }
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    viewPg(page, &bytes, &handle);
    if (errorPending())
        return;
    uint32_t next = getU32(bytes, size_t(4 * word));
    // Only whole-page records carry a count of further pages, at byte 4. Those runs start at word
    // 0, as the range check above ensures. For a shorter run these bytes may be data of something
    // else.
    int32_t further = bucket == BUCKETS - 1 ? getInt16(bytes, 4) : 0;
    freePg(handle);
    if (next == head || further < 0 || (further > 0 && !validPage(page + further))) {
        damaged("its free-run index is broken", W_SPACE);
        return;
    }
    // A record on page 10 with count 2 stands for pages 10, 11 and 12. Page 10 is given out, and
    // page 11 becomes the head with the same next link and a count of 1.
    if (further > 0) {
        editPg(page + 1, &bytes, &handle);
        if (errorPending())
            return;
        putU32(bytes, 0, next);
        putInt16(bytes, 4, int16_t(further - 1));
        freePg(handle);
        setBucketHead(bucket, makeAddr(page + 1, 0));
    } else {
        setBucketHead(bucket, next);
    }
    if (!errorPending())
        *addr = head;
}

// Expects n from 1 to 4096. It tries a run of exactly that length, then cuts the shortest longer
// one, and adds a page only when neither exists. The words returned may still hold old contents,
// so the caller has to write them.
void SM_FILE::allocWords(int32_t n, uint32_t *addr)
{
    CALL_GUARD guard;
    *addr = 0;
    popBucket(n - 1, addr);
    if (errorPending() || *addr != 0)
        return;
    // The lowest non-empty bucket at or above the one asked for.
    if (!bucketsKnown)
        learnBuckets();
    if (errorPending())
        return;
    int32_t found = firstBucketFrom(n - 1);
    if (found >= 0) {
        uint32_t run = 0;
        popBucket(found, &run);
        if (errorPending())
            return;
        // The front of the run is used and the tail goes back under its own length. For n = 100
        // and a run of 300 words, the 200 words from word + 100 on go to bucket 199.
        int32_t rest = found + 1 - n;
        if (rest > 0)
            freeWords(makeAddr(addrPage(run), addrHigh(run) + n), rest);
        if (!errorPending())
            *addr = run;
        return;
    }
    int32_t page = 0;
    newPage(&page);
    if (errorPending())
        return;
    if (n < PAGE_WORDS)
        freeWords(makeAddr(page, n), PAGE_WORDS - n);
    if (!errorPending())
        *addr = makeAddr(page, 0);
}

void SM_FILE::freeWords(uint32_t addr, int32_t n)
{
    CALL_GUARD guard;
    // A whole page must get a further-page count as well as a link, because popBucket reads that
    // count for this bucket. With the link alone, old data at byte 4 would be taken for the count.
    if (n == PAGE_WORDS) {
        freeWholePages(addrPage(addr), 1);
        return;
    }
    uint32_t head = 0;
    bucketHead(n - 1, &head);
    if (errorPending())
        return;
    // The freed words hold the link to the former head, so it is written before the bucket points
    // here. Runs are filed by length alone and are not joined with free neighbours.
    writeInt32At(addrPage(addr), 4 * addrHigh(addr), int32_t(head));
    if (!errorPending())
        setBucketHead(n - 1, addr);
}

// Files consecutive pages as one record on the first of them, and leaves the others untouched
// until popBucket moves the record on. Three pages from page 10 give a count of 2 there.
void SM_FILE::freeWholePages(int32_t first, int32_t count)
{
    CALL_GUARD guard;
    uint32_t head = 0;
    bucketHead(BUCKETS - 1, &head);
    if (errorPending())
        return;
    unsigned char *bytes = nullptr;
    void *handle = nullptr;
    editPg(first, &bytes, &handle);
    if (errorPending())
        return;
    putU32(bytes, 0, head);
    putInt16(bytes, 4, int16_t(count - 1));
    freePg(handle);
    setBucketHead(BUCKETS - 1, makeAddr(first, 0));
}

void SM_FILE::freeRun(const HDR &h)
{
    CALL_GUARD guard;
    if ((h.flags & FLAG_DELETED) != 0 || h.data == 0)
        return;
    SEGMENT local[1];
    SEGMENT *segments = nullptr;
    int32_t count = 0;
    // All pieces are collected before any is freed, because freeing a page overwrites its word 0,
    // where a split run keeps the link to its next piece.
    runSegments(h, local, 1, &segments, &count);
    if (errorPending() || count == 0)
        return;
    if (h.size < h.reserved) {
        freeWholePages(segments[0].page, count);
    } else if ((h.flags & FLAG_SPLIT) != 0) {
        for (int32_t j = 0; j < count && !errorPending(); ++j) {
            // Full pieces go back as whole pages, including the link word that their segments
            // leave out. The last piece gives back only its own words, since the rest of that page
            // may belong to other runs.
            if (j < count - 1)
                freeWholePages(segments[j].page, 1);
            else
                freeWords(makeAddr(segments[j].page, segments[j].word), segments[j].count);
        }
    } else {
        freeWords(h.data, segments[0].count);
    }
    if (segments != local)
        delete[] segments;
}

// The target must already have a run, from allocateRun for instance, at least as long as the
// source; transferRun reports damage if its shape is shorter. The copy goes through memory because
// the two runs can be cut into pieces at different places.
void SM_FILE::copyRunTo(const HDR &from, HDR *to)
{
    CALL_GUARD guard;
    int64_t bytes = 4 * runWords(from.size, from.extra, from.reserved);
    if (bytes == 0)
        return;
    char *buffer = new (std::nothrow) char[size_t(bytes)];
    if (buffer == nullptr) {
        reportOutOfMemory(W_SPACE);
        return;
    }
    transferRun(from, 0, bytes, buffer, FALSE);
    if (!errorPending())
        transferRun(*to, 0, bytes, buffer, TRUE);
    delete[] buffer;
}
