// The system clipboard as the library sees it: numbered formats (a few
// standard ones and private ones registered by name), the bytes held under
// each, and which program put them there.  Putting contents replaces all
// that was there and makes this program the owner; another program doing
// the same takes the ownership away.
//
// The library reaches the clipboard only through the installed CLIPBOARD.
// Until the application installs one tied to the desktop, a process-wide
// MEMORY_CLIPBOARD serves, so everything runs headless.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Standard formats.  An image is a packed device-independent bitmap (a
// 40-byte header, an optional colour map, bottom-up rows padded to four
// bytes); text is 8-bit characters ending in a zero; a metafile is an
// enhanced metafile record stream.
constexpr uint32_t CLIPBOARD_TEXT = 1;
constexpr uint32_t CLIPBOARD_IMAGE = 8;
constexpr uint32_t CLIPBOARD_METAFILE = 14;
// Private formats are numbered from here on.
constexpr uint32_t CLIPBOARD_FIRST_PRIVATE = 0xC000;

struct CLIPBOARD_ITEM {
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
};

class CLIPBOARD {
public:
    virtual ~CLIPBOARD() = default;
    // The number of the private format of that name: the same number for
    // the same name for the clipboard's life; 0 for an empty name or when
    // no more can be registered.
    virtual uint32_t registerFormat(const char *name) = 0;
    // Empties the clipboard and puts the items there as this program's;
    // false (and nothing changed) when the clipboard cannot be taken.
    virtual bool setContents(const std::vector<CLIPBOARD_ITEM> &items) = 0;
    // Empties the clipboard; the program that emptied it owns it.
    virtual bool clear() = 0;
    virtual bool isFormatAvailable(uint32_t format) = 0;
    // The bytes under the format; false when the format is not there.
    virtual bool viewData(uint32_t format, std::vector<uint8_t> *bytes) = 0;
    // Whether the contents were put there by this program.
    virtual bool isOwnedByThisProgram() = 0;
};

// Holds everything in memory.  `putForeign` acts for another program, so
// tests can show paste what an outside program left; `setBusy` makes the
// clipboard refuse to be taken, as when another program holds it open.
class MEMORY_CLIPBOARD : public CLIPBOARD {
public:
    uint32_t registerFormat(const char *name) override;
    bool setContents(const std::vector<CLIPBOARD_ITEM> &items) override;
    bool clear() override;
    bool isFormatAvailable(uint32_t format) override;
    bool viewData(uint32_t format, std::vector<uint8_t> *bytes) override;
    bool isOwnedByThisProgram() override { return ownedHere; }

    void putForeign(const std::vector<CLIPBOARD_ITEM> &items);
    void setBusy(bool busy) { this->busy = busy; }

private:
    bool take(const std::vector<CLIPBOARD_ITEM> &items, bool here);

    std::map<std::string, uint32_t> registered;
    std::map<uint32_t, std::vector<uint8_t>> contents;
    bool ownedHere = false;
    bool busy = false;
};

// Installs the clipboard (null: back to the process-wide memory one).  The
// caller keeps ownership.
void installClipboard(CLIPBOARD *clipboard);
CLIPBOARD *currentClipboard();
