// SEARCH_TEXT_OP: finds texts and builds their replacements.
//
// Texts are bytes of code page 932.  A match starts and ends on whole
// characters: a find string never matches inside a two-byte character, and
// a replacement never splits one.  Without `matchCase` only single-byte
// letters are compared upper-cased; the trail byte of a two-byte character
// is never folded, since it may lie in the letters' range.
//
// The walk over a file's text lenses runs in one order for collecting and
// for applying text lists: the op layers of the current op-layer list by
// position (only the last one for an overlay), each op layer's lenses in
// list order.  TEXT_LENS_WALK is that walk reduced to what the text lists
// need, so that the record-to-lens pairing is one routine for every kind
// of file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

class SEARCH_STRING;
class TEXTINFO_LIST;

constexpr size_t SNAPSHOT_NAME_BYTES = 32;

class SEARCH_TEXT_OP {
public:
    // The one instance, made on first use (null when that failed).
    static SEARCH_TEXT_OP *instance();
    virtual ~SEARCH_TEXT_OP();

    // Where `find` matches in `text` (a pointer into `text`), or null.
    // With exactMatch only the whole text matches.  An empty find string
    // matches only an empty text exactly.
    static const char *string2InString1(const char *text, const char *find, Boolean match_case,
                                        Boolean exact_match);
    // Every match of the search's find string, left to right and never
    // overlapping, replaced by its replacement string: a new heap string
    // (delete[]) in *out.  *out stays untouched when nothing matches.
    static void _replaceAllString(const SEARCH_STRING &search, const char *text, char **out);

    Boolean fitToFrame = FALSE;
    Boolean allKeyFrames = FALSE;

private:
    SEARCH_TEXT_OP() = default;
};

// The snapshot names a walk over a file's key frames visits, from the
// names of its snapshot list in order (the last is the open version).
// Neither name: every entry but the last.  Otherwise from the entry named
// first (default the first entry) up to and including the entry named last
// (default the last entry); no entry named first gives none, and a last
// name that is not met after the first stops at the end of the list.
// Names longer than 31 characters are cut, as their buffers are 32 bytes.
std::vector<std::string> chooseSnapshotNames(const std::vector<std::string> &names, const char *first,
                                             const char *last);

// One op layer of a walk: its persistent id and, for each lens in list
// order, whether the lens holds a text.
struct TEXT_LAYER_VIEW {
    int32_t layerId = 0;
    std::vector<bool> lensHasText;
};

// The op layers a text walk visits: the last only for an overlay.
std::vector<size_t> textWalkLayers(size_t layer_count, Boolean overlay);

// One pairing of a record with a text lens.
struct TEXT_INFO_PAIRING {
    size_t layer;      // index into the walked layers
    size_t lens;       // position in that layer's lens list
    uint32_t record;   // position in the text list
};

// Which record goes to which text lens when a text list is applied: each
// layer starts at 0 or, when its id is among the `count` ids, at the first
// position given for the first such id; every text lens from there takes
// the record at the running index, which moves on by one per text lens
// until it reaches `record_count`.  The running index is kept across calls.
std::vector<TEXT_INFO_PAIRING> pairTextInfos(const std::vector<TEXT_LAYER_VIEW> &layers, int32_t count,
                                             const int32_t *layer_ids, const int32_t *first_positions,
                                             uint32_t *running_index, uint32_t record_count);
