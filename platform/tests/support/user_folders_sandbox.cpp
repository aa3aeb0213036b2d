// Tests make sessions, which keep their folders and settings
// in the user's data and config folders.  Before any test runs, those are
// pointed at a fresh folder of this test program, removed at its end, so
// that no test ever touches the real home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class UserFoldersSandbox : public ::testing::Environment {
public:
    // Made when the tests start, not before: a program (or a shard of one)
    // with no test to run neither sets up nor tears down its environments.
    void SetUp() override
    {
        // A test program started by another (a child that a test kills
        // or that ends at once) uses its parent's folder, which the parent
        // removes.
        if (const char *inherited = ::getenv(kRootVariable); inherited != nullptr && *inherited != '\0') {
            root = inherited;
        } else {
            std::string pattern = ::testing::TempDir() + "lw-user-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                root = pattern + "/";
                owned = true;
            } else {
                root = ::testing::TempDir();
            }
            ::setenv(kRootVariable, root.c_str(), 1);
        }
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    }
    void TearDown() override
    {
        if (!owned)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

private:
    static constexpr const char *kRootVariable = "LW_TEST_USER_FOLDERS";
    std::string root;
    bool owned = false;
};

// Registered at static initialisation; set up before any test runs.
::testing::Environment *const sandbox = ::testing::AddGlobalTestEnvironment(new UserFoldersSandbox);

} // namespace
