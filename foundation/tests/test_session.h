// TEST_SESSION: the session services a test of the storage layers installs
// in place of the editor's session.  It keeps what storage needs and no
// more: a cache manager (with its page pool), a loaded-page list, a scratch
// folder with its scratch names, and the undo level count.  Progress calls
// do nothing; messages are recorded for the test to read.  Library caches,
// the background colour and the current picture belong to higher layers:
// asking for one here reports -19800.
//
// Like the session, it installs itself for its lifetime; at most one lives
// at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/loaded_page_list.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

class TEST_SESSION : public SESSION_SERVICES {
public:
    // A message shown through the services.
    struct SHOWN_MESSAGE {
        int32_t textId;
        int32_t captionId;
        int32_t style;
    };

    // Over a scratch folder (a folder path ending in '/'), or a fresh one
    // of the test's own when none is given; `undoLevels` undo steps.
    explicit TEST_SESSION(int32_t undoLevels = 1, const char *scratchFolder = nullptr) : undoLevels(undoLevels)
    {
        static int32_t sessions = 0;
        ownFolder = scratchFolder == nullptr;
        folder = ownFolder ? systemTempFolder() + "lw-test-session-" + std::to_string(currentProcessId()) + "-" +
                                 std::to_string(++sessions) + "/"
                           : std::string(scratchFolder);
        if (folder.back() != '/')
            folder += '/';
        createFolder(folder.c_str());
        SESSION_SERVICES::install(this);
        cacheManager = new CACHE_MANAGER();
        TY_PATH path(folder.c_str());
        scratchNames = new OP_RASTER_MGR(&path, nullptr);
        scratchNames->emptyFolder();
        loadedPageList = new LOADED_PAGE_LIST(1500000);
    }
    ~TEST_SESSION() override
    {
        delete loadedPageList;
        scratchNames->emptyFolder();
        delete scratchNames;
        if (ownFolder)
            removeFolderIfEmpty(folder.c_str());
        // The pool goes last: the other members give their blocks back to it.
        delete cacheManager;
        if (SESSION_SERVICES::current() == this)
            SESSION_SERVICES::install(nullptr);
    }
    TEST_SESSION(const TEST_SESSION &) = delete;
    TEST_SESSION &operator=(const TEST_SESSION &) = delete;

    void viewCacheManager(CACHE_MANAGER **out) const override { *out = cacheManager; }
    void viewLoadedPageList(LOADED_PAGE_LIST **out) const override { *out = loadedPageList; }
    SCRATCH_MANAGER *viewScratchManager() const override { return nullptr; }
    OP_RASTER_MGR *viewScratchNames() const override { return scratchNames; }
    int32_t viewUndoLevelCount() const override { return undoLevels; }

    void beginProgressStep() override {}
    void reportProgressCount(int32_t, int32_t) override {}
    void reportProgress(float) override {}
    void endProgressStep() override {}
    void updateBeachBall() override {}
    void showMessage(int32_t textId, int32_t captionId, int32_t style) override
    {
        shown.push_back({textId, captionId, style});
    }

    void viewBackgroundColor(COLOR **out) override { refuse(out, "TEST_SESSION::viewBackgroundColor"); }
    void viewCurrentPicture(STORE_PICTURE **out) const override { *out = nullptr; }
    void viewBrushLibCache(BRUSH_LIB_CACHE **out) override { refuse(out, "TEST_SESSION::viewBrushLibCache"); }
    void viewPatternLibCache(PATTERN_LIB_CACHE **out) override { refuse(out, "TEST_SESSION::viewPatternLibCache"); }
    void viewTextureLibCache(TEXTURE_LIB_CACHE **out) override { refuse(out, "TEST_SESSION::viewTextureLibCache"); }
    void viewPictureCache(PICTURE_CACHE **out) override { refuse(out, "TEST_SESSION::viewPictureCache"); }

    const std::string &viewFolder() const { return folder; }

    // The messages shown so far, oldest first.
    std::vector<SHOWN_MESSAGE> shown;

protected:
    template <class T>
    static void refuse(T **out, const char *where)
    {
        *out = nullptr;
        reportError(-19800, "session is not initialized", where);
    }

private:
    int32_t undoLevels;
    bool ownFolder = true;
    std::string folder;
    CACHE_MANAGER *cacheManager = nullptr;
    OP_RASTER_MGR *scratchNames = nullptr;
    LOADED_PAGE_LIST *loadedPageList = nullptr;
};
