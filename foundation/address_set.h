// ADDRESS_SET: a set of addresses with open addressing, for sets that see
// tens of thousands of inserts and removals a second (every persistent
// object enters and leaves the live set), where a node per entry and a
// division per look-up cost more than the work around them.  Linear
// probing, at most half full; a removal shifts the rest of its probe run
// back, so that no tombstones build up.  Not thread-safe: callers lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ADDRESS_SET {
public:
    // The table starts at this many slots and doubles.
    explicit ADDRESS_SET(size_t first_slots = 1024) : firstSlots(first_slots < 2 ? 2 : first_slots) {}

    // The null address is never a member (it marks an empty slot).
    void insert(const void *p)
    {
        if (p == nullptr)
            return;
        if ((count + 1) * 2 > slots.size())
            grow();
        size_t i = home(key(p));
        while (slots[i] != 0) {
            if (slots[i] == key(p))
                return;
            i = (i + 1) & mask();
        }
        slots[i] = key(p);
        ++count;
    }
    bool contains(const void *p) const { return p != nullptr && find(key(p)) != NOT_FOUND; }
    void erase(const void *p)
    {
        size_t i = p != nullptr ? find(key(p)) : NOT_FOUND;
        if (i == NOT_FOUND)
            return;
        for (size_t j = (i + 1) & mask(); slots[j] != 0; j = (j + 1) & mask()) {
            // An entry stays unless the hole lies on its probe path: its
            // home cyclically after the hole and up to its own slot.
            const size_t h = home(slots[j]);
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!stays) {
                slots[i] = slots[j];
                i = j;
            }
        }
        slots[i] = 0;
        --count;
    }
    size_t size() const { return count; }

private:
    static constexpr size_t NOT_FOUND = ~size_t(0);
    static uintptr_t key(const void *p) { return reinterpret_cast<uintptr_t>(p); }
    size_t mask() const { return slots.size() - 1; }
    size_t home(uintptr_t k) const { return size_t((uint64_t(k) * 0x9E3779B97F4A7C15ull) >> shift); }
    size_t find(uintptr_t k) const
    {
        if (slots.empty())
            return NOT_FOUND;
        for (size_t i = home(k); slots[i] != 0; i = (i + 1) & mask())
            if (slots[i] == k)
                return i;
        return NOT_FOUND;
    }
    void grow()
    {
        size_t n = firstSlots;
        while (n < slots.size() * 2)
            n *= 2;
        std::vector<uintptr_t> old(n, 0);
        old.swap(slots);
        shift = 64;
        for (size_t m = slots.size(); m > 1; m >>= 1)
            --shift;
        count = 0;
        for (uintptr_t k : old) {
            if (k == 0)
                continue;
            size_t i = home(k);
            while (slots[i] != 0)
                i = (i + 1) & mask();
            slots[i] = k;
            ++count;
        }
    }

    size_t firstSlots;
    std::vector<uintptr_t> slots;
    size_t count = 0;
    int shift = 64;
};
