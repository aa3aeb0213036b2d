// A fixture whose user data and config folders are a fresh temporary
// folder, so that each test's sessions start from nothing: no application
// folder, no settings file, no media library.
#pragma once

#include <cstdlib>
#include <string>

#include "editor/session.h"
#include "foundation/tests/library_test.h"
#include "platform/tests/temp_dir.h"

class SessionFoldersTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        keep("XDG_DATA_HOME", &oldData);
        keep("XDG_CONFIG_HOME", &oldConfig);
        ::setenv("XDG_DATA_HOME", dir.path("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.path("config").c_str(), 1);
        SESSION::setLibraryFolder(nullptr);
        // A scratch folder an earlier test named (and removed) would be
        // made again by the next session and left behind.
        SESSION::setScratchFolder(nullptr);
    }
    void TearDown() override
    {
        SESSION::setLibraryFolder(nullptr);
        SESSION::setScratchFolder(nullptr);
        ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        LibraryTest::TearDown();
    }

    std::string appFolder() const { return dir.path("data/lensworks/"); }
    std::string settingsPath() const { return dir.path("config/lensworks/lensworks.ini"); }

    TEMP_DIR dir;

private:
    static void keep(const char *name, std::string *out)
    {
        const char *value = std::getenv(name);
        *out = value != nullptr ? value : "";
    }
    std::string oldData;
    std::string oldConfig;
};
