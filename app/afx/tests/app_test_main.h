// The test programs of the application's folders run on Qt's offscreen
// platform with one application object, keep their settings, caches and
// Qt's runtime folder in a fresh folder removed at the end, and have their
// dialogs answered by the scripted hook.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

inline int runAppTests(int argc, char **argv, const char *name)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = ::testing::TempDir() + "lw-" + name + "-XXXXXX";
    std::string root = ::mkdtemp(pattern.data()) != nullptr ? pattern + "/" : ::testing::TempDir();
    ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
    // Qt keeps its runtime folder there too, not in the temporary folder.
    ::setenv("XDG_RUNTIME_DIR", (root + "runtime").c_str(), 1);
    // Message boxes and dialogs answer from the scripted hook (cancel when
    // a test gave no answer) rather than wait for a person.
    ::setenv("LW_SCRIPTED_ANSWERS", "", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
