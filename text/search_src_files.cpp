// SEARCH_SRC_OP over files, pictures and key frames.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "resources/string_table.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"

namespace {

const char W_SRC_OPL[] = "SEARCH_SRC_OP::getSrcInfoFromOpListFile()";
const char OPEN_VERSION_CKPT[] = "Open Version";
constexpr int32_t UPDATING_SOURCES_STRING = 5191;

// The nested level lets the deletion run while an error is pending. The caller's pointer is
// cleared too, so it never refers to a deleted list.
void dropSrcList(SOURCE_INFO_LIST **list)
{
    NESTED_LEVEL cleanup;
    delete *list;
    *list = nullptr;
}

// A file read for its sources goes back; the list gathered survives only
// when reading and releasing both succeeded.
void releaseAfterGathering(PERS_OBJECT_FILE *file, SOURCE_INFO_LIST **list)
{
    // With an error already pending, the list goes first and the file is then released inside its
    // own nested level, so the earlier error does not hinder the release.
    if (errorPending()) {
        dropSrcList(list);
        NESTED_LEVEL cleanup;
        file->release(TRUE);
        return;
    }
    // Releasing can fail by itself, which is why the error is tested again before the list is left
    // to the caller.
    file->release(TRUE);
    if (errorPending())
        dropSrcList(list);
}

} // namespace

// Works only in mode 1 (set by getSrcInfoFromPicture) or mode 2 (set by
// getSrcInfoFromAnimationFile). In another mode it returns without an error and leaves the list as
// it was.
void SEARCH_SRC_OP::_getSrcInfoFromVersion(PERS_OBJECT_FILE *file, const int16_t *filter, SOURCE_INFO_LIST **list,
                                           SOURCE_SLOT_SIZES *slots)
{
    CALL_GUARD guard;
    if (mode != 1 && mode != 2)
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file, &layers);
    if (!errorPending())
        getSrcInfoFromOpLayerList(file, layers, filter, list, slots);
}

// Reads each chosen snapshot into the same list, so a source used in several of them ends with one
// box around all its uses. With fewer than two listed snapshots nothing is gathered and the file
// is not shifted.
void SEARCH_SRC_OP::_getSrcInfoFromSnapshots(PERS_OBJECT_FILE *file, const char *first, const char *last,
                                             const int16_t *filter, SOURCE_INFO_LIST **list,
                                             SOURCE_SLOT_SIZES *slots)
{
    CALL_GUARD guard;
    if (mode != 1 && mode != 2)
        return;
    std::vector<std::string> listed = viewSnapshotNames(file);
    if (errorPending() || listed.size() < 2)
        return;
    std::vector<std::string> names = chooseSnapshotNames(listed, first, last);
    writeAndUnloadVersion(file);
    for (size_t i = 0; i < names.size() && !errorPending(); ++i) {
        // When a range was given and it ends with the last listed snapshot, that one is read from
        // the open version instead. If B and C are chosen from A, B, C, then C is read as "Open
        // Version"; with both limits null it is read under its own name.
        bool working = (first != nullptr || last != nullptr) && i + 1 == names.size() && names[i] == listed.back();
        file->shiftToCkpt(working ? OPEN_VERSION_CKPT : names[i].c_str());
        if (!errorPending())
            _getSrcInfoFromVersion(file, filter, list, slots);
        if (!errorPending())
            file->unloadObjects();
    }
    // Runs after a failed loop as well, so the file does not stay on a snapshot.
    NESTED_LEVEL back;
    file->unloadObjects();
    file->shiftToOpenVersion();
}

// Gathers the snapshots first and then the layers of the current version. The snapshot pass goes
// back to the open version when it has shifted, so the second pass reads the open layers, and both
// add to the same list.
void SEARCH_SRC_OP::getSrcInfoFromPicture(PICTURE *picture, const int16_t *filter, SOURCE_INFO_LIST **list,
                                          SOURCE_SLOT_SIZES *slots)
{
    CALL_GUARD guard;
    mode = 1;
    _getSrcInfoFromSnapshots(picture, nullptr, nullptr, filter, list, slots);
    if (errorPending())
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    if (!errorPending())
        getSrcInfoFromOpLayerList(picture, layers, filter, list, slots);
}

// The list stays null when the file cannot be acquired or no op carries a source, so callers must
// accept null without an error. The layers are read directly, without the snapshot pass, so mode
// plays no part.
void SEARCH_SRC_OP::getSrcInfoFromOpListFile(const char *path, SOURCE_INFO_LIST **list)
{
    CALL_GUARD guard;
    *list = nullptr;
    std::unique_ptr<OP_LIST_FILE> file = acquireOpListFile(path, W_SRC_OPL);
    if (!file)
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file.get(), &layers);
    if (!errorPending())
        getSrcInfoFromOpLayerList(file.get(), layers, nullptr, list);
    releaseAfterGathering(file.get(), list);
}

void SEARCH_SRC_OP::getSrcInfoFromAnimationFile(const char *path, const char *first, const char *last,
                                               SOURCE_INFO_LIST **list)
{
    CALL_GUARD guard;
    *list = nullptr;
    std::unique_ptr<ANIMATION_FILE> file = acquireAnimationFile(
        path, "SEARCH_SRC_OP::getSrcInfoFromAnimationFile( TY_PATH *, char *, char *, SOURCE_INFO_LIST ** )");
    if (!file)
        return;
    // Must be set before the snapshot pass, which does nothing in other modes. The null filter
    // takes every source number from 1 up.
    mode = 2;
    _getSrcInfoFromSnapshots(file.get(), first, last, nullptr, list);
    releaseAfterGathering(file.get(), list);
}

// For an overlay picture only the last layer is rewritten. Redraw is off, so the ops change but
// nothing is replayed here.
void SEARCH_SRC_OP::replaceSrcInfoInPicture(PICTURE *picture, SOURCE_INFO_LIST *list)
{
    CALL_GUARD guard;
    if (picture == nullptr || list == nullptr || list->viewCount() == 0)
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    if (!errorPending())
        replaceSrcInfoInOpList(layers, picture->isOverlay(), list, FALSE);
}

// Rewrites the key frames by visiting them: while the hook is installed, each shift to a version
// lets applyPendingSrcInfo work with the list left pending on the picture. The version shown
// before is noted first and shown again at the end.
void SEARCH_SRC_OP::replaceSrcInfoInKeyFrames(SOURCE_INFO_LIST *list, Boolean *updated)
{
    CALL_GUARD guard;
    *updated = FALSE;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture == nullptr)
        return;
    std::string shown = viewShownVersionName(picture);
    if (errorPending())
        return;
    picture->returnToOpenVersion(FALSE);
    std::vector<std::string> names = chooseSnapshotNames(viewSnapshotNames(picture), nullptr, nullptr);
    if (errorPending() || names.empty())
        return;
    session->beginProgress(0, loadString(UPDATING_SOURCES_STRING));
    session->beginProgressStep();
    if (list != nullptr) {
        *updated = TRUE;
        // All hooks are cleared here and again after the loop, so a hook installed by other code
        // does not survive this call.
        PICTURE::removeAllVersionHooks();
        PICTURE::addVersionHook(applyPendingSrcInfo);
        for (size_t i = 0; i < names.size() && !errorPending(); ++i) {
            // The list is pending only around the shift and is taken back even when the shift
            // fails.
            picture->setPendingSrcInfoList(list);
            picture->shiftToVersion(names[i].c_str(), FALSE);
            picture->setPendingSrcInfoList(nullptr);
            if (!errorPending())
                session->reportProgress(float(i + 1) / float(names.size()));
        }
    }
    // Cleanup runs after an error too. The pending list and the hook must go before the shift
    // back, or that shift would apply the source changes once more.
    NESTED_LEVEL cleanup;
    picture->setPendingSrcInfoList(nullptr);
    PICTURE::removeAllVersionHooks();
    // An empty name stands for the open version.
    if (shown.empty())
        picture->returnToOpenVersion(FALSE);
    else
        picture->shiftToVersion(shown.c_str(), FALSE);
    session->endProgressStep();
    session->closeProgress();
}
