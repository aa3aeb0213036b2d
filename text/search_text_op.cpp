/*
 * Matches and replaces byte strings by whole characters, and works out which snapshots, layers and
 * lenses a text walk covers. Both strings of a search are first put into a compared form of
 * unchanged length, so an offset found there is valid in the original text too. Matching and
 * replacing share one search routine. The free functions at the end work on plain vectors and
 * touch no picture or file, so the walks over both can share them.
 */
#include "text/search_text_op.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "text/atm_font_mgr.h"
#include "text/search_string.h"

namespace {

SEARCH_TEXT_OP *searchTextSingleton = nullptr;

// The text as compared: single-byte letters upper-cased when the case does
// not count; and which byte offsets start a character (one more entry for
// the end).
struct COMPARED_TEXT {
    std::string bytes;
    std::vector<bool> starts;
};

COMPARED_TEXT comparedForm(const char *text, Boolean match_case)
{
    COMPARED_TEXT form;
    form.bytes = text;
    int32_t n = int32_t(form.bytes.size());
    form.starts.assign(size_t(n) + 1, false);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    for (int32_t i = 0; i < n;) {
        uint32_t code = 0;
        int32_t length = ATM_FONT_MGR::decodeAt(bytes, n, i, &code);
        form.starts[size_t(i)] = true;
        // A trail byte belongs to a character of length 2 and stays out of this test: the pair 83
        // 61 is kept, while a lone 61 ('a') becomes 41 ('A').
        if (length == 1 && !match_case && bytes[i] >= 'a' && bytes[i] <= 'z')
            form.bytes[size_t(i)] = char(bytes[i] - 'a' + 'A');
        i += length;
    }
    form.starts[size_t(n)] = true;
    return form;
}

// The offset of the first whole-character match at or after `from`, or -1.
int32_t findWholeCharacters(const COMPARED_TEXT &text, const COMPARED_TEXT &find, size_t from)
{
    size_t f = find.bytes.size();
    // This also keeps the loop in _replaceAllString finite: a match of length 0 would leave its
    // `from` where it was.
    if (f == 0)
        return -1;
    // Adding f on the left avoids an unsigned wrap when the find string is longer than the text.
    // With 5 bytes of text and f = 2, i runs from 0 to 3, and starts[5] is the entry for the end.
    for (size_t i = from; i + f <= text.bytes.size(); ++i) {
        if (text.starts[i] && text.starts[i + f] && std::memcmp(text.bytes.data() + i, find.bytes.data(), f) == 0)
            return int32_t(i);
    }
    return -1;
}

} // namespace

SEARCH_TEXT_OP *SEARCH_TEXT_OP::instance()
{
    if (searchTextSingleton == nullptr) {
        searchTextSingleton = new (std::nothrow) SEARCH_TEXT_OP;
        if (searchTextSingleton == nullptr)
            reportOutOfMemory("SEARCH_TEXT_OP::instance");
    }
    return searchTextSingleton;
}

SEARCH_TEXT_OP::~SEARCH_TEXT_OP()
{
    if (searchTextSingleton == this)
        searchTextSingleton = nullptr;
}

const char *SEARCH_TEXT_OP::string2InString1(const char *text, const char *find, Boolean match_case,
                                             Boolean exact_match)
{
    COMPARED_TEXT t = comparedForm(text, match_case);
    COMPARED_TEXT f = comparedForm(find, match_case);
    if (exact_match)
        return t.bytes == f.bytes ? text : nullptr;
    int32_t at = findWholeCharacters(t, f, 0);
    // The offset comes from the compared form but is applied to the caller's text, which works
    // because folding replaces bytes one for one.
    return at < 0 ? nullptr : text + at;
}

void SEARCH_TEXT_OP::_replaceAllString(const SEARCH_STRING &search, const char *text, char **out)
{
    CALL_GUARD guard;
    if (search.findStr == nullptr)
        return;
    const char *replacement = search.replaceStr != nullptr ? search.replaceStr : "";
    std::string built;
    if (search.exactMatch) {
        if (string2InString1(text, search.findStr, search.matchCase, TRUE) == nullptr)
            return;
        built = replacement;
    } else {
        COMPARED_TEXT t = comparedForm(text, search.matchCase);
        COMPARED_TEXT f = comparedForm(search.findStr, search.matchCase);
        size_t from = 0;
        int32_t at = findWholeCharacters(t, f, from);
        if (at < 0)
            return;
        while (at >= 0) {
            // The kept pieces come from the original text, not from the folded form, so their case
            // survives. For "abcabc" with find "bc" and replacement "X", the matches at 1 and 4
            // build "aX" and then "aXaX", and `from` ends at 6.
            built.append(text + from, size_t(at) - from);
            built.append(replacement);
            from = size_t(at) + f.bytes.size();
            at = findWholeCharacters(t, f, from);
        }
        built.append(text + from);
    }
    char *result = new (std::nothrow) char[built.size() + 1];
    if (result == nullptr) {
        reportOutOfMemory("SEARCH_TEXT_OP::_replaceAllString(...)");
        return;
    }
    std::memcpy(result, built.c_str(), built.size() + 1);
    *out = result;
}

std::vector<std::string> chooseSnapshotNames(const std::vector<std::string> &names, const char *first,
                                             const char *last)
{
    std::vector<std::string> chosen;
    if (names.empty())
        return chosen;
    size_t begin = 0;
    size_t end = names.size() - 1;   // inclusive
    if (first == nullptr && last == nullptr) {
        // With a single entry, size() - 2 would wrap around to a huge index.
        if (names.size() < 2)
            return chosen;
        end = names.size() - 2;
    } else {
        if (first != nullptr) {
            // The size serves as the mark for "not found", since no entry has that index.
            begin = names.size();
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == first) {
                    begin = i;
                    break;
                }
            }
            if (begin == names.size())
                return chosen;
        }
        if (last != nullptr) {
            // Looking from `begin` on keeps end >= begin. From A, B, C, D, first B and last C give
            // B and C; first C and last A leave `end` at D and give C and D.
            for (size_t i = begin; i < names.size(); ++i) {
                if (names[i] == last) {
                    end = i;
                    break;
                }
            }
        }
    }
    for (size_t i = begin; i <= end; ++i)
        chosen.push_back(names[i]);
    return chosen;
}

std::vector<size_t> textWalkLayers(size_t layer_count, Boolean overlay)
{
    std::vector<size_t> walked;
    if (layer_count == 0)
        return walked;
    if (overlay) {
        walked.push_back(layer_count - 1);
        return walked;
    }
    for (size_t i = 0; i < layer_count; ++i)
        walked.push_back(i);
    return walked;
}

std::vector<TEXT_INFO_PAIRING> pairTextInfos(const std::vector<TEXT_LAYER_VIEW> &layers, int32_t count,
                                             const int32_t *layer_ids, const int32_t *first_positions,
                                             uint32_t *running_index, uint32_t record_count)
{
    std::vector<TEXT_INFO_PAIRING> pairs;
    for (size_t l = 0; l < layers.size(); ++l) {
        int64_t start = 0;
        for (int32_t k = 0; k < count; ++k) {
            if (layer_ids[k] == layers[l].layerId) {
                start = first_positions[k];
                break;
            }
        }
        const std::vector<bool> &lenses = layers[l].lensHasText;
        // A start outside the layer skips it without using up a record, so the next layer carries
        // on at the same running index.
        if (start < 0 || start >= int64_t(lenses.size()))
            continue;
        // For lenses text, none, text with start 1 and running index 4, the lens at position 2 is
        // paired with record 4 and the index becomes 5.
        for (size_t p = size_t(start); p < lenses.size() && *running_index < record_count; ++p) {
            if (!lenses[p])
                continue;
            pairs.push_back({l, p, *running_index});
            ++*running_index;
        }
    }
    return pairs;
}
