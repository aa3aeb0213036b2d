// The brush, pattern, texture and medium libraries over arbitrary bytes,
// read as a session reads them: the kind check on the closed file, then
// the library opened for reading, its root and element list walked, each
// entry read (pattern and preview stores, texture images, media with their
// media and textures), the searches by name and the library's raster
// manager; then released.
//
// The input's first byte chooses the kind (its two low bits: brushes,
// patterns, textures, media) and the form: with bit 2 clear the rest is
// the file itself (the seeds are libraries the library's writers made,
// fuzz/corpus/fuzz_library_file), with it set every four bytes after it
// patch one byte of a sound library of that kind made in-process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_sound_files.h"
#include "fuzz/fuzz_stores.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/library_roots.h"
#include "picture/libraries/media.h"
#include "picture/libraries/pattern_elmt.h"
#include "picture/libraries/texture.h"

namespace {

const char TARGET[] = "fuzz_library_file";
constexpr int MOST_MEMBERS = 64;

// The kind check of the media library has no public form of its own.
struct KIND_CHECK : MEDIUM_LIBRARY {
    using LIBRARY_FILE::isLibraryOfKind;
};

const std::vector<uint8_t> &soundLibrary(FUZZ_LIBRARY_KIND kind)
{
    static std::vector<uint8_t> made[FUZZ_LIBRARY_KINDS];
    static bool tried[FUZZ_LIBRARY_KINDS] = {};
    if (!tried[int(kind)]) {
        tried[int(kind)] = true;
        made[int(kind)] = soundLibraryFile(kind, processFolder(TARGET) + "sound.lib");
        if (made[int(kind)].empty())
            std::abort();
    }
    return made[int(kind)];
}

Boolean isOfKind(FUZZ_LIBRARY_KIND kind, const TY_PATH *path)
{
    switch (kind) {
    case FUZZ_LIBRARY_KIND::BRUSH: return BRUSH_LIBRARY::isBrushLibrary(path);
    case FUZZ_LIBRARY_KIND::PATTERN: return PATTERN_LIBRARY::isPatternLibrary(path);
    case FUZZ_LIBRARY_KIND::TEXTURE: return TEXTURE_LIBRARY::isTextureLibrary(path);
    case FUZZ_LIBRARY_KIND::MEDIUM: return KIND_CHECK::isLibraryOfKind(path, "MEDIUM_LIBRARY", 20);
    }
    return FALSE;
}

// The members of the root's element list, at most MOST_MEMBERS.
std::vector<PERS_OBJECT *> elementsOf(PERS_OBJECT_FILE &library)
{
    std::vector<PERS_OBJECT *> members;
    PERS_OBJECT *root = nullptr;
    library.viewRoot(&root);
    auto *library_root = dynamic_cast<LIBRARY_ROOT *>(root);
    if (errorPending() || library_root == nullptr)
        return members;
    if (auto *patterns = dynamic_cast<PATTERN_LIBRARY_ROOT *>(root))
        readStoreTiles(patterns->viewRasterFile(), 4);
    PERS_LINKED_LIST *list = library_root->viewElementList();
    if (list == nullptr)
        return members;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending() && members.size() < MOST_MEMBERS;
         list->viewNext(&member, &found))
        members.push_back(member);
    resetErrorState();
    return members;
}

void readTexture(TEXTURE *texture)
{
    if (texture == nullptr)
        return;
    char name[256] = {};
    texture->viewName(name);
    texture->viewLibraryName(name);
    readStoreTiles(texture->viewImage(), 8);
    readStoreTiles(texture->viewSecondImage(), 8);
}

void readMedia(MEDIA *media)
{
    if (media == nullptr)
        return;
    char name[256] = {};
    media->viewName(name);
    MEDIUM_ELEMENT_LIST *media_list = media->viewMediumList();
    if (media_list == nullptr)
        return;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    int count = 0;
    for (media_list->viewFirst(&member, &found); found && !errorPending() && count < MOST_MEMBERS;
         media_list->viewNext(&member, &found), ++count) {
        if (auto *medium = dynamic_cast<MEDIUM *>(member)) {
            medium->viewName(name);
            readTexture(medium->viewTexture());
        }
    }
    resetErrorState();
}

void readLibrary(FUZZ_LIBRARY_KIND kind, const TY_PATH *path)
{
    switch (kind) {
    case FUZZ_LIBRARY_KIND::BRUSH: {
        BRUSH_LIBRARY library(path, nullptr);
        library.acquire(TRUE);
        if (errorPending())
            return;
        elementsOf(library);
        OP_RASTER_MGR *mgr = nullptr;
        library.viewOpRasterMgr(&mgr);
        resetErrorState();
        library.release(TRUE);
        return;
    }
    case FUZZ_LIBRARY_KIND::PATTERN: {
        PATTERN_LIBRARY library(path);
        library.acquire(TRUE);
        if (errorPending())
            return;
        const size_t count = elementsOf(library).size();
        for (size_t i = 0; i < count + 1 && !errorPending(); ++i) {
            PATTERN_ELMT *element = nullptr;
            library.viewElementAt(Ordinal(i), &element);
            if (errorPending() || element == nullptr)
                break;
            char name[PATTERN_NAME_BYTES + 1] = {};
            element->viewName(name);
            readStoreTiles(element->viewStore(), 8);
            readStoreTiles(element->viewPreview(), 8);
        }
        resetErrorState();
        library.release(TRUE);
        return;
    }
    case FUZZ_LIBRARY_KIND::TEXTURE: {
        TEXTURE_LIBRARY library(path);
        library.acquire(TRUE);
        if (errorPending())
            return;
        for (PERS_OBJECT *member : elementsOf(library))
            readTexture(dynamic_cast<TEXTURE *>(member));
        resetErrorState();
        TEXTURE *found = nullptr;
        library.findTexture("Bark", &found);
        resetErrorState();
        vfsPath *folder = nullptr;
        library.viewOpRasterDirName(&folder);
        resetErrorState();
        library.release(TRUE);
        return;
    }
    case FUZZ_LIBRARY_KIND::MEDIUM: {
        MEDIUM_LIBRARY library(path);
        library.acquire(TRUE);
        if (errorPending())
            return;
        for (PERS_OBJECT *member : elementsOf(library))
            readMedia(dynamic_cast<MEDIA *>(member));
        resetErrorState();
        MEDIA *media = nullptr;
        Boolean found = FALSE;
        library.findMedia("Chalk", &media, &found);
        resetErrorState();
        library.release(TRUE);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startProcessSession(TARGET);
    resetErrorState();
    if (size == 0)
        return 0;
    const auto kind = FUZZ_LIBRARY_KIND(data[0] & 3);
    const std::string path = processFolder(TARGET) + "input.lib";
    if ((data[0] & 4) != 0) {
        std::vector<uint8_t> bytes = soundLibrary(kind);
        applyBytePatches(bytes, data, size, 1);
        writeFileBytes(path, bytes.data(), bytes.size());
    } else {
        writeFileBytes(path, data + 1, size - 1);
    }
    TY_PATH where(path.c_str());
    isOfKind(kind, &where);
    resetErrorState();
    readLibrary(kind, &where);
    resetErrorState();
    return 0;
}
