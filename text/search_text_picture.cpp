// SEARCH_TEXT_OP over pictures and files: the walk over text lenses,
// finding, the substring and whole-text replacements, key frames, and the
// text lists of files.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/ty_path.h"
#include "kernels/float_guard.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/graphic_select_host.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "picture/render_layers/region_layer.h"
#include "shapesets/poly_gc.h"
#include "text/search_string.h"
#include "text/search_text_op.h"
#include "text/text_op.h"
#include "text/textinfo_list.h"

namespace {

const char W_FIND_ALL[] = "SEARCH_TEXT_OP::findAllStrings()";
const char W_FIND_SNAPSHOT[] = "SEARCH_TEXT_OP::findAllStringsFromSnapshot()";
const char W_TEXT_WALK[] = "SEARCH_TEXT_OP walk";
const char OPEN_VERSION[] = "Open Version";

// Answers null without a session or a current picture, so callers test the result before using it.
PICTURE *searchSessionPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewCurrentPicture(&picture);
    return picture;
}

void warningBeep()
{
    ++SEARCH_TEXT_OP::warningBeeps;
    if (SEARCH_TEXT_OP::warningSound != nullptr)
        SEARCH_TEXT_OP::warningSound();
}

// The op layers a text walk visits, in order: the last only for an overlay.
std::vector<OP_LAYER *> walkedLayers(PERS_OBJECT_FILE *file)
{
    std::vector<OP_LAYER *> layers;
    OP_LAYER_LIST *list = nullptr;
    viewCurrOpLayerList(file, &list);
    // An error and a missing list both give an empty walk, so a caller that must tell them apart
    // asks errorPending() afterwards.
    if (errorPending() || list == nullptr)
        return layers;
    std::vector<OP_LAYER *> all = listedMembers<OP_LAYER>(list, W_TEXT_WALK);
    // The positions come from the same routine for pictures and files, which is what keeps the
    // order of collecting and applying text lists alike.
    for (size_t i : textWalkLayers(all.size(), file->isOverlay()))
        layers.push_back(all[i]);
    return layers;
}

std::vector<LENS *> lensesOf(OP_LAYER *layer)
{
    LENS_LIST *lenses = nullptr;
    layer->viewLensList(&lenses);
    if (errorPending() || lenses == nullptr)
        return {};
    return listedMembers<LENS>(lenses, W_TEXT_WALK);
}

// A null answer is how the walks and replacements here recognise a lens that holds no text. A null
// lens is accepted and gives null as well.
POLY_GC *textShapeOf(LENS *lens) { return lens != nullptr ? regionTextShape(lens->viewRegion()) : nullptr; }

// Every text lens of the file in walk order (backward from the last when
// not `forward`); the visit answers false to stop.
template <typename VISIT>
void forEachTextLens(PERS_OBJECT_FILE *file, Boolean forward, VISIT visit)
{
    std::vector<OP_LAYER *> layers = walkedLayers(file);
    // Layers and the lenses inside them are both reversed, so backward is the exact mirror of
    // forward: layers (a, b) and (c) are visited as c, b, a.
    if (!forward)
        std::reverse(layers.begin(), layers.end());
    for (OP_LAYER *layer : layers) {
        std::vector<LENS *> lenses = lensesOf(layer);
        if (errorPending())
            return;
        if (!forward)
            std::reverse(lenses.begin(), lenses.end());
        for (LENS *lens : lenses) {
            POLY_GC *shape = textShapeOf(lens);
            // The null test comes first, so the visit is called for text lenses alone and may use
            // the shape without testing it.
            if (shape != nullptr && !visit(layer, lens, shape))
                return;
            // A visit may raise an error and still answer true; this stops the walk before the
            // next lens is touched.
            if (errorPending())
                return;
        }
    }
}

BBOX truncBox(const FLOAT_BBOX &f)
{
    // An empty box becomes the same value that rebuildTextInPlace answers for "nothing changed",
    // whatever coordinates the float box held.
    if (f.isEmpty())
        return BBOX(0, 0, -1, -1);
    return BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
}

// The text settings a text shape holds.
struct LENS_TEXT_SETTINGS {
    TY_FONT font;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean vertical = FALSE;
};

// The shape must be a non-null result of textShapeOf. The text itself is not handed on, because
// the callers that rebuild the shape bring their own.
LENS_TEXT_SETTINGS textSettingsOf(POLY_GC *shape)
{
    LENS_TEXT_SETTINGS settings;
    const char *text = nullptr;
    const TY_FONT *font = nullptr;
    shape->viewTextParams(&text, &font, &settings.angle, &settings.alignment, &settings.letter, &settings.line,
                          &settings.vertical);
    // The font is copied by value, so a caller can alter single fields and pass the result back to
    // the same shape without writing through the shape's pointer.
    settings.font = *font;
    return settings;
}

// Rebuilds a lens's text shape in place and marks what it covers as
// changed; answers the union of the boxes before and after, empty when
// nothing changed.
BBOX rebuildTextInPlace(PICTURE *picture, LENS *lens, POLY_GC *shape, const TY_FONT &font, int32_t angle,
                        int32_t alignment, int32_t letter_spacing, int32_t line_spacing, Boolean vertical,
                        const char *text, Boolean fit)
{
    FLOAT_BBOX before, after;
    // The last two arguments are kept opposite: with `fit` they are TRUE and FALSE, without it
    // FALSE and TRUE.
    Boolean changed = shape->changeTYTextParams(&font, angle, alignment, letter_spacing, line_spacing, vertical, text,
                                                &before, &after, fit, fit ? FALSE : TRUE);
    // An error and an unchanged shape both answer the empty box, so the caller has to ask
    // errorPending() to tell them apart.
    if (errorPending() || !changed)
        return BBOX(0, 0, -1, -1);
    // The old place has to be repainted as well as the new one. If a text shrinks from a width of
    // 100 to 60 at the same left edge, the union still covers the 40 that became free.
    BBOX damage = unionOf(truncBox(before), truncBox(after));
    REGION *region = lens->viewRegion();
    // The region's centre and affected box depend on the shape, so they are renewed after the
    // change and before viewAffectedBBox uses the region.
    region->updateCenter();
    region->updateAffectedBBox();
    BBOX affected;
    region->viewAffectedBBox(damage, affected);
    // The union makes sure that the area reported to the region layer and the lens contains at
    // least the damage itself.
    affected = unionOf(damage, affected);
    lens->invalidateCacheFor(region);
    if (!errorPending() && picture != nullptr && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->noteAreaChanged(affected, TRUE);
    if (!errorPending())
        lens->expandDamageBBox(affected);
    // The caller gets the damage of the shape, not the wider affected area, which has already been
    // passed to the region layer and the lens.
    return damage;
}



// Makes the lens the picture's selection: through the selecting tool when
// one is installed, else straight into the picture's selection.
void selectFoundLens(PICTURE *picture, LENS *lens)
{
    if (GRAPHIC_SELECT_HOST::current() != nullptr) {
        picture->selectGraphic(lens, TRUE);
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending() || selection == nullptr)
        return;
    // A lens that belongs to a group brings its whole group into the selection instead of being
    // selected alone.
    if (GROUP *group = lens->viewGroup())
        selection->addGroup(group, TRUE);
    else
        selection->addLens(lens, TRUE);
}

// The session's picture and its selection (null when there is none).
PICTURE *sessionSelection(SELECTION **selection)
{
    *selection = nullptr;
    // The picture can come back non-null while the selection is still null or an error is pending,
    // so callers check these separately.
    PICTURE *picture = searchSessionPicture();
    if (picture != nullptr)
        picture->viewSelection(selection);
    return picture;
}

// Collects one text lens into the list (made when null).
void collectTextLens(LENS *lens, TEXTINFO_LIST **list, const char *where)
{
    // This operation object is used for reading alone: view() fills in the settings, and nothing
    // is performed on the lens. The font is dereferenced further down without a null test, which
    // relies on view() having succeeded.
    MODIFY_TEXT_OP view_op;
    const TY_FONT *font = nullptr;
    const char *text = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean anti_alias = FALSE, vertical = FALSE;
    view_op.view(lens, &font, &text, &angle, &alignment, &letter, &anti_alias, &line, &vertical);
    if (errorPending())
        return;
    // The list is made with the first text lens. A file without texts therefore leaves *list null,
    // and the finding methods test for that before asking for the count.
    if (*list == nullptr) {
        *list = new (std::nothrow) TEXTINFO_LIST;
        if (*list == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    }
    (*list)->addATextInfo(uint32_t(lens->viewObjectId()), font->faceName, font->styleIndex, font->size, angle,
                          alignment, letter, line, 1, anti_alias ? 1u : 0u, vertical ? 1u : 0u, 0,
                          text != nullptr ? text : "");
}

void dropTextList(TEXTINFO_LIST **list)
{
    // The callers come here with an error pending, so the deletion runs on a nested level of its
    // own. Resetting the pointer afterwards keeps the caller from holding a deleted list.
    NESTED_LEVEL cleanup;
    delete *list;
    *list = nullptr;
}

} // namespace

std::vector<std::string> viewSnapshotNames(PERS_OBJECT_FILE *file)
{
    std::vector<std::string> names;
    PERS_LINKED_LIST *list = nullptr;
    file->viewSnapshotList(&list);
    if (errorPending() || list == nullptr)
        return names;
    for (SNAPSHOT_REC *record : listedMembers<SNAPSHOT_REC>(list, W_TEXT_WALK)) {
        // The buffer is cleared for every record, so nothing of a longer name before it can remain
        // behind a shorter one.
        char name[SNAPSHOT_NAME_SIZE] = {};
        record->viewName(name);
        names.emplace_back(name);
    }
    return names;
}

void writeAndUnloadVersion(PERS_OBJECT_FILE *file)
{
    CALL_GUARD guard;
    // Flushing applies to a file open for editing. The unloading below waits for it to succeed,
    // because objects dropped after a failed write would take their unsaved changes with them.
    if (file->isEditAcquired())
        file->flush();
    if (!errorPending())
        file->unloadObjects();
}

std::string viewShownVersionName(PICTURE *picture)
{
    // The empty answer is what switchPictureTo takes as the open version, so the two functions can
    // be used as a pair to remember and restore. An error gives an empty string too, so it must be
    // checked before the answer is relied on.
    if (picture->isOpenVersion())
        return std::string();
    SNAPSHOT_REC *record = nullptr;
    picture->viewCurrentSnapshot(&record);
    if (errorPending() || record == nullptr)
        return std::string();
    char name[SNAPSHOT_NAME_SIZE] = {};
    record->viewName(name);
    // A record that carries the open version's own name counts as the working version, not as a
    // stored one.
    return std::strcmp(name, OPEN_VERSION) != 0 ? std::string(name) : std::string();
}

void refreshRewrittenPicture(PICTURE *picture)
{
    CALL_GUARD guard;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    if (!errorPending())
        picture->refreshAll(current, TRUE);
    if (!errorPending())
        picture->refreshSelection();
}

namespace {

// A file of either kind over the path, acquired for reading.
template <class FILE_KIND>
std::unique_ptr<FILE_KIND> acquireForReading(const char *path, const char *where)
{
    CALL_GUARD guard;
    TY_PATH file_path(path);
    std::unique_ptr<FILE_KIND> file(new (std::nothrow) FILE_KIND(&file_path));
    if (!file) {
        reportOutOfMemory(where);
        return file;
    }
    // The constructor may already have raised an error, in which case acquiring is not attempted.
    if (!errorPending())
        file->acquire(TRUE);
    // Any failure drops the object, so callers test just the pointer. After success they call
    // release(TRUE) themselves before the pointer goes out of scope, as findAllStrings does.
    if (errorPending())
        file.reset();
    return file;
}

} // namespace

std::unique_ptr<OP_LIST_FILE> acquireOpListFile(const char *path, const char *where)
{
    return acquireForReading<OP_LIST_FILE>(path, where);
}

std::unique_ptr<ANIMATION_FILE> acquireAnimationFile(const char *path, const char *where)
{
    return acquireForReading<ANIMATION_FILE>(path, where);
}

void (*SEARCH_TEXT_OP::warningSound)() = nullptr;
int32_t SEARCH_TEXT_OP::warningBeeps = 0;

// ---------------------------------------------------------------------------
// Finding

Boolean SEARCH_TEXT_OP::findNext(SEARCH_STRING &search, LENS **found, Boolean forward)
{
    CALL_GUARD guard;
    *found = nullptr;
    // Restarting takes effect before the find string is tested, so a request with nothing to find
    // still forgets the last lens.
    if (search.restartSearch)
        lastFound = nullptr;
    if (search.findStr == nullptr || search.findStr[0] == '\0')
        return FALSE;
    PICTURE *picture = searchSessionPicture();
    if (picture == nullptr)
        return FALSE;
    // While `after` is set, lenses are passed over; the last found lens clears it and is passed
    // over too. With lenses T1 to T4 and T2 found last, a forward search tests T3 and T4, a
    // backward one T1. The search does not wrap round. The pointer is compared, not dereferenced.
    LENS *after = lastFound;
    LENS *match = nullptr;
    forEachTextLens(picture, forward, [&](OP_LAYER *, LENS *lens, POLY_GC *shape) {
        if (after != nullptr) {
            if (lens == after)
                after = nullptr;
            return true;
        }
        const char *text = shape->viewTextString();
        if (text == nullptr || string2InString1(text, search.findStr, search.matchCase, search.exactMatch) == nullptr)
            return true;
        match = lens;
        return false;
    });
    if (errorPending() || match == nullptr)
        return FALSE;
    // The old selection must go first, or the match would be added to it. If clearing fails,
    // lastFound stays where it was, and the next search starts from the same place.
    picture->clearSelection(FALSE);
    if (errorPending())
        return FALSE;
    lastFound = match;
    *found = match;
    selectFoundLens(picture, match);
    // An error while selecting answers FALSE although lastFound and *found already name the match.
    return errorPending() ? FALSE : TRUE;
}

Boolean SEARCH_TEXT_OP::findFirstText(const char **text, LENS **lens)
{
    CALL_GUARD guard;
    *text = nullptr;
    *lens = nullptr;
    PICTURE *picture = searchSessionPicture();
    if (picture == nullptr)
        return FALSE;
    forEachTextLens(picture, TRUE, [&](OP_LAYER *, LENS *candidate, POLY_GC *shape) {
        *lens = candidate;
        *text = shape->viewTextString();
        // The walk hands over text lenses only, so stopping at the first visit gives the first
        // text of the picture.
        return false;
    });
    if (errorPending() || *lens == nullptr)
        return FALSE;
    // A following findNext continues behind this lens.
    lastFound = *lens;
    return TRUE;
}

Boolean SEARCH_TEXT_OP::findSelectedText(const char **text, LENS **lens)
{
    CALL_GUARD guard;
    *text = nullptr;
    *lens = nullptr;
    SELECTION *selection = nullptr;
    sessionSelection(&selection);
    if (errorPending() || selection == nullptr)
        return FALSE;
    int32_t mode = selection->viewMode();
    // Stops at the first lens with a text shape and sets both outputs together, so *lens stays
    // null when none of the lenses holds a text.
    auto firstTextIn = [&](std::vector<LENS *> lenses) {
        for (LENS *candidate : lenses) {
            if (POLY_GC *shape = textShapeOf(candidate)) {
                *lens = candidate;
                *text = shape->viewTextString();
                return true;
            }
        }
        return false;
    };
    auto groupLenses = [](GROUP *group) {
        std::vector<LENS *> lenses;
        // A group without a member list counts as having no lenses.
        if (GRAPHIC_LIST *members = group->viewMemberList())
            lenses = listedMembers<LENS>(members, W_TEXT_WALK);
        return lenses;
    };
    std::vector<GROUP *> groups = listedMembers<GROUP>(&selection->viewGroupList(), W_TEXT_WALK);
    bool got = false;
    // Directly selected lenses come before grouped ones. In a mixed selection the groups are
    // searched in order until one yields a text; in a pure group selection just the front group is
    // looked at.
    if (mode == SELECTION_LENS || mode == SELECTION_SEVERAL)
        got = firstTextIn(listedMembers<LENS>(&selection->viewLensList(), W_TEXT_WALK));
    if (!got && mode == SELECTION_SEVERAL) {
        for (GROUP *group : groups) {
            if ((got = firstTextIn(groupLenses(group))))
                break;
        }
    }
    if (!got && mode == SELECTION_GROUP && !groups.empty())
        got = firstTextIn(groupLenses(groups.front()));
    if (errorPending() || !got)
        return FALSE;
    lastFound = *lens;
    return TRUE;
}

void SEARCH_TEXT_OP::viewTextPosition(LENS *lens, int32_t *index, int32_t *count)
{
    CALL_GUARD guard;
    *index = -1;
    *count = 0;
    PICTURE *picture = searchSessionPicture();
    if (picture == nullptr)
        return;
    forEachTextLens(picture, TRUE, [&](OP_LAYER *, LENS *candidate, POLY_GC *) {
        // Before it is increased, the running count equals the 0-based position of the candidate:
        // the third of five text lenses gives index 2 and count 5. The walk goes on after the
        // match because the total is wanted too.
        if (candidate == lens)
            *index = *count;
        ++*count;
        return true;
    });
}

// ---------------------------------------------------------------------------
// Substring replacement

Boolean SEARCH_TEXT_OP::replaceInLens(SEARCH_STRING &search, LENS *lens, Boolean percent_size)
{
    CALL_GUARD guard;
    static MODIFY_TEXT_OP modify;
    const TY_FONT *viewed = nullptr;
    const char *text = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean anti_alias = FALSE, vertical = FALSE;
    modify.view(lens, &viewed, &text, &angle, &alignment, &letter, &anti_alias, &line, &vertical);
    if (errorPending() || text == nullptr)
        return FALSE;
    char *replaced = nullptr;
    _replaceAllString(search, text, &replaced);
    // _replaceAllString leaves the pointer null when nothing matched, so null without an error
    // means that this lens stays as it is.
    if (errorPending() || replaced == nullptr)
        return FALSE;
    // The string was made with new char[], so the array form of unique_ptr is needed to free it on
    // every way out.
    std::unique_ptr<char[]> owned(replaced);
    // The viewed font is constant and belongs to the view, so the changes are made on a copy.
    TY_FONT font = *viewed;
    if (search.applyFormat) {
        angle = search.angle;
        alignment = search.alignment;
        letter = search.letterSpacing;
        // The old size has to be saved before copyFrom overwrites it. In the percentage case
        // search.font.size is a factor: 12 at 130 gives 15.6, and the added 0.5 makes the cast
        // round to 16.
        int32_t old_size = font.size;
        font.copyFrom(search.font);
        if (percent_size)
            font.setSize(int32_t(double(old_size) * double(search.font.size) * 0.01 + 0.5));
    }
    modify.setParams(replaced, int32_t(std::strlen(replaced)), angle, alignment, letter, anti_alias, &font, line);
    if (errorPending())
        return FALSE;
    // Either the request or the flag on this object can ask for fitting; replace() clears the
    // object's flag at its end.
    modify.setFit(search.fitToFrame || fitToFrame ? 1 : 0);
    modify.performOn(lens, FALSE);
    return errorPending() ? FALSE : TRUE;
}

Boolean SEARCH_TEXT_OP::replaceInList(SEARCH_STRING &search, SELECTION *selection, GROUP *group)
{
    CALL_GUARD guard;
    std::vector<LENS *> lenses;
    // A group, when given, takes precedence and the selection is not looked at. This is how
    // replace() handles a mixed selection: one call without a group for the loose lenses, then one
    // call for each group.
    if (group != nullptr) {
        if (GRAPHIC_LIST *members = group->viewMemberList())
            lenses = listedMembers<LENS>(members, W_TEXT_WALK);
    } else if (selection != nullptr) {
        int32_t mode = selection->viewMode();
        if (mode == SELECTION_LENS || mode == SELECTION_SEVERAL) {
            lenses = listedMembers<LENS>(&selection->viewLensList(), W_TEXT_WALK);
        } else if (mode == SELECTION_GROUP) {
            // In group mode the members of the first selected group are taken.
            std::vector<GROUP *> groups = listedMembers<GROUP>(&selection->viewGroupList(), W_TEXT_WALK);
            if (!groups.empty() && groups.front()->viewMemberList() != nullptr)
                lenses = listedMembers<LENS>(groups.front()->viewMemberList(), W_TEXT_WALK);
        }
    }
    Boolean any = FALSE;
    for (LENS *lens : lenses) {
        if (textShapeOf(lens) == nullptr)
            continue;
        if (replaceInLens(search, lens, TRUE))
            any = TRUE;
        // The lenses done before the error stay replaced, and the answer still tells whether there
        // were any.
        if (errorPending())
            return any;
    }
    return any;
}

void SEARCH_TEXT_OP::replaceInSelection(SEARCH_STRING &search)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    sessionSelection(&selection);
    if (errorPending())
        return;
    // A missing selection is treated like an empty one, so it leads to the warning instead of a
    // null access.
    int32_t mode = selection != nullptr ? selection->viewMode() : int32_t(SELECTION_NONE);
    if (mode != SELECTION_LENS && mode != SELECTION_GROUP) {
        warningBeep();
        return;
    }
    // The answer is not used: the beep above reports an unsuitable selection, not a text that
    // failed to match.
    replaceInList(search, selection, nullptr);
}

Boolean SEARCH_TEXT_OP::replace(SEARCH_STRING &search, Boolean beep)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    PICTURE *picture = sessionSelection(&selection);
    if (errorPending() || picture == nullptr)
        return FALSE;
    // The mode is read once before anything is replaced. This matters in the loop below, where
    // findNext changes the selection while the branch taken must stay the same.
    int32_t mode = selection != nullptr ? selection->viewMode() : int32_t(SELECTION_NONE);
    Boolean any = FALSE;
    bool beep_when_none = false;
    if (mode == SELECTION_NONE && search.replaceThroughPicture) {
        beep_when_none = true;
        LENS *found = nullptr;
        // Each round starts behind the lens just handled, so the loop ends after the last text
        // lens, and a replacement that itself contains the find string is not replaced again.
        while (!errorPending() && findNext(search, &found, TRUE)) {
            // If the flag stayed set, every findNext would begin at the first lens again and the
            // loop might not end.
            search.restartSearch = FALSE;
            // Sizes are taken as they stand here, whereas the list replacements read
            // search.font.size as a percentage.
            if (replaceInLens(search, found, FALSE))
                any = TRUE;
        }
    } else if (mode == SELECTION_NONE && search.replaceInSelectionOnly) {
        // replaceInSelection gives its own warning, so beep_when_none stays false to avoid a
        // second one.
        replaceInSelection(search);
    } else if (mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_RTOPS) {
        any = replaceInList(search, selection, nullptr);
        beep_when_none = beep != FALSE;
    } else if (mode == SELECTION_SEVERAL) {
        // The lenses selected on their own are handled first, then the groups one by one; a
        // success in either part makes the answer TRUE.
        any = replaceInList(search, selection, nullptr);
        for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList(), W_TEXT_WALK)) {
            if (errorPending())
                break;
            if (replaceInList(search, selection, group))
                any = TRUE;
        }
        beep_when_none = beep != FALSE;
    }
    if (!any && beep_when_none && !errorPending())
        warningBeep();
    // The flag serves a single replacement pass and has to be set again before the next one.
    fitToFrame = FALSE;
    return any;
}

// ---------------------------------------------------------------------------
// Whole-text replacement

void SEARCH_TEXT_OP::replaceWholeTexts(const SEARCH_STRING &search, Boolean redraw, PICTURE *picture)
{
    CALL_GUARD guard;
    if (picture == nullptr)
        picture = searchSessionPicture();
    // The find string is compared without a null test further down, so a null one has to end the
    // call here.
    if (picture == nullptr || search.findStr == nullptr)
        return;
    const char *replacement = search.replaceStr != nullptr ? search.replaceStr : "";
    for (OP_LAYER *layer : walkedLayers(picture)) {
        LENS *first_changed = nullptr;
        BBOX damage(0, 0, -1, -1);
        for (LENS *lens : lensesOf(layer)) {
            POLY_GC *shape = textShapeOf(lens);
            const char *text = shape != nullptr ? shape->viewTextString() : nullptr;
            // A match anywhere is enough to exchange the entire text: find "cat" in "a cat sat"
            // with replacement "dog" leaves "dog". With exactMatch the text has to equal the find
            // string first.
            if (text == nullptr ||
                string2InString1(text, search.findStr, search.matchCase, search.exactMatch) == nullptr)
                continue;
            // The shape's present settings are the starting point, so what the request does not
            // override is handed back unchanged. The angle and the vertical setting are kept even
            // when a format is applied.
            LENS_TEXT_SETTINGS now = textSettingsOf(shape);
            if (search.applyFormat) {
                now.font.copyFrom(search.font);
                now.alignment = search.alignment;
                // Spacings have a switch of their own, so a format can change font and alignment
                // without touching them.
                if (search.spacingEnabled) {
                    now.letter = search.letterSpacing;
                    now.line = search.lineSpacing;
                }
            }
            BBOX changed = rebuildTextInPlace(picture, lens, shape, now.font, now.angle, now.alignment, now.letter,
                                              now.line, now.vertical, replacement, search.fitToFrame);
            if (errorPending())
                return;
            // The first changed lens and the union of all damage are gathered over the layer, so
            // the picture is replayed once per layer and not once per lens. Both start afresh with
            // the next layer.
            if (redraw && !changed.isEmpty()) {
                if (first_changed == nullptr)
                    first_changed = lens;
                damage = unionOf(damage, changed);
            }
        }
        if (errorPending())
            return;
        if (redraw && first_changed != nullptr) {
            BBOX roi, clip;
            // Replaying starts at the earliest changed lens in list order, so later changed lenses
            // of the layer are covered by the same replay.
            picture->replayFromEdit(first_changed, nullptr, damage, &roi, &clip, FALSE);
            if (errorPending())
                return;
        }
    }
    if (redraw)
        refreshRewrittenPicture(picture);
}

namespace {

// Switches to a named version, or to the open version for an empty name.
void switchPictureTo(PICTURE *picture, const std::string &name)
{
    // The empty name is the one viewShownVersionName gives for the working version.
    if (name.empty())
        picture->returnToOpenVersion(FALSE);
    else
        picture->shiftToVersion(name.c_str(), FALSE);
}

void endVersionReplacement(PICTURE *picture)
{
    // Runs after errors as well, hence the nested level. It undoes both halves of the set-up, the
    // pending request and the hook, so that later version switches find neither. All version hooks
    // are removed, not just the one added here.
    NESTED_LEVEL cleanup;
    picture->setPendingTextReplaceList(nullptr);
    PICTURE::removeAllVersionHooks();
}

} // namespace

void SEARCH_TEXT_OP::replaceText(SEARCH_STRING &search)
{
    CALL_GUARD guard;
    PICTURE *picture = searchSessionPicture();
    if (picture == nullptr)
        return;
    if (!allKeyFrames) {
        replaceWholeTexts(search, TRUE, picture);
    } else {
        // The name decides how the replacement is carried out: a stored version is entered again
        // by name with the hook in place, while the working version is rewritten directly without
        // redrawing.
        std::string shown = viewShownVersionName(picture);
        // Clearing first makes sure that the replacement hook is registered exactly once, even if
        // an earlier one is still there.
        PICTURE::removeAllVersionHooks();
        PICTURE::addVersionHook(applyPendingTextReplacement);
        picture->setPendingTextReplaceList(&search);
        if (!errorPending() && !shown.empty())
            picture->shiftToVersion(shown.c_str(), FALSE);
        else if (!errorPending())
            replaceWholeTexts(search, FALSE, picture);
        // Reached with or without an error, so the pointer to the caller's request does not stay
        // pending beyond this call.
        endVersionReplacement(picture);
    }
    if (errorPending())
        return;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture, &current);
    if (!errorPending() && current != nullptr)
        picture->refreshAll(current, FALSE);
}

void SEARCH_TEXT_OP::replaceInKeyFrames(SEARCH_STRING &search)
{
    CALL_GUARD guard;
    PICTURE *picture = searchSessionPicture();
    if (picture == nullptr)
        return;
    // The version shown is remembered before anything moves, and the
    // picture always comes back to it, also after an error.
    std::string shown = viewShownVersionName(picture);
    if (errorPending())
        return;
    picture->returnToOpenVersion(FALSE);
    if (errorPending())
        return;
    // Without a first and last name, the list's final entry is left out: from A, B, C the names A
    // and B are visited.
    std::vector<std::string> names = chooseSnapshotNames(viewSnapshotNames(picture), nullptr, nullptr);
    if (errorPending() || names.empty())
        return;
    PICTURE::removeAllVersionHooks();
    PICTURE::addVersionHook(applyPendingTextReplacement);
    for (const std::string &name : names) {
        // The request is pending just while the picture moves to this version, and is taken back
        // before the next error check.
        picture->setPendingTextReplaceList(&search);
        picture->shiftToVersion(name.c_str(), FALSE);
        picture->setPendingTextReplaceList(nullptr);
        // Leaving by break instead of return lets the clean-up and the switch back below run after
        // an error too.
        if (errorPending())
            break;
    }
    endVersionReplacement(picture);
    // An error from the loop may still be pending, so the way back gets a nested level of its own.
    NESTED_LEVEL back;
    switchPictureTo(picture, shown);
}

// ---------------------------------------------------------------------------
// Text lists of files

Boolean SEARCH_TEXT_OP::findAllStringsFromSnapshot(PERS_OBJECT_FILE *file, TEXTINFO_LIST **list)
{
    // The list is not reset here: new records are appended to whatever it holds. This lets
    // _findAllStringsInSnapshots gather several versions into one list, and the answer then covers
    // the earlier versions too.
    CALL_GUARD guard;
    forEachTextLens(file, TRUE, [&](OP_LAYER *, LENS *lens, POLY_GC *) {
        collectTextLens(lens, list, W_FIND_SNAPSHOT);
        return !errorPending();
    });
    if (errorPending())
        return FALSE;
    return *list != nullptr && (*list)->viewCount() > 0 ? TRUE : FALSE;
}

Boolean SEARCH_TEXT_OP::_findAllStringsInSnapshots(PERS_OBJECT_FILE *file, const char *first, const char *last,
                                                   TEXTINFO_LIST **list)
{
    CALL_GUARD guard;
    *list = nullptr;
    std::vector<std::string> listed = viewSnapshotNames(file);
    std::vector<std::string> names = chooseSnapshotNames(listed, first, last);
    // The names are copies, so they stay usable after the objects of the shown version have been
    // unloaded.
    if (!errorPending())
        writeAndUnloadVersion(file);
    for (size_t i = 0; i < names.size(); ++i) {
        // Testing at the top also catches an error from reading the names or from the unloading
        // before the loop.
        if (errorPending())
            break;
        // The list's last entry stands for the working version.
        bool working = first != nullptr || last != nullptr ? names[i] == listed.back() && i + 1 == names.size()
                                                           : false;
        // For the list A, B, C with first B and no last, B and C are visited; C is both the last
        // chosen and the last listed name, so the open version's name is passed in its place. With
        // neither name given, `working` stays false and C is not visited at all.
        file->shiftToCkpt(working ? OPEN_VERSION : names[i].c_str());
        if (!errorPending())
            findAllStringsFromSnapshot(file, list);
        // One version's objects leave memory before the next version is entered, so the walk does
        // not hold several versions at once.
        if (!errorPending())
            file->unloadObjects();
    }
    // A partial list is not handed out. The file is still taken back to its open version, on a
    // nested level because the first error remains pending.
    if (errorPending()) {
        dropTextList(list);
        NESTED_LEVEL back;
        file->unloadObjects();
        file->shiftToOpenVersion();
        return FALSE;
    }
    file->unloadObjects();
    file->shiftToOpenVersion();
    // The way back can fail as well, and then the finished list is discarded, so that FALSE with
    // an error comes with a null list.
    if (errorPending()) {
        dropTextList(list);
        return FALSE;
    }
    return *list != nullptr && (*list)->viewCount() > 0 ? TRUE : FALSE;
}

Boolean SEARCH_TEXT_OP::findAllStringsFromAnimationFile(const char *path, const char *first, const char *last,
                                                        TEXTINFO_LIST **list)
{
    CALL_GUARD guard;
    *list = nullptr;
    std::unique_ptr<ANIMATION_FILE> file =
        acquireAnimationFile(path, "SEARCH_TEXT_OP::findAllStringsFromAnimationFile( TY_PATH *, char *, char *, "
                                   "TEXTINFO_LIST ** )");
    if (!file)
        return FALSE;
    const Boolean found = _findAllStringsInSnapshots(file.get(), first, last, list);
    // The list needs no dropping at this point, since _findAllStringsInSnapshots has done so on
    // its error path. The release still has to happen before the file object is destroyed.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        file->release(TRUE);
        return FALSE;
    }
    file->release(TRUE);
    // A failed release turns the whole call into a failure, so the list already collected is given
    // up.
    if (errorPending()) {
        dropTextList(list);
        return FALSE;
    }
    return found;
}

Boolean SEARCH_TEXT_OP::findAllStrings(const char *path, TEXTINFO_LIST **list)
{
    CALL_GUARD guard;
    *list = nullptr;
    std::unique_ptr<OP_LIST_FILE> file = acquireOpListFile(path, W_FIND_ALL);
    if (!file)
        return FALSE;
    // The file's lenses are those of its op layers' graphic lists.
    for (OP_LAYER *layer : walkedLayers(file.get())) {
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        if (errorPending())
            break;
        for (LENS *lens : listedMembers<LENS>(graphics, W_FIND_ALL)) {
            if (textShapeOf(lens) != nullptr)
                collectTextLens(lens, list, W_FIND_ALL);
            // This leaves the lens loop and the check below leaves the layer loop, so every error
            // ends in the one clean-up place after them.
            if (errorPending())
                break;
        }
        if (errorPending())
            break;
    }
    if (errorPending()) {
        // The list goes first, then the file is released on a nested level, since the error that
        // led here is still pending.
        dropTextList(list);
        NESTED_LEVEL cleanup;
        file->release(TRUE);
        return FALSE;
    }
    file->release(TRUE);
    if (errorPending()) {
        dropTextList(list);
        return FALSE;
    }
    return *list != nullptr && (*list)->viewCount() > 0 ? TRUE : FALSE;
}

void SEARCH_TEXT_OP::applyTextInfo(PICTURE *picture, LENS *lens, const TEXT_INFO &record)
{
    CALL_GUARD guard;
    POLY_GC *shape = textShapeOf(lens);
    if (shape == nullptr)
        return;
    // Starting from the lens's own font keeps the font fields that the record does not set; face,
    // size and style are then replaced.
    TY_FONT font = textSettingsOf(shape).font;
    // The extra zeroed byte terminates a face name that fills all TEXT_INFO_FACE_BYTES of the
    // record, which memcpy copies without looking for an end.
    char face[TEXT_INFO_FACE_BYTES + 1] = {};
    std::memcpy(face, record.faceName, TEXT_INFO_FACE_BYTES);
    font.setFaceName(face);
    font.setSize(record.size);
    font.styleIndex = record.style;
    // Just the low byte of record.vertical counts: 0x101 gives TRUE, 0x100 gives FALSE.
    rebuildTextInPlace(picture, lens, shape, font, record.angle, record.alignment, record.letterSpacing,
                       record.lineSpacing, record.vertical & 0xFF ? TRUE : FALSE, record.viewText(),
                       record.fitToFrame != 0 ? TRUE : FALSE);
}

void SEARCH_TEXT_OP::applyTextInfos(int32_t count, const int32_t *layer_ids, const int32_t *first_positions,
                                    uint32_t *running_index, TEXTINFO_LIST *list, PICTURE *picture)
{
    CALL_GUARD guard;
    if (picture == nullptr)
        picture = searchSessionPicture();
    if (picture == nullptr || list == nullptr)
        return;
    std::vector<OP_LAYER *> layers = walkedLayers(picture);
    // `layers`, `views` and `lenses` are filled in step, and lensHasText has one entry per lens,
    // so the layer and lens indexes of a pairing fit all of them. Lenses without text must keep
    // their entries, or the positions would shift.
    std::vector<TEXT_LAYER_VIEW> views;
    std::vector<std::vector<LENS *>> lenses;
    for (OP_LAYER *layer : layers) {
        lenses.push_back(lensesOf(layer));
        TEXT_LAYER_VIEW view;
        view.layerId = layer->viewObjectId();
        for (LENS *lens : lenses.back())
            view.lensHasText.push_back(textShapeOf(lens) != nullptr);
        views.push_back(view);
    }
    // Stopping here leaves the caller's running index as it was, because the pairing has not run
    // yet.
    if (errorPending())
        return;
    // The pairing is complete before the first record is applied, so the running index has moved
    // past all paired records even if an error stops the loop. With index 2, 4 records and 3 text
    // lenses from the start position on, the first two lenses get records 2 and 3, the third gets
    // none, and the index ends at 4.
    for (const TEXT_INFO_PAIRING &pair :
         pairTextInfos(views, count, layer_ids, first_positions, running_index, list->viewCount())) {
        const TEXT_INFO *record = list->viewRecord(pair.record);
        // A record that is not marked has still used up its lens: the text stays, and the
        // following records keep their places.
        if (record != nullptr && record->replace != 0)
            applyTextInfo(picture, lenses[pair.layer][pair.lens], *record);
        if (errorPending())
            return;
    }
}
