// A session over a scratch folder of the test's own, and small helpers for
// the page tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_pool.h"
#include "foundation/v787_file_journal.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

// Plain files in a folder whose names start with the prefix, leaving out
// the journal an open store keeps beside its file between commits.
inline int storeFilesIn(const std::string &folder, const std::string &prefix = "")
{
    std::vector<FOLDER_ENTRY> entries;
    listFolder(folder.c_str(), &entries);
    const std::string journal = V787_JOURNAL::pathFor("");
    int n = 0;
    for (const FOLDER_ENTRY &e : entries) {
        const std::string &name = e.name;
        const bool isJournal =
            name.size() > journal.size() && name.compare(name.size() - journal.size(), journal.size(), journal) == 0;
        n += e.kind == PATH_PLAIN_FILE && name.rfind(prefix, 0) == 0 && !isJournal ? 1 : 0;
    }
    return n;
}

// Over the session services of a layer's tests (TEST_SESSION, or one of a
// higher layer that adds what that layer's stores need).
template <class SESSION_TYPE>
class PageSessionTestOf : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char &ch : name)
            ch = std::isalnum((unsigned char)ch) ? ch : '_';
        folder = systemTempFolder() + "lw-page-test-" + std::to_string(currentProcessId()) + "-" + name + "/";
        session = new SESSION_TYPE(undoLevels, folder.c_str());
        ASSERT_FALSE(errorPending());
        CACHE_MANAGER *manager = nullptr;
        session->viewCacheManager(&manager);
        pool = manager->viewPool();
        setConsoleCapture(&console);
    }
    void TearDown() override
    {
        setConsoleCapture(nullptr);
        delete session;
        removeFolderIfEmpty(folder.c_str());
        resetErrorState();
    }

    // The stores' files in the scratch folder.
    int scratchFiles() const { return storeFilesIn(folder); }

    PAGE *newPage(int32_t n, int32_t size, unsigned char fill)
    {
        PAGE *page = nullptr;
        pool->allocate(size, &page);
        EXPECT_NE(page, nullptr);
        page->setPageNo(n);
        for (int32_t i = 0; i < size; ++i)
            page->data[i] = fill;
        page->notLoaded = FALSE;
        return page;
    }

    std::string folder;
    std::string console;
    // The undo steps of the session's caches; set before SetUp.
    int32_t undoLevels = 1;
    SESSION_TYPE *session = nullptr;
    PAGE_POOL *pool = nullptr;
};

using PageSessionTest = PageSessionTestOf<TEST_SESSION>;
