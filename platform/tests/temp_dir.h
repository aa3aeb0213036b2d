// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TEMP_DIR {
public:
    // Made in the test's temporary folder, or in another folder (ending in
    // '/') where a test needs a second file system.
    explicit TEMP_DIR(const std::string &base = ::testing::TempDir())
    {
        std::string pattern = base + "lwtestXXXXXX";
        char *made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        root = pattern + "/";
    }
    ~TEMP_DIR()
    {
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    TEMP_DIR(const TEMP_DIR &) = delete;
    TEMP_DIR &operator=(const TEMP_DIR &) = delete;

    // The folder, ending in '/', or a path inside it.
    std::string path(const std::string &relative = "") const { return root + relative; }

    // Writes a file with the given bytes; returns its path.
    std::string write(const std::string &relative, const std::string &bytes) const
    {
        std::string p = path(relative);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

    static std::string read(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string root;
};
