// Questions asked of an animation file on disk before its key frames are
// imported: which snapshots a start and end name choose, and whether any of
// them shows something (a lens, a group with members, a graphic with a
// shape).  The file is opened for reading only and always given back at
// its open version, released and deleted.
#include <memory>
#include <string>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"

namespace {
const char W_ANY_LENSES[] = "PICTURE::areThereAnyLenses( TY_PATH *, char *, char * )";

// Whether the graphic shows anything once replayed.
Boolean showsSomething(GRAPHIC *graphic)
{
    if (graphic->isLens())
        return TRUE;
    if (graphic->isGroup()) {
        GRAPHIC_LIST *members = static_cast<GROUP *>(graphic)->viewMemberList();
        return members != nullptr && members->viewCount() > 0 ? TRUE : FALSE;
    }
    GEOM_COMP *shape = nullptr;
    graphic->viewShape(&shape);
    return shape != nullptr ? TRUE : FALSE;
}

Boolean layerShowsSomething(OP_LAYER *layer)
{
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    if (errorPending() || graphics == nullptr)
        return FALSE;
    Boolean answer = FALSE;
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    for (graphics->viewFirst(&graphic, &found); found && !answer && !errorPending();
         graphics->viewNext(&graphic, &found))
        answer = showsSomething(graphic);
    return answer;
}

// Whether the file's current state shows something: an overlay picture
// only through its last op layer.
Boolean stateShowsSomething(ANIMATION_FILE *file)
{
    OP_LAYER_LIST *layers = nullptr;
    ::viewCurrOpLayerList(file, &layers);
    if (errorPending() || layers == nullptr)
        return FALSE;
    OP_LAYER *layer = nullptr;
    Boolean found = FALSE;
    if (file->isOverlay()) {
        layers->viewLast(&layer, &found);
        return found && layer != nullptr ? layerShowsSomething(layer) : FALSE;
    }
    Boolean answer = FALSE;
    for (layers->viewFirst(&layer, &found); found && !answer && !errorPending(); layers->viewNext(&layer, &found))
        answer = layerShowsSomething(layer);
    return answer;
}
} // namespace

void PICTURE::viewSnapshotRange(PERS_OBJECT_FILE *file, const char *start_name, const char *end_name,
                                std::vector<std::string> *names)
{
    CALL_GUARD guard;
    names->clear();
    PERS_LINKED_LIST *list = nullptr;
    file->viewSnapshotList(&list);
    if (errorPending() || list == nullptr)
        return;
    // The last record stands for the open version, not a key frame.
    std::vector<std::string> frames;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    list->pushPosition();
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        SNAPSHOT_REC *record = dynamic_cast<SNAPSHOT_REC *>(member);
        if (record == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A snapshot record of the file is damaged",
                        "PICTURE::viewSnapshotRange( PERS_OBJECT_FILE *, char *, char * )");
            break;
        }
        char text[SNAPSHOT_NAME_SIZE];
        record->viewName(text);
        frames.emplace_back(text);
    }
    {
        NESTED_LEVEL keep;
        list->popPosition();
    }
    if (errorPending() || frames.empty())
        return;
    frames.pop_back();
    if (start_name == nullptr || end_name == nullptr) {
        *names = frames;
        return;
    }
    size_t first = frames.size();
    for (size_t i = 0; i < frames.size() && first == frames.size(); ++i)
        if (frames[i] == start_name)
            first = i;
    if (first == frames.size())
        return;
    // An end that does not follow the start runs the range to the last.
    size_t last = frames.size() - 1;
    for (size_t i = first; i < frames.size(); ++i)
        if (frames[i] == end_name) {
            last = i;
            break;
        }
    names->assign(frames.begin() + std::ptrdiff_t(first), frames.begin() + std::ptrdiff_t(last) + 1);
}

Boolean PICTURE::areThereAnyLenses(TY_PATH *path, const char *start_name, const char *end_name)
{
    CALL_GUARD guard;
    if (path == nullptr) {
        reportInvalidInvocation(W_ANY_LENSES);
        return FALSE;
    }
    std::unique_ptr<ANIMATION_FILE> file(checkedNew<ANIMATION_FILE>(W_ANY_LENSES, path));
    if (errorPending() || file == nullptr)
        return FALSE;
    file->acquire(TRUE);
    if (errorPending())
        return FALSE;
    std::vector<std::string> names;
    viewSnapshotRange(file.get(), start_name, end_name, &names);
    Boolean answer = FALSE;
    Boolean shifted = FALSE;
    for (size_t i = 0; i < names.size() && !answer && !errorPending(); ++i) {
        file->unloadObjects();
        if (!errorPending()) {
            file->shiftToCkpt(names[i].c_str());
            shifted = TRUE;
        }
        if (!errorPending())
            answer = stateShowsSomething(file.get());
    }
    NESTED_LEVEL cleanup;
    if (shifted) {
        file->unloadObjects();
        file->shiftToOpenVersion();
    }
    file->release(TRUE);
    return answer;
}
