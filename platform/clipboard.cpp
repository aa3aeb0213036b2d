/*
 * Keeps registered names and clipboard bytes in two separate maps, and routes callers to the
 * installed clipboard or else to one in-process copy. Setting, clearing and foreign puts all go
 * through take, which replaces the contents and records the owner together. Because names live
 * apart from contents, a format number survives a clear.
 */
#include "platform/clipboard.h"

namespace {

CLIPBOARD *installedClipboard = nullptr;

MEMORY_CLIPBOARD &processClipboard()
{
    static MEMORY_CLIPBOARD clipboard;
    return clipboard;
}

} // namespace

uint32_t MEMORY_CLIPBOARD::registerFormat(const char *name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    const auto found = registered.find(name);
    if (found != registered.end())
        return found->second;
    // The private range ends where 16-bit format numbers do.
    const uint32_t next = CLIPBOARD_FIRST_PRIVATE + uint32_t(registered.size());
    // The first name gets 0xC000 and the 16384th 0xFFFF; any further new name is refused.
    if (next > 0xFFFF)
        return 0;
    registered.emplace(name, next);
    return next;
}

bool MEMORY_CLIPBOARD::take(const std::vector<CLIPBOARD_ITEM> &items, bool here)
{
    if (busy)
        return false;
    contents.clear();
    // Format 0 is what a failed registration returns, so it is skipped; of two items with one
    // format the later wins.
    for (const CLIPBOARD_ITEM &item : items)
        if (item.format != 0)
            contents[item.format] = item.bytes;
    ownedHere = here;
    return true;
}

bool MEMORY_CLIPBOARD::setContents(const std::vector<CLIPBOARD_ITEM> &items) { return take(items, true); }

bool MEMORY_CLIPBOARD::clear() { return take({}, true); }

void MEMORY_CLIPBOARD::putForeign(const std::vector<CLIPBOARD_ITEM> &items)
{
    // Lifted for the call, because another program's put has to succeed while this program is
    // refused.
    const bool was_busy = busy;
    busy = false;
    take(items, false);
    busy = was_busy;
}

bool MEMORY_CLIPBOARD::isFormatAvailable(uint32_t format) { return contents.count(format) != 0; }

bool MEMORY_CLIPBOARD::viewData(uint32_t format, std::vector<uint8_t> *bytes)
{
    const auto found = contents.find(format);
    if (found == contents.end())
        return false;
    if (bytes != nullptr)
        *bytes = found->second;
    return true;
}

void installClipboard(CLIPBOARD *clipboard) { installedClipboard = clipboard; }

CLIPBOARD *currentClipboard() { return installedClipboard != nullptr ? installedClipboard : &processClipboard(); }
