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
    UserFoldersSandbox()
    {
        std::string pattern = ::testing::TempDir() + "lw-user-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            root = pattern + "/";
        else
            root = ::testing::TempDir();
        ::setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

private:
    std::string root;
};

// Set at static initialisation, before any fixture can make a session.
::testing::Environment *const sandbox = ::testing::AddGlobalTestEnvironment(new UserFoldersSandbox);

} // namespace
