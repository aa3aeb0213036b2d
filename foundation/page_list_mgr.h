// One level of a page cache: its pages in ascending page number and a
// scratch file of its own, to which pages nobody holds are written out so
// that their memory can be freed.
//
// The scratch file is created only when the first page is written out,
// opened only for the time of a write-out or a read-back (so that many
// caches never exhaust the process's file handles), and deleted whenever
// the list becomes empty.  A page keeps its place in the file while it stays
// in the list; a page that moves to another list loses it and is dirty.
//
// A page that is still held is never deleted: a list that has to give it up
// warns and parks it with the pool, which deletes it when its last holder
// frees it.
#pragma once

#include <cstdint>

#include "foundation/os_file.h"
#include "foundation/types.h"

class PAGE;
class PAGES;
class PAGE_POOL;
class TY_PATH;
struct BBOX;

class PAGE_LIST_MGR : public OS_FILE {
public:
    // Without a scratch path the list keeps every page in memory.
    PAGE_LIST_MGR(TY_PATH *scratchPath, PAGE_POOL *pool, Boolean removeFileAtEnd);
    ~PAGE_LIST_MGR() override;

    // A written-out page is read back before it is handed out.
    void findPage(int32_t n, PAGE **out, Boolean *found);
    // Gives a written-out page a buffer and reads its bytes back.  Whoever
    // walks a list handed out by a page cache calls it for a page that has
    // no data and is not notLoaded.
    void readPage(PAGE *page);
    // Writes out every unheld, loaded page at most `ageLimit` old whose
    // bytes are not yet in the file, and frees the buffers of all of them.
    void writeOut(int32_t ageLimit);
    void addPage(PAGE *page);
    // Moves every page of the other list here.
    void moveAllFrom(PAGE_LIST_MGR *other);
    // Removes and deletes the page of that number.
    void removePage(int32_t n);
    // Removes every page whose number the other list holds.
    void removeAllIn(PAGE_LIST_MGR *other);
    // Takes the page out of the list without deleting it.
    void removeMember(PAGE *page, Boolean *found = nullptr);
    void reset();
    void setReadStamps(int32_t stamp);
    // Removes and deletes every page; unless forced, held pages stay.
    void deleteAll(Boolean force);
    void clearChangedInStep();
    // Marks as changed in the open step exactly the pages that `step` (the
    // open step's list of earlier versions) has a page for, or that came
    // in at that step.
    void markChangedInStep(PAGE_LIST_MGR *step);
    // Removes and deletes every page changed in the open step or brought
    // into the list in the undo step `step` or a later one (none when
    // `step` is 0).
    void deleteChangedInStep(int64_t step);
    // Merges a copy of every page of the other list in, the copies winning.
    void copyAllFrom(PAGE_LIST_MGR *other);
    void replacePage(PAGE *oldPage, PAGE *newPage);
    // The box of tile columns and rows the pages cover, with `tilesAcross`
    // tiles per row: left starts from tilesAcross, top from topLimit.
    void viewPageBox(int32_t topLimit, int32_t tilesAcross, BBOX *out);

    PAGES *viewPages() const { return pages; }
    Boolean isEmpty() const;
    int32_t viewNextOffset() const { return nextOffset; }
    Boolean isFileMade() const { return fileMade; }
    // The serial of the undo step whose earlier versions the list keeps
    // (0 when it keeps none); serials only grow within a cache.
    int64_t viewStepSerial() const { return stepSerial; }
    void setStepSerial(int64_t serial) { stepSerial = serial; }

private:
    // Gives up a page taken out of the list: deleted, or parked while held.
    void discardPage(PAGE *page, const char *where);
    // Takes the pages `goes` picks out of the list and gives each up.
    template <class F> void discardPagesWhere(F goes, const char *where);
    // After the list shrank: resets when it is empty.
    void resetWhenEmpty();
    void closeScratch();

    PAGE_POOL *pool = nullptr;
    PAGES *pages = nullptr;
    int32_t nextOffset = 0;
    int64_t stepSerial = 0;
    Boolean removeFileAtEnd = FALSE;
    Boolean fileOpen = FALSE;
    Boolean fileMade = FALSE;
    Boolean hasPath = FALSE;
};
