// The reverse table is made once from the code page's own decoding: every
// single byte and every lead and trail byte pair, each character keeping
// its first code, except that the NEC-selected rows (lead bytes 0xED and
// 0xEE) give way to the IBM extension rows (0xFA to 0xFC) that the code
// page writes for the same characters.
#include "platform/code_page_932.h"

#include <unordered_map>

#include "platform/glyph_source.h"

namespace {

bool isNecSelectedRow(uint32_t code) { return (code >> 8) == 0xED || (code >> 8) == 0xEE; }
bool isIbmExtensionRow(uint32_t code) { return (code >> 8) >= 0xFA && (code >> 8) <= 0xFC; }

// The first code entered for a character stays, so the order of the calls settles duplicates.
// reverseTable counts upwards, which puts rows 0xED and 0xEE in before 0xFA to 0xFC, and the swap
// below can then replace them.
void enter(std::unordered_map<uint32_t, uint32_t> &table, uint32_t code)
{
    // A code without a character decodes to 0 and gets no entry.
    const uint32_t unicode = codePage932ToUnicode(code);
    if (unicode == 0)
        return;
    auto [at, added] = table.emplace(unicode, code);
    if (!added && isNecSelectedRow(at->second) && isIbmExtensionRow(code))
        at->second = code;
}

const std::unordered_map<uint32_t, uint32_t> &reverseTable()
{
    // Built on the first call, once even with several threads, and constant afterwards, so lookups
    // need no lock.
    static const std::unordered_map<uint32_t, uint32_t> table = [] {
        std::unordered_map<uint32_t, uint32_t> made;
        for (uint32_t byte = 1; byte <= 0xFF; ++byte) {
            if (!isCodePage932LeadByte((unsigned char)byte)) {
                enter(made, byte);
                continue;
            }
            // Pairs that stand for no character drop out in enter, so the whole trail range can be
            // tried.
            for (uint32_t trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    enter(made, byte * 256 + trail);
        }
        return made;
    }();
    return table;
}

// The character at utf8[i] and its length; length 0 for bytes that are
// not UTF-8 (an overlong form, a surrogate, a sequence cut short).
uint32_t decodeUtf8(const std::string &utf8, std::size_t i, std::size_t *length)
{
    const unsigned char lead = (unsigned char)utf8[i];
    *length = 0;
    std::size_t n = 0;
    uint32_t c = 0;
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // both end in the failure branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + n > utf8.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char next = (unsigned char)utf8[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
        c = (c << 6) | (next & 0x3F);
    }
    // The smallest value a sequence of each length may carry, indexed by that length; E0 80 80
    // yields 0, below 0x800, and is refused as overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *length = n;
    return c;
}

void appendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

uint32_t unicodeToCodePage932(uint32_t unicode)
{
    // ASCII maps to itself before the table is consulted or built. U+0000 gives 0, the same answer
    // as a missing code.
    if (unicode < 0x80)
        return unicode;
    const auto &table = reverseTable();
    const auto found = table.find(unicode);
    return found != table.end() ? found->second : 0;
}

bool utf8ToCodePage932(const std::string &utf8, std::string *bytes, std::string *refused, char substitute)
{
    // Emptied before utf8 is read, so the two must not be the same string.
    bytes->clear();
    bytes->reserve(utf8.size());
    bool whole = true;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const uint32_t unicode = decodeUtf8(utf8, i, &length);
        const uint32_t code = length > 0 && unicode != 0 ? unicodeToCodePage932(unicode) : 0;
        // Malformed bytes have length 0 and are passed one at a time, so that decoding can pick up
        // again at the next byte. A valid character without a code, U+0000 included, is passed
        // whole.
        if (length == 0 || code == 0) {
            // whole is still true only at the first failure, which is how refused keeps the first
            // one.
            if (whole && refused != nullptr)
                *refused = utf8.substr(i, length > 0 ? length : 1);
            whole = false;
            if (substitute != 0)
                *bytes += substitute;
            i += length > 0 ? length : 1;
            continue;
        }
        // U+3042 has the code 0x82A0 and goes out as 82, then A0.
        if (code > 0xFF)
            *bytes += char(code >> 8);
        *bytes += char(code & 0xFF);
        i += length;
    }
    return whole;
}

std::string codePage932ToUtf8(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char byte = (unsigned char)bytes[i];
        if (byte < 0x80) {
            out += char(byte);
            ++i;
            continue;
        }
        uint32_t code = byte;
        // A lead byte at the end of the text or before a zero byte is decoded alone, so the zero
        // is kept as a character of its own.
        if (isCodePage932LeadByte(byte) && i + 1 < bytes.size() && bytes[i + 1] != 0) {
            code = uint32_t(byte) * 256 + (unsigned char)bytes[i + 1];
            i += 2;
        } else {
            ++i;
        }
        const uint32_t unicode = codePage932ToUnicode(code);
        appendUtf8(out, unicode != 0 ? unicode : 0xFFFD);
    }
    return out;
}
