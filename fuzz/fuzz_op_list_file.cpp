// Operation-list files over arbitrary bytes, through each reader that
// takes one (bits 1 and 2 of the input's first byte choose):
//   0  the file itself: opened for reading, its thumbnail read, its op
//      layers and their graphics, groups, picture box and raster manager
//      walked, released;
//   1  the searches in a list: the source boxes its lenses take
//      (SEARCH_SRC_OP) and the texts its lenses hold (SEARCH_TEXT_OP);
//   2  the list laid onto a sound 20 x 12 picture, moved and scaled, and
//      the picture replayed;
//   3  the batch conversion of a picture with the list (CBatchAppend),
//      written as Targa.
// With bit 0 of the first byte clear the rest of the input is the file
// (the seeds are lists the library exported, fuzz/corpus/fuzz_op_list_file);
// with it set every four bytes after it patch one byte of a sound list
// exported in-process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/session.h"
#include "formats/batch_append.h"
#include "formats/custom_file_select.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_sound_files.h"
#include "fuzz/fuzz_stores.h"
#include "picture/objects/graphic.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "platform/file_system.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"
#include "text/textinfo_list.h"

namespace {

const char TARGET[] = "fuzz_op_list_file";
constexpr int MOST_MEMBERS = 64;

const std::string &folder() { return processFolder(TARGET); }

const std::vector<uint8_t> &soundList()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made = soundOpListFile(folder() + "sound.opl");
        if (made.empty())
            std::abort();
        return made;
    }();
    return bytes;
}

// The members of a list, at most MOST_MEMBERS; errors cleared.
template <class T>
std::vector<T *> membersOf(PERS_LINKED_LIST *list)
{
    std::vector<T *> members;
    if (list == nullptr)
        return members;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending() && members.size() < MOST_MEMBERS;
         list->viewNext(&member, &found))
        if (T *typed = dynamic_cast<T *>(member))
            members.push_back(typed);
    resetErrorState();
    return members;
}

void readFile(const TY_PATH *path)
{
    OP_LIST_FILE file(path);
    file.acquire(TRUE);
    if (errorPending())
        return;
    PIX_STORE *thumbnail = nullptr;
    file.viewThumbNail(&thumbnail);
    if (!errorPending())
        readStoreTiles(thumbnail, 16);
    resetErrorState();
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(&file, &layers);
    resetErrorState();
    for (OP_LAYER *layer : membersOf<OP_LAYER>(layers)) {
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        resetErrorState();
        for (GRAPHIC *graphic : membersOf<GRAPHIC>(graphics))
            membersOf<PERS_OBJECT>(graphic->viewOpList());
    }
    GROUP_LIST *groups = nullptr;
    viewGroupList(&file, &groups);
    resetErrorState();
    membersOf<PERS_OBJECT>(groups);
    BBOX box;
    viewPictureBBox(&file, box);
    resetErrorState();
    OP_RASTER_MGR *mgr = nullptr;
    file.viewOpRasterMgr(&mgr);
    file.release(TRUE);
}

void search(const std::string &path)
{
    SEARCH_SRC_OP sources;
    SOURCE_INFO_LIST *found = nullptr;
    sources.getSrcInfoFromOpListFile(path.c_str(), &found);
    resetErrorState();
    delete found;
    TEXTINFO_LIST *texts = nullptr;
    SEARCH_TEXT_OP::findAllStrings(path.c_str(), &texts);
    resetErrorState();
    delete texts;
}

// A sound 20 x 12 picture with a lens, made once: each input lays its
// list onto a fresh copy of it.
const std::vector<uint8_t> &soundPicture()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made = soundPictureFile(folder() + "made.tsy", false);
        if (made.empty())
            std::abort();
        return made;
    }();
    return bytes;
}

void applyToPicture(const TY_PATH *list)
{
    const std::string picture_path = folder() + "target.tsy";
    writeFileBytes(picture_path, soundPicture().data(), soundPicture().size());
    {
        TY_PATH where(picture_path.c_str());
        PICTURE picture(&where);
        picture.open(FALSE, FALSE);
        if (!errorPending()) {
            OP_LIST_TRANSFORM transform;
            transform.xOffset = 3;
            transform.yOffset = -2;
            transform.xScale = 0.5f;
            transform.yScale = 1.5f;
            picture.importOpListFile(list, transform, {}, {});
            resetErrorState();
            BBOX box;
            picture.viewBBox(&box);
            picture._replay(box, box, nullptr, nullptr, nullptr, FALSE);
            resetErrorState();
            NESTED_LEVEL cleanup;
            picture.close(FALSE);
        }
    }
    resetErrorState();
    std::remove(picture_path.c_str());
}

void batch(const std::string &list)
{
    const std::vector<uint8_t> &image = soundPicture();
    const std::string image_path = folder() + "image.tsy";
    const std::string out_folder = folder() + "converted/";
    // The run converts only into a folder that is there.
    createFolder(out_folder.c_str());
    writeFileBytes(image_path, image.data(), image.size());
    {
        CBatchAppend run;
        run.setDestination(out_folder.c_str());
        run.setOutputFormat(FORMAT_TARGA);
        run.addImage(image_path.c_str());
        run.addOpList(list.c_str());
        run.ConvertAll(nullptr);
    }
    resetErrorState();
    dropCachedPicture(image_path);
    std::remove((out_folder + "image.tga").c_str());
    std::remove(image_path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startProcessSession(TARGET);
    resetErrorState();
    if (size == 0)
        return 0;
    const std::string path = folder() + "input.opl";
    if ((data[0] & 1) != 0) {
        std::vector<uint8_t> bytes = soundList();
        applyBytePatches(bytes, data, size, 1);
        writeFileBytes(path, bytes.data(), bytes.size());
    } else {
        writeFileBytes(path, data + 1, size - 1);
    }
    TY_PATH where(path.c_str());
    switch ((data[0] >> 1) & 3) {
    case 0: readFile(&where); break;
    case 1: search(path); break;
    case 2: applyToPicture(&where); break;
    default: batch(path); break;
    }
    resetErrorState();
    std::remove(path.c_str());
    return 0;
}
