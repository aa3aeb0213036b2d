#include "editor/session.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/cache_manager.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/loaded_page_list.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/scratch_manager.h"
#include "platform/message_host.h"
#include "platform/temp_folder.h"
#include "resources/string_table.h"

SESSION *SESSION::theSession = nullptr;
int32_t SESSION::undoLevelCount = 1;

namespace {
// The scratch folder setting; empty until set, then the default applies.
std::string &scratchFolderSetting()
{
    static std::string folder;
    return folder;
}

// Whether the folder is this process's own default one, which the session
// may remove once it is empty.
bool &scratchFolderIsDefault()
{
    static bool isDefault = false;
    return isDefault;
}
}

void SESSION::setScratchFolder(const char *folderPath)
{
    std::string &folder = scratchFolderSetting();
    folder = folderPath != nullptr ? folderPath : "";
    scratchFolderIsDefault() = false;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
}

// Each process gets a folder of its own by default, so that two sessions
// running at once never clear each other's scratch files.
const char *SESSION::viewScratchFolder()
{
    std::string &folder = scratchFolderSetting();
    if (folder.empty()) {
        folder = systemTempFolder() + "lensworks-scratch-" + std::to_string(currentProcessId()) + "/";
        scratchFolderIsDefault() = true;
    }
    return folder.c_str();
}

SESSION::SESSION()
{
    CALL_GUARD guard;
    theSession = this;
    SESSION_SERVICES::install(this);
    cacheManager = new (std::nothrow) CACHE_MANAGER();
    if (cacheManager == nullptr)
        reportOutOfMemory("SESSION::SESSION()");
    makeScratchManager();
    loadedPageList = new (std::nothrow) LOADED_PAGE_LIST(1500000);
    if (loadedPageList == nullptr)
        reportOutOfMemory("SESSION::SESSION()");
    sessionPixVec = new (std::nothrow) SESSION_PIX_VEC(OTYPE_RGBA);
    if (!sessionPixVec)
        reportOutOfMemory("SESSION::SESSION()");
}

// Scratch files an earlier run left behind go before anything is made.
void SESSION::makeScratchManager()
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    TY_PATH folder(viewScratchFolder());
    scratchManager = new (std::nothrow) SCRATCH_MANAGER(&folder);
    if (scratchManager == nullptr) {
        reportOutOfMemory("SESSION::SESSION()");
        return;
    }
    if (errorPending())
        return;
    scratchManager->clearScratchFolder();
}

SESSION::~SESSION()
{
    CALL_GUARD guard;
    deleteLibraryObjects();
    delete sessionPixVec;
    delete scratchPixVecList;
    delete loadedPageList;
    loadedPageList = nullptr;
    // The pool goes last: persistent objects of the other members give
    // their blocks back to it.
    delete scratchManager;
    scratchManager = nullptr;
    if (scratchFolderIsDefault())
        removeFolderIfEmpty(viewScratchFolder());
    delete backgroundColor;
    backgroundColor = nullptr;
    delete cacheManager;
    cacheManager = nullptr;
    if (theSession == this)
        theSession = nullptr;
    if (SESSION_SERVICES::current() == this)
        SESSION_SERVICES::install(nullptr);
}

OP_RASTER_MGR *SESSION::viewScratchNames() const
{
    return scratchManager != nullptr ? scratchManager->viewRasterManager() : nullptr;
}

void SESSION::viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const
{
    *picture_ptr_ptr = currentPicture;
}

void SESSION::releaseTmpStore(PIX_STORE **store)
{
    SCRATCH_MANAGER::releaseTmpStore(scratchManager, store);
}

void SESSION::viewBackgroundColor(COLOR **color_ptr_ptr)
{
    CALL_GUARD guard;
    if (backgroundColor == nullptr) {
        COLOR *made = checkedNew<RGB_COLOR>("SESSION::viewBackgroundColor( COLOR ** )",
                                            newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (made == nullptr)
            return;
        made->setRGB(1.0f, 1.0f, 1.0f);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete made;
            return;
        }
        backgroundColor = made;
    }
    *color_ptr_ptr = backgroundColor;
}

void SESSION::setBackgroundColor(COLOR *color)
{
    CALL_GUARD guard;
    COLOR *own = nullptr;
    viewBackgroundColor(&own);
    if (errorPending() || color == nullptr) return;
    own->setColor(color);
}

// Progress display is not wired to a host yet: the calls are quiet no-ops.
void SESSION::beginProgressStep() {}
void SESSION::reportProgressCount(int32_t, int32_t) {}
void SESSION::reportProgress(float) {}
void SESSION::endProgressStep() {}
void SESSION::updateBeachBall() {}

void SESSION::showMessage(int32_t textId, int32_t captionId, int32_t style)
{
    CALL_GUARD guard;
    MESSAGE_HOST *host = currentMessageHost();
    if (!host)
        return;
    if (captionId > 0 && style != 0)
        host->showMessageBox(::loadString(textId), ::loadString(captionId), style);
    else
        host->showMessageDialog(::loadString(textId));
}

void SESSION::loadString(char *buffer, size_t size, int32_t id)
{
    CALL_GUARD guard;
    if (size == 0)
        return;
    const char *text = ::loadString(id);
    size_t n = std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

void SESSION::viewScratchPixVecList(PIX_VEC_LIST **list_ptr_ptr)
{
    CALL_GUARD guard;
    *list_ptr_ptr = nullptr;
    if (!scratchPixVecList) {
        scratchPixVecList =
            checkedNew<PIX_VEC_LIST>("SESSION::viewScratchPixVecList( PIX_VEC_LIST ** )", 16384, OTYPE_RGBA);
        if (scratchPixVecList == nullptr)
            return;
    }
    *list_ptr_ptr = scratchPixVecList;
}
