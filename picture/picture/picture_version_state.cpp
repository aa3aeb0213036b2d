// PICTURE: entering and leaving fast mode as a whole (the picture's version
// state), the images an animation makes between two versions, and the
// small queries and settings of versions.
//
// Entering fast mode takes the current editor's zoom-out factor and
// replays what the editor shows at that scale; leaving it replays, at full
// size, the op layers that changed meanwhile (their fast-mode damage).
//
// The intermediate images are image 0 (the start version) and n images at
// t = i / (n + 1) between the start and the end version, each the objects
// of every op layer interpolated between two read-only views of the file.
// One generation runs at a time in the whole program: a step-mode
// generation keeps its place between calls, and any other call while it
// is under way is refused.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/progress_step.h"
#include "resources/string_table.h"

namespace {

const char VERSION_STATE_OPEN_NAME[] = "Open Version";
constexpr int32_t VERSION_STATE_CURRENT_NAME_ID = 1019;

// The generation under way: the picture, its two views, the names and
// the index of the next image (0 while idle).
struct INTERMEDIATE_RUN {
    PICTURE *picture = nullptr;
    PERS_OBJECT_FILE *start = nullptr;
    PERS_OBJECT_FILE *end = nullptr;
    int32_t next = 0;
    Boolean batch = FALSE;

    Boolean isIdle() const { return picture == nullptr; }
    void end_run()
    {
        NESTED_LEVEL cleanup;
        delete start;
        delete end;
        start = end = nullptr;
        picture = nullptr;
        next = 0;
        batch = FALSE;
    }
};

INTERMEDIATE_RUN &intermediateRun()
{
    static INTERMEDIATE_RUN run;
    return run;
}

// The checkpoint a snapshot record names: "Current" stands for the open
// version.
const char *checkpointOf(const char *record_name)
{
    return std::strcmp(record_name, loadString(VERSION_STATE_CURRENT_NAME_ID)) == 0 ? VERSION_STATE_OPEN_NAME
                                                                                     : record_name;
}

} // namespace

void PICTURE::resetVersionState()
{
    CALL_GUARD guard;
    if (fast_zoom_factor != 0)
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const int32_t factor = session != nullptr ? session->viewEditorZoomOutFactor() : 1;
    BBOX area;
    if (session == nullptr || !session->viewEditorVisibleBox(&area))
        viewBBox(&area);
    setFastModeFactor(factor, area, FALSE);
    if (errorPending())
        return;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->markReplayNeeded();
    PICTURE_ROOT *root = nullptr;
    if (!errorPending())
        viewPictureRoot(&root);
    if (!errorPending() && root != nullptr)
        root->setRegionLayerStale(TRUE);
    if (!errorPending())
        merge();
    if (!errorPending() && session != nullptr)
        session->broadcastChange(CHANGE_SUSPENSION);
}

void PICTURE::restoreVersionStores()
{
    CALL_GUARD guard;
    if (fast_zoom_factor == 0)
        return;
    {
        PROGRESS_STEP step;
        PROGRESS_STEP::report(0.05f);
        _hideSelection();
        if (!errorPending())
            deselectAllOps(TRUE);
        if (!errorPending()) {
            fast_zoom_factor = 0;
            setPixStoresForFastMode(1);
        }
        if (!errorPending())
            replayFastDamage();
        PROGRESS_STEP::report(1.0f);
    }
    {
        NESTED_LEVEL cleanup;
        _showSelection(FALSE);
    }
    if (errorPending())
        return;
    merge();
    if (SESSION_SERVICES *session = SESSION_SERVICES::current(); session != nullptr && !errorPending())
        session->broadcastChange(CHANGE_SUSPENSION);
}

// Back at full size: every layer takes factor 1, and the layers from the
// first to the last that changed in fast mode are replayed where their
// composite is not up to date.
void PICTURE::replayFastDamage()
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    if (errorPending())
        return;
    std::vector<OP_LAYER *> members = listedMembers<OP_LAYER>(layers);
    int32_t first = -1, last = -1;
    for (size_t i = 0; i < members.size() && !errorPending(); ++i) {
        BBOX box;
        members[i]->viewFastDamageBBox(box);
        if (!box.isEmpty()) {
            if (first < 0)
                first = int32_t(i);
            last = int32_t(i);
        }
        members[i]->setZoomFactor(1);
    }
    OP_LAYER *current = nullptr;
    if (!errorPending())
        viewCurrOpLayer(this, &current);
    if (errorPending() || current == nullptr || first < 0)
        return;
    BBOX current_box;
    current->viewFastDamageBBox(current_box);
    if (current_box.isEmpty())
        return;
    valid_below_count = std::min(valid_below_count, first);
    for (int32_t i = first; i <= last && !errorPending(); ++i)
        if (i > valid_below_count)
            members[size_t(i)]->replayOn(this);
    if (errorPending())
        return;
    valid_below_count = first;
    switchToOpLayer(members[size_t(last)], FALSE);
    if (!errorPending())
        switchToOpLayer(current, TRUE);
}

Boolean PICTURE::isIntermediateRunUnderWay() { return intermediateRun().isIdle() ? FALSE : TRUE; }

// The image shown now: the render store, or what a replay under way
// writes into, else the layers' composite.
void PICTURE::viewIntermediateImage(Boolean use_render_store, PIX_STORE **image_ptr)
{
    if (use_render_store) {
        viewRenderPixStore(image_ptr);
        return;
    }
    if (is_replay_target_set && replay_target_store != nullptr) {
        *image_ptr = replay_target_store;
        return;
    }
    viewCompositePixStore(image_ptr);
}

// Every op layer's objects between the two views (none without views),
// then the current layer built afresh.  The objects change in place, in
// memory only: the version they were read from must not take them.
void PICTURE::interpolateLayers(PERS_OBJECT_FILE *start, PERS_OBJECT_FILE *end, float fraction)
{
    CALL_GUARD guard;
    if (start != nullptr && end != nullptr) {
        shows_in_between = TRUE;
        forEachOpLayer([&](OP_LAYER *layer) {
            layer->interpolateObjects(start, end, fraction);
            return !errorPending();
        });
    }
    if (errorPending())
        return;
    valid_below_count = 0;
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(this, &current);
    if (!errorPending() && current != nullptr)
        switchToOpLayer(current, TRUE);
}

// The end of a step-mode generation: the end version becomes the
// picture's state (replayed in full unless the state is kept).
void PICTURE::finishIntermediateSteps(const char *end_name, Boolean keep_state)
{
    CALL_GUARD guard;
    shiftToVersion(end_name, keep_state);
    if (errorPending() || keep_state)
        return;
    BBOX box;
    viewOpLayersBBox(box);
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending())
        _viewGraphicList(&graphics);
    GRAPHIC *first = nullptr;
    Boolean found = FALSE;
    if (!errorPending() && graphics != nullptr)
        graphics->viewFirst(&first, &found);
    BBOX roi, clip;
    if (!errorPending())
        replayFromEdit(found ? first : nullptr, nullptr, box, &roi, &clip, FALSE);
    if (!errorPending())
        interpolateLayers(nullptr, nullptr, 0.0f);
}

void PICTURE::generateIntermediaImages(const char *start_name, const char *end_name, int32_t count,
                                       const char *again_name, Boolean keep_state, Boolean use_render_store,
                                       PIX_STORE **image_ptr, uint8_t *step_flag_ptr)
{
    CALL_GUARD guard;
    static const char where[] =
        "PICTURE::generateIntermediaImages( char *, char *, long, char *, Boolean, Boolean, PIX_STORE **, char * )";
    (void)again_name;
    INTERMEDIATE_RUN &run = intermediateRun();
    const Boolean batch = step_flag_ptr == nullptr ? TRUE : FALSE;
    if (image_ptr != nullptr)
        *image_ptr = nullptr;
    if (start_name == nullptr || end_name == nullptr || count < 0 || (!batch && image_ptr == nullptr)) {
        reportInvalidInvocation(where);
        return;
    }
    // One generation at a time: only the next step of a step-mode run of
    // this picture continues it.
    if (!run.isIdle() && (run.picture != this || batch || run.batch)) {
        reportError(ERR_INTERMEDIATE_RUN, MSG_INTERMEDIATE_RUN, where);
        return;
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (batch && session != nullptr)
        session->beginProgress(0, nullptr);
    auto fail = [&] {
        NESTED_LEVEL cleanup;
        run.end_run();
        if (batch) {
            rollback();
            // The rollback read the objects afresh.
            shows_in_between = FALSE;
        } else
            *step_flag_ptr = 1;
    };
    {
        std::unique_ptr<PROGRESS_STEP> step(batch ? new PROGRESS_STEP() : nullptr);
        if (run.isIdle()) {
            run.picture = this;
            run.batch = batch;
            run.start = new (std::nothrow) PERS_OBJECT_FILE(this);
            run.end = new (std::nothrow) PERS_OBJECT_FILE(this);
            if (run.start == nullptr || run.end == nullptr)
                reportOutOfMemory(where);
            if (!errorPending())
                run.start->setReadVersion(start_name);
            if (!errorPending())
                run.end->setReadVersion(end_name);
            if (!errorPending())
                shiftToVersion(start_name, keep_state);
        }
        while (!errorPending() && run.next <= count) {
            const int32_t i = run.next;
            if (batch) {
                PROGRESS_STEP::reportCount(i + 1, count + 1);
            } else if (*step_flag_ptr != 0) {
                *step_flag_ptr = 0;
                ++run.next;
                return;
            }
            if (i > 0)
                interpolateLayers(run.start, run.end, intermediateFraction(i, count));
            PIX_STORE *image = nullptr;
            if (!errorPending())
                viewIntermediateImage(use_render_store, &image);
            if (errorPending())
                break;
            ++run.next;
            if (!batch) {
                *image_ptr = image;
                *step_flag_ptr = 0;
                return;
            }
            if (session != nullptr)
                session->takeIntermediateImage(image);
        }
        if (errorPending()) {
            fail();
        } else {
            run.end_run();
            if (!batch) {
                finishIntermediateSteps(end_name, keep_state);
                if (errorPending()) {
                    *step_flag_ptr = 1;
                } else if (*step_flag_ptr == 0) {
                    *step_flag_ptr = 1;
                } else {
                    PIX_STORE *image = nullptr;
                    viewIntermediateImage(use_render_store, &image);
                    *image_ptr = image;
                }
            }
        }
    }
    if (batch && session != nullptr) {
        NESTED_LEVEL cleanup;
        session->closeProgress();
    }
}

void PICTURE::formatOpenVersionIndex(char *buffer, size_t size)
{
    CALL_GUARD guard;
    if (buffer == nullptr || size == 0 || store == nullptr) {
        reportInvalidInvocation("PICTURE::formatOpenVersionIndex( char * )");
        return;
    }
    int32_t version = 0;
    store->viewCkptVersion(VERSION_STATE_OPEN_NAME, &version);
    if (errorPending())
        return;
    std::snprintf(buffer, size, "%d", int(int64_t(version) - 1));
}

void PICTURE::setSnapshotValues(const int32_t *values, int32_t count)
{
    CALL_GUARD guard;
    if (values == nullptr && count > 0) {
        reportInvalidInvocation("PICTURE::setSnapshotValues( long *, long )");
        return;
    }
    SNAPSHOT_LIST *records = nullptr;
    viewSnapshotRecords(&records, "PICTURE::setSnapshotValues( long *, long )");
    if (errorPending())
        return;
    int32_t i = 0;
    for (SNAPSHOT_REC *record : listedMembers<SNAPSHOT_REC>(records)) {
        if (i >= count || errorPending())
            break;
        char name[SNAPSHOT_NAME_SIZE] = {};
        record->viewName(name);
        setVersionValue(checkpointOf(name), values[i++]);
    }
}
