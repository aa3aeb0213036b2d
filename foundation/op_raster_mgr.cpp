#include "foundation/op_raster_mgr.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {
const char SCRATCH_PREFIX[] = "store_";
const char PICTURE_PREFIX[] = "pic_";
constexpr int32_t MIN_NAME_DIGITS = 5;

int32_t &nameCounter()
{
    static int32_t counter = 0;
    return counter;
}

bool hasGeneratedForm(const char *name, const char *prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0)
        return false;
    const char *digits = name + prefixLength;
    size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9')
        ++count;
    return count >= size_t(MIN_NAME_DIGITS) && digits[count] == '\0';
}

// Removes the folder and the folders below it that hold nothing else.
// Links are never followed (a listing shows them as other entries).
void removeEmptyFolders(const std::string &path)
{
    std::vector<FOLDER_ENTRY> entries;
    if (!listFolder(path.c_str(), &entries))
        return;
    for (const FOLDER_ENTRY &entry : entries)
        if (entry.kind == PATH_FOLDER)
            removeEmptyFolders(path + (path.back() == '/' ? "" : "/") + entry.name);
    removeFolderIfEmpty(path.c_str());
}
}

OP_RASTER_MGR::OP_RASTER_MGR(vfsPath *folderPath, PERS_OBJECT_FILE *owner) : file(owner)
{
    CALL_GUARD guard;
    if (folderPath == nullptr)
        return;
    folder = new (std::nothrow) TY_PATH(*folderPath);
    if (folder == nullptr) {
        reportOutOfMemory("OP_RASTER_MGR::OP_RASTER_MGR( vfsPath *, PERS_OBJECT_FILE * )");
        return;
    }
    // Names are put into the folder, never in place of its last component.
    if (!folder->isFolderPath())
        folder->append("/");
}

OP_RASTER_MGR::OP_RASTER_MGR(PERS_OBJECT_FILE *owner) : file(owner) {}

OP_RASTER_MGR::~OP_RASTER_MGR()
{
    delete folder;
    delete lastScratchPath;
}

int32_t OP_RASTER_MGR::viewNameCounter() { return nameCounter(); }

Boolean OP_RASTER_MGR::isGeneratedName(const char *name)
{
    if (name == nullptr)
        return FALSE;
    return (hasGeneratedForm(name, SCRATCH_PREFIX) || hasGeneratedForm(name, PICTURE_PREFIX)) ? TRUE : FALSE;
}

// A manager without a folder names its rasters through its object file
// only; it has no folder to put scratch files in.
Boolean OP_RASTER_MGR::ensureFolder(const char *where)
{
    CALL_GUARD guard;
    if (folder == nullptr) {
        reportInvalidInvocation(where);
        return FALSE;
    }
    Boolean existed = FALSE;
    OS_FILE::createDirectory(folder, &existed);
    return errorPending() ? FALSE : TRUE;
}

// A picture name is taken by creating its file exclusively, in one step of
// the file system, so that no one else, in this program or another working
// in the same folder, gets it before the caller writes the picture over the
// empty file.  A scratch name is only tested: the page caches and scratch
// stores use it as the name of a file they may never write, and delete only
// files they made themselves, so a reserved empty file would stay behind.
void OP_RASTER_MGR::_genRasterFileName(const char *prefix)
{
    CALL_GUARD guard;
    const char where[] = "OP_RASTER_MGR::_genRasterFileName( char * )";
    const bool reserve = std::strcmp(prefix, PICTURE_PREFIX) == 0;
    for (;;) {
        if (nameCounter() == INT32_MAX) {
            reportError(-1521, "No unique file name could be made", where);
            return;
        }
        TY_PATH *trial = new (std::nothrow) TY_PATH(*folder);
        if (trial == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        const int32_t n = nameCounter()++;
        std::snprintf(nameBuffer, sizeof nameBuffer, "%s%05d", prefix, int(n));
        trial->setFileName(nameBuffer);
        const bool created = reserve && createFileExclusive(trial->viewString());
        // Anything already at the path (a file, a folder) uses the number up.
        const bool taken = !created && pathKind(trial->viewString()) != PATH_NONE;
        delete trial;
        if (created || (!reserve && !taken))
            return;
        if (!taken) {
            nameBuffer[0] = '\0';
            reportError(-1520, "File create error", where);
            return;
        }
    }
}

void OP_RASTER_MGR::genScratchPathName(vfsPath **out)
{
    CALL_GUARD guard;
    const char where[] = "OP_RASTER_MGR::genScratchPathName( vfsPath ** )";
    if (!ensureFolder(where))
        return;
    _genRasterFileName(SCRATCH_PREFIX);
    if (errorPending())
        return;
    TY_PATH *path = new (std::nothrow) TY_PATH(*folder);
    if (path == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    path->setFileName(nameBuffer);
    delete lastScratchPath;
    lastScratchPath = path;
    *out = path;
}

void OP_RASTER_MGR::genPicturePathName(char **out)
{
    CALL_GUARD guard;
    if (!ensureFolder("OP_RASTER_MGR::genPicturePathName( char ** )"))
        return;
    _genRasterFileName(PICTURE_PREFIX);
    if (errorPending())
        return;
    *out = nameBuffer;
}

void OP_RASTER_MGR::emptyFolder()
{
    CALL_GUARD guard;
    if (folder == nullptr || pathKind(folder->viewString()) != PATH_FOLDER)
        return;
    std::vector<FOLDER_ENTRY> entries;
    if (!listFolder(folder->viewString(), &entries))
        return;
    for (const FOLDER_ENTRY &entry : entries) {
        if (entry.kind != PATH_PLAIN_FILE || !isGeneratedName(entry.name.c_str()))
            continue;
        std::string path = std::string(folder->viewString()) + entry.name;
        if (!deleteFile(path.c_str())) {
            reportError(-1519, "Delete file error", "OP_RASTER_MGR::emptyFolder( )");
            return;
        }
    }
}

void OP_RASTER_MGR::removeFolder()
{
    CALL_GUARD guard;
    if (folder == nullptr || pathKind(folder->viewString()) != PATH_FOLDER)
        return;
    // The files go first; the folders they leave empty follow, innermost
    // first.
    OS_FILE::removeDirectory(folder);
    if (errorPending())
        return;
    removeEmptyFolders(folder->viewString());
}

void removeRasterFile(vfsPath *path)
{
    CALL_GUARD guard;
    if (path == nullptr || !OS_FILE::exists(path))
        return;
    path->removeFile();
}
