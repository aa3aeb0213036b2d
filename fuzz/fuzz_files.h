// Whole files for the fuzz targets: a folder and a file name of the
// process, reading and
// writing a file, a valid object file to start from, and applying an
// input's byte patches to the bytes of a valid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"

// The folder of this process for the target named `name` (a process runs
// one target): under $TMPDIR when it is set, else in memory (/dev/shm) when
// that is writable, else under /tmp.  Made on first use and removed with
// all it holds when the process exits, so that a run leaves nothing behind.
inline const std::string &processFolder(const char *name)
{
    // Never destroyed: the exit handler that removes the folder reads it.
    static const std::string &path = *[name] {
        const char *tmpdir = std::getenv("TMPDIR");
        std::string base = tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir)
                           : ::access("/dev/shm", W_OK) == 0     ? std::string("/dev/shm")
                                                                  : std::string("/tmp");
        if (base.back() != '/')
            base += '/';
        auto *made = new std::string(base + name + "_" + std::to_string(::getpid()) + "/");
        ::mkdir(made->c_str(), 0700);
        return made;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

// A file of this process for the target named `name`, in its folder.
inline std::string processFilePath(const char *name)
{
    return processFolder(name) + name;
}

// Keeps a session's folders, media library and settings out of the user's
// home: the data and config folders become folders of this process.
inline void useProcessUserFolders(const char *name)
{
    const std::string base = processFolder(name) + "user/";
    ::setenv("XDG_DATA_HOME", (base + "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "config").c_str(), 1);
}

// The file's bytes; none when it cannot be opened.
inline std::vector<uint8_t> readFileBytes(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    int c;
    while ((c = std::fgetc(in)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    return bytes;
}

// False when the file cannot be made.
inline bool writeFileBytes(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return true;
}

// From `start` on, every four input bytes are a patch: three bytes of
// offset (low byte first, taken modulo the size of `bytes`, which must not
// be empty) and the byte to put there.
inline void applyBytePatches(std::vector<uint8_t> &bytes, const uint8_t *data, size_t size, size_t start)
{
    for (size_t i = start; i + 4 <= size; i += 4) {
        size_t offset = (size_t(data[i]) | (size_t(data[i + 1]) << 8) | (size_t(data[i + 2]) << 16)) % bytes.size();
        bytes[offset] = data[i + 3];
    }
}

// A valid object file to patch: made new at `path`, its root made by
// `makeRoot` (after the file is created) and saved; answers its bytes.
inline std::vector<uint8_t> savedObjectFileBytes(const std::string &path, const std::function<PERS_OBJECT *()> &makeRoot)
{
    std::remove(path.c_str());
    TY_PATH ty(path.c_str());
    {
        NUMBERED_PERS_FILE file(&ty);
        file.create(0);
        PERS_OBJECT *root = makeRoot();
        file.addObject(root);
        file.setRoot(root);
        file.commit();
        file.release(FALSE);
    }
    resetErrorState();
    return readFileBytes(path);
}
