// The add-in's tests: every user folder points into a fresh temporary
// folder, never the user's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

// Runs the tests with the home, XDG and runtime folders set inside one temporary folder, so code
// that finds its folders through the environment writes there, and returns the tests' result.
int main(int argc, char **argv)
{
    std::string pattern = ::testing::TempDir() + "addin-tests-XXXXXX";
    std::string root = ::mkdtemp(pattern.data()) != nullptr ? pattern + "/" : ::testing::TempDir();
    ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
    ::setenv("HOME", (root + "home").c_str(), 1);
    ::mkdir((root + "runtime").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (root + "runtime").c_str(), 1);
    ::setenv("ADDIN_TEST_ROOT", root.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    // Removes pattern, not root: when mkdtemp fails, root is the shared test folder, which must
    // stay.
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
