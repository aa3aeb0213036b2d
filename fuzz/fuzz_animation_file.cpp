// Animation library entries over arbitrary bytes.  With bit 1 of the
// input's first byte clear the entry is read as ANIMATION_FILE: acquired
// for reading, its in-between frame counts and key-frame count, every key
// frame's record (name, thumbnail) and, at each key frame's checkpoint, the
// op layers; released.  With it set the searches read it: the source boxes
// of the key frames' lenses (SEARCH_SRC_OP) and their texts
// (SEARCH_TEXT_OP).
// With bit 0 clear the rest of the input is the file (the seeds are
// entries the library wrote, fuzz/corpus/fuzz_animation_file); with it set
// every four bytes after it patch one byte of a sound entry (a picture
// with two key frames) made in-process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_sound_files.h"
#include "fuzz/fuzz_stores.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/snapshot.h"
#include "picture/objects/source_info_list.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"
#include "text/textinfo_list.h"

namespace {

const char TARGET[] = "fuzz_animation_file";
constexpr int MOST_KEY_FRAMES = 16;

const std::vector<uint8_t> &soundEntry()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made = soundPictureFile(processFolder(TARGET) + "sound.tsy", true);
        if (made.empty())
            std::abort();
        return made;
    }();
    return bytes;
}

// The names of the snapshot records, at most MOST_KEY_FRAMES; each
// record's thumbnail is read on the way.
std::vector<std::string> keyFrameNames(ANIMATION_FILE &file)
{
    std::vector<std::string> names;
    PERS_LINKED_LIST *list = nullptr;
    file.viewSnapshotList(&list);
    if (errorPending() || list == nullptr) {
        resetErrorState();
        return names;
    }
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending() && names.size() < MOST_KEY_FRAMES;
         list->viewNext(&member, &found)) {
        auto *record = dynamic_cast<SNAPSHOT_REC *>(member);
        if (record == nullptr)
            continue;
        char name[256] = {};
        record->viewName(name);
        names.emplace_back(name);
        PIX_STORE *thumbnail = nullptr;
        record->viewThumbnail(&thumbnail);
        if (!errorPending())
            readStoreTiles(thumbnail, 4);
        resetErrorState();
    }
    resetErrorState();
    return names;
}

void readEntry(const TY_PATH *path)
{
    ANIMATION_FILE file(path);
    if (errorPending())
        return;
    file.acquire(TRUE);
    if (errorPending())
        return;
    int32_t *counts = nullptr;
    int32_t count = 0;
    file.viewInterFrameNums(&counts, &count);
    delete[] counts;
    resetErrorState();
    file.viewKeyFrameCount();
    resetErrorState();
    for (const std::string &name : keyFrameNames(file)) {
        file.shiftToCkpt(name.c_str());
        if (!errorPending()) {
            OP_LAYER_LIST *layers = nullptr;
            viewCurrOpLayerList(&file, &layers);
        }
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
    file.shiftToOpenVersion();
    resetErrorState();
    file.release(TRUE);
}

void search(const std::string &path)
{
    SEARCH_SRC_OP sources;
    SOURCE_INFO_LIST *found = nullptr;
    sources.getSrcInfoFromAnimationFile(path.c_str(), nullptr, nullptr, &found);
    resetErrorState();
    delete found;
    TEXTINFO_LIST *texts = nullptr;
    SEARCH_TEXT_OP::findAllStringsFromAnimationFile(path.c_str(), nullptr, nullptr, &texts);
    resetErrorState();
    delete texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startProcessSession(TARGET);
    resetErrorState();
    if (size == 0)
        return 0;
    const std::string path = processFolder(TARGET) + "input.anm";
    if ((data[0] & 1) != 0) {
        std::vector<uint8_t> bytes = soundEntry();
        applyBytePatches(bytes, data, size, 1);
        writeFileBytes(path, bytes.data(), bytes.size());
    } else {
        writeFileBytes(path, data + 1, size - 1);
    }
    TY_PATH where(path.c_str());
    if ((data[0] & 2) == 0)
        readEntry(&where);
    else
        search(path);
    resetErrorState();
    std::remove(path.c_str());
    return 0;
}
