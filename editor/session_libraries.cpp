// The session's library caches and library folders, and its picture cache.
#include <new>
#include <string>

#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "picture/libraries/library_caches.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "platform/user_folders.h"
#include "resources/string_table.h"

namespace {

std::string &libraryFolderSetting()
{
    static std::string folder;
    return folder;
}

// Makes the object on first use; code 1 when it cannot be made, and errors
// of its construction pass through (the half-made object goes again).
template <class T, class... ARGS>
void makeOnFirstUse(T **slot, const char *where, ARGS... args)
{
    CALL_GUARD guard;
    if (*slot != nullptr)
        return;
    *slot = checkedNew<T>(where, args...);
}

// A library folder: the library folder and a folder name of the string
// table.
TY_PATH libraryFolder(const char *name)
{
    TY_PATH path(SESSION::viewLibraryFolder());
    path.setDirName(name);
    return path;
}

} // namespace

// String-table folder names end in '/'; paths add their own.
std::string SESSION::folderName(int32_t id)
{
    std::string name = ::loadString(id);
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

void SESSION::setLibraryFolder(const char *folderPath)
{
    libraryFolderSetting() = folderPath != nullptr ? folderPath : "";
}

const char *SESSION::viewLibraryFolder()
{
    std::string &folder = libraryFolderSetting();
    if (folder.empty()) {
        std::string data = userDataFolder();
        folder = data.empty() ? std::string(TY_PATH(1).viewString()) : data + "lensworks/";
        createFolderPath(folder);
    }
    return folder.c_str();
}

void SESSION::viewBrushLibCache(BRUSH_LIB_CACHE **out)
{
    makeOnFirstUse(&brushLibCache, "SESSION::viewBrushLibCache( BRUSH_LIB_CACHE ** )");
    *out = brushLibCache;
}

void SESSION::viewPatternLibCache(PATTERN_LIB_CACHE **out)
{
    makeOnFirstUse(&patternLibCache, "SESSION::viewPatternLibCache( PATTERN_LIB_CACHE ** )");
    *out = patternLibCache;
}

void SESSION::viewTextureLibCache(TEXTURE_LIB_CACHE **out)
{
    makeOnFirstUse(&textureLibCache, "SESSION::viewTextureLibCache( TEXTURE_LIB_CACHE ** )");
    *out = textureLibCache;
}

void SESSION::viewPictureCache(PICTURE_CACHE **out)
{
    makeOnFirstUse(&pictureCache, "SESSION::viewPictureCache( PICTURE_CACHE ** )");
    *out = pictureCache;
}

// The folder on disk comes first (one already there stays), then the
// directory object over it in its field and slot.  A failure keeps
// nothing, so that the next request tries again.
template <class DIRECTORY>
void SESSION::makeFolderOnFirstUse(DIRECTORY **field, int32_t slot, const char *name, const char *where)
{
    CALL_GUARD guard;
    if (*field != nullptr)
        return;
    TY_PATH folder = libraryFolder(name);
    Boolean did_exist = FALSE;
    OS_FILE::createDirectory(&folder, &did_exist);
    if (errorPending())
        return;
    makeOnFirstUse(field, where, static_cast<const TY_PATH *>(&folder));
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete *field;
        *field = nullptr;
        return;
    }
    slots[slot] = *field;
}

void SESSION::viewCurrentBrushLibDir(BRUSH_LIB_DIRECTORY **out)
{
    makeFolderOnFirstUse(&brushLibDir, 18, folderName(5010).c_str(), "SESSION::viewCurrentBrushLibDir( )");
    *out = brushLibDir;
}

void SESSION::viewCurrentPatternLibDir(PATTERN_LIB_DIRECTORY **out)
{
    makeFolderOnFirstUse(&patternLibDir, 21, ::loadString(1159), "SESSION::viewCurrentPatternLibDir( )");
    *out = patternLibDir;
}

void SESSION::viewCurrentTextureLibDir(TEXTURE_LIB_DIRECTORY **out)
{
    makeFolderOnFirstUse(&textureLibDir, 22, folderName(5009).c_str(), "SESSION::viewCurrentTextureLibDir( )");
    *out = textureLibDir;
}

void SESSION::viewCurrentPicDir(PICTURE_DIRECTORY **out)
{
    makeFolderOnFirstUse(&pictureDir, 16, "picture_folder", "SESSION::viewCurrentPicDir( )");
    *out = pictureDir;
}

// The folders go before the caches; the caches delete their libraries.
void SESSION::deleteLibraryObjects()
{
    for (int32_t slot : {16, 18, 21, 22})
        slots[slot] = nullptr;
    delete pictureDir;
    pictureDir = nullptr;
    delete brushLibDir;
    delete patternLibDir;
    delete textureLibDir;
    delete brushLibCache;
    delete patternLibCache;
    delete textureLibCache;
    delete pictureCache;
    brushLibDir = nullptr;
    patternLibDir = nullptr;
    textureLibDir = nullptr;
    brushLibCache = nullptr;
    patternLibCache = nullptr;
    textureLibCache = nullptr;
    pictureCache = nullptr;
}
