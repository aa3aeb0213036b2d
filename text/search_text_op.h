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
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"

class GROUP;
class LENS;
class ANIMATION_FILE;
class OP_LIST_FILE;
class PERS_OBJECT_FILE;
class PICTURE;
class SEARCH_STRING;
class SELECTION;
class TEXTINFO_LIST;
struct TEXT_INFO;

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

    // ---- Finding in the session's current picture.  Each sets the last
    // found lens.
    // The next text lens after the last found one (from the first without
    // one, or with restartSearch) whose text matches; it becomes the
    // picture's only selected graphic.
    Boolean findNext(SEARCH_STRING &search, LENS **found, Boolean forward);
    Boolean findFirstText(const char **text, LENS **lens);
    Boolean findSelectedText(const char **text, LENS **lens);
    // The lens's 0-based position among the picture's text lenses (-1
    // when it is not one) and their number.
    void viewTextPosition(LENS *lens, int32_t *index, int32_t *count);
    LENS *viewLastFound() const { return lastFound; }
    void forgetLastFound() { lastFound = nullptr; }

    // ---- Substring replacement through the modify-text operation.
    Boolean replace(SEARCH_STRING &search, Boolean beep);
    void replaceInSelection(SEARCH_STRING &search);
    Boolean replaceInList(SEARCH_STRING &search, SELECTION *selection, GROUP *group);

    // ---- Whole-text replacement, rebuilding text shapes in place.
    // In the current op layers of the picture (the session's current one
    // when null).
    void replaceWholeTexts(const SEARCH_STRING &search, Boolean redraw, PICTURE *picture = nullptr);
    void replaceText(SEARCH_STRING &search);
    // In every key frame; the picture returns to the version it was at.
    void replaceInKeyFrames(SEARCH_STRING &search);

    // ---- Text lists of files.
    static Boolean findAllStrings(const char *path, TEXTINFO_LIST **list);
    static Boolean findAllStringsFromSnapshot(PERS_OBJECT_FILE *file, TEXTINFO_LIST **list);
    static Boolean _findAllStringsInSnapshots(PERS_OBJECT_FILE *file, const char *first, const char *last,
                                              TEXTINFO_LIST **list);
    // The same over the key frames of the animation file at the path.
    static Boolean findAllStringsFromAnimationFile(const char *path, const char *first, const char *last,
                                                   TEXTINFO_LIST **list);
    // Applies the marked records to the text lenses of the current
    // picture (or the one given), in walk order from the running index.
    static void applyTextInfos(int32_t count, const int32_t *layer_ids, const int32_t *first_positions,
                               uint32_t *running_index, TEXTINFO_LIST *list, PICTURE *picture = nullptr);
    // Gives one lens a record's face, size, settings and text.
    static void applyTextInfo(PICTURE *picture, LENS *lens, const TEXT_INFO &record);

    Boolean fitToFrame = FALSE;
    Boolean allKeyFrames = FALSE;

    // The warning sound when nothing was replaced: the application installs
    // what plays it; every one is counted.
    static void (*warningSound)();
    static int32_t warningBeeps;

private:
    SEARCH_TEXT_OP() = default;
    // The substring replacement of one lens (size as a percentage when
    // `percent_size`); false when its text did not match.
    Boolean replaceInLens(SEARCH_STRING &search, LENS *lens, Boolean percent_size);

    LENS *lastFound = nullptr;
};

// The snapshot names a walk over a file's key frames visits, from the
// names of its snapshot list in order (the last is the open version).
// Neither name: every entry but the last.  Otherwise from the entry named
// first (default the first entry) up to and including the entry named last
// (default the last entry); no entry named first gives none, and a last
// name that is not met after the first stops at the end of the list.
// Each name keeps its whole length (its own copy, never a fixed buffer).
std::vector<std::string> chooseSnapshotNames(const std::vector<std::string> &names, const char *first,
                                             const char *last);

// The op-list file at the path, acquired for reading; null (with the
// error pending) when it cannot be.
std::unique_ptr<OP_LIST_FILE> acquireOpListFile(const char *path, const char *where);
// The animation file at the path, acquired for reading; null (with the
// error pending) when it cannot be.
std::unique_ptr<ANIMATION_FILE> acquireAnimationFile(const char *path, const char *where);
// The names of a file's snapshot list, in order, each its own copy.
std::vector<std::string> viewSnapshotNames(PERS_OBJECT_FILE *file);
// Takes the objects of the version a file shows out of memory, first
// writing what changed in them when the file is open for editing: their
// deletions have left the store already.
void writeAndUnloadVersion(PERS_OBJECT_FILE *file);
// The name of the stored version the picture shows; empty at its working
// version.
std::string viewShownVersionName(PICTURE *picture);
// After a rewrite of lenses in place: the picture refreshes its current
// op layer and its selection.
void refreshRewrittenPicture(PICTURE *picture);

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
