// What the comparisons with ImageMagick share: whether its `convert` runs
// here, and RGBA pictures written as and read back from binary PPM (the
// alpha dropped on the way out, 255 on the way in).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline bool haveImageMagick()
{
    return std::system("/usr/local/bin/convert -version >/dev/null 2>&1") == 0 ||
           std::system("convert -version >/dev/null 2>&1") == 0;
}

inline void writePpm(const std::string &path, const std::vector<uint8_t> &rgba, int32_t w, int32_t h)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (size_t i = 0; i < rgba.size(); i += 4)
        out.write(reinterpret_cast<const char *>(&rgba[i + 1]), 3);
}

inline std::vector<uint8_t> readPpmAsRgba(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char *>(rgb.data()), std::streamsize(rgb.size()));
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {255, rgb[i], rgb[i + 1], rgb[i + 2]});
    return rgba;
}
