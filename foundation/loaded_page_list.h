// The session's list of pages whose bytes are in memory, which keeps page
// data within a budget: pages register themselves with their size, and an
// eviction by age lets go of the bytes of pages nobody holds.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"

class PAGE;

class LOADED_PAGE_LIST : public LINKED_LIST {
public:
    explicit LOADED_PAGE_LIST(int32_t budget);
    // evictPages (100), then the list.
    ~LOADED_PAGE_LIST() override;

    // Registers a page: it joins the list, its inLoadedList flag is set and
    // its size counted.  A page already registered changes nothing.
    void addPage(PAGE *page);
    // When the list holds the page: its size is no longer counted, its flag
    // cleared, its link removed.
    void removePage(PAGE *page);
    // Every page whose age stamp is at most the limit leaves the list; the
    // bytes of those nobody holds are freed.  Younger pages stay in order.
    void evictPages(int32_t age_limit);

    int32_t viewBudget() const { return budget; }
    int32_t viewBytesHeld() const { return bytesHeld; }

private:
    int32_t budget;
    int32_t bytesHeld = 0;
};
