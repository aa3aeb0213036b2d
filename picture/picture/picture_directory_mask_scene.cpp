// The picture directory makes the mask scenes of its folder.
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/mask_scene.h"

// Makes a grey mask scene on a file in the directory's own folder and hands it out through
// scene_ptr. That pointer is cleared before the arguments are checked, so on every failure the
// caller gets null with nothing left to free, but scene_ptr itself must not be null.
void PICTURE_DIRECTORY::createMaskScene(const char *file_name, MASK_SCENE **scene_ptr, MASK_SCENE_HOST *host,
                                        LENS *lens)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE_DIRECTORY::createMaskScene( char *, MASK_SCENE **, BRED *, LENS * )";
    *scene_ptr = nullptr;
    if (file_name == nullptr || file_name[0] == '\0' || host == nullptr || lens == nullptr || viewPath() == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    TY_PATH path(viewPath()->viewString());
    path.setFileName(file_name);
    if (errorPending())
        return;
    MASK_SCENE *scene = checkedNew<MASK_SCENE>(where, &path);
    if (scene == nullptr)
        return;
    // Grey keeps one level a pixel in the picture file, which is all a mask
    // has.
    scene->setUp(OTYPE_GRAYA, host, lens);
    if (!errorPending()) {
        *scene_ptr = scene;
        return;
    }
    NESTED_LEVEL cleanup;
    // Asked before forceClose(), which gives up the acquisitions and with them the answer. A scene
    // that was never acquired leaves the disk alone, since a file at that path may not be its own.
    const Boolean made = scene->isAcquired();
    if (made)
        scene->forceClose();
    clearError();
    delete scene;
    if (made) {
        OS_FILE disk(&path);
        disk.removeDiskFile();
        clearError();
    }
}
