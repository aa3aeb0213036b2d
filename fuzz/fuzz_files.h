// Whole files for the fuzz targets: reading one, writing one, and applying
// an input's byte patches to the bytes of a valid file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
