// ffprobe and ffmpeg as the readers our AVI files must satisfy: what a
// stream says of itself and the pixels of a decoded frame.  Tests that
// need them skip when the tools are not installed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace avi_oracle {

inline bool haveTool(const char *name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool haveFfmpeg() { return haveTool("ffprobe") && haveTool("ffmpeg"); }

inline std::string quoted(const std::string &text) { return "'" + text + "'"; }

// The command's standard output as bytes.
inline std::vector<uint8_t> commandOutput(const std::string &command)
{
    std::vector<uint8_t> out;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    ::pclose(pipe);
    return out;
}

// The first video stream's "key=value" lines: codec_name, width, height,
// r_frame_rate, nb_read_frames (every frame decoded and counted).
inline std::map<std::string, std::string> probe(const std::string &path)
{
    const std::vector<uint8_t> bytes = commandOutput(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 " +
        quoted(path) + " 2>/dev/null");
    std::map<std::string, std::string> fields;
    std::string line;
    for (uint8_t c : bytes) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        line.clear();
    }
    return fields;
}

// Frame k (0-based) decoded by ffmpeg, rows top first, in the pixel
// format asked for ("bgra", "rgb24").
inline std::vector<uint8_t> decodedFrame(const std::string &path, int k, const char *pixelFormat)
{
    return commandOutput("ffmpeg -v error -i " + quoted(path) + " -vf 'select=eq(n\\," + std::to_string(k) +
                         ")' -fps_mode passthrough -frames:v 1 -sws_flags bicubic+accurate_rnd+full_chroma_int+full_chroma_inp -f rawvideo -pix_fmt " + pixelFormat +
                         " - 2>/dev/null");
}

}  // namespace avi_oracle
