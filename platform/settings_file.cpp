/*
 * Keeps a settings file in memory as an ordered list of lines, so that comments and unknown lines
 * survive a save in their places. The constructor loads the list, reads search it through find,
 * and writes change only the list until save puts it on disk. An empty name marks a line that is
 * kept as text, headings included; lookups skip those.
 */
#include "platform/settings_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/user_folders.h"

namespace {

std::string trimmed(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string settingsFolderOf(const std::string &path)
{
    // The slash stays on: "a/b.ini" gives "a/", while a bare "b.ini" gives an empty string.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SETTINGS_FILE::SETTINGS_FILE(const std::string &path) : path(path) { load(); }

std::string SETTINGS_FILE::defaultPath()
{
    // The parts are joined without a separator, so this relies on the config folder ending in '/'.
    std::string folder = userConfigFolder();
    return folder.empty() ? std::string() : folder + "lensworks/lensworks.ini";
}

void SETTINGS_FILE::load()
{
    std::ifstream in(path);
    std::string raw;
    std::string section;
    while (std::getline(in, raw)) {
        std::string line = trimmed(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            lines.push_back({section, "", line});
            continue;
        }
        size_t equals = line.find('=');
        if (line.empty() || line[0] == ';' || line[0] == '#' || equals == std::string::npos || equals == 0) {
            lines.push_back({section, "", raw});
            continue;
        }
        // Split at the first '=' only: "a = b=c" becomes name "a" with value "b=c", and is saved
        // as "a=b=c".
        lines.push_back({section, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))});
    }
}

const SETTINGS_FILE::LINE *SETTINGS_FILE::find(const char *section, const char *name) const
{
    // The first match wins when a name occurs twice. writeString changes that same line, so a read
    // after it sees the new value.
    for (const LINE &line : lines)
        if (!line.name.empty() && line.section == section && line.name == name)
            return &line;
    return nullptr;
}

bool SETTINGS_FILE::hasValue(const char *section, const char *name) const { return find(section, name) != nullptr; }

int32_t SETTINGS_FILE::readInt(const char *section, const char *name, int32_t fallback) const
{
    const LINE *line = find(section, name);
    // An empty value has to be caught here, because strtoll would turn it into 0 with nothing left
    // over.
    if (line == nullptr || line->text.empty())
        return fallback;
    errno = 0;
    char *end = nullptr;
    long long value = std::strtoll(line->text.c_str(), &end, 10);
    // "12px" leaves text after the number, and 3000000000 fits a long long but not an int32_t;
    // both give the fallback.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return int32_t(value);
}

std::string SETTINGS_FILE::readString(const char *section, const char *name, const std::string &fallback) const
{
    const LINE *line = find(section, name);
    return line != nullptr ? line->text : fallback;
}

void SETTINGS_FILE::writeInt(const char *section, const char *name, int32_t value)
{
    writeString(section, name, std::to_string(value));
}

bool SETTINGS_FILE::writeString(const char *section, const char *name, const std::string &value)
{
    // Reading trims blanks around a value, so one that begins or ends with
    // a blank would read back as another value.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (value.find_first_of("\r\n") != std::string::npos)
        return false;
    if (!value.empty() && (blank(value.front()) || blank(value.back())))
        return false;
    for (LINE &line : lines) {
        if (!line.name.empty() && line.section == section && line.name == name) {
            line.text = value;
            return true;
        }
    }
    // After the section's last line, or a new section at the end.
    size_t at = lines.size();
    bool sectionSeen = false;
    // The last line of the section decides the place: with "[A]", "x=1", "[B]", a new name in A
    // goes in at index 2, ahead of "[B]".
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].section == section) {
            sectionSeen = true;
            at = i + 1;
        }
    }
    if (!sectionSeen) {
        lines.push_back({section, "", std::string("[") + section + "]"});
        at = lines.size();
    }
    lines.insert(lines.begin() + std::ptrdiff_t(at), LINE{section, name, value});
    return true;
}

bool SETTINGS_FILE::save() const
{
    if (path.empty() || !createFolderPath(settingsFolderOf(path)))
        return false;
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the old file in one step.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const LINE &line : lines) {
            if (line.name.empty())
                out << line.text << '\n';
            else
                out << line.name << '=' << line.text << '\n';
        }
        // Buffered output may not have reached the disk yet; flushing brings a write error, such
        // as a full disk, into the stream state before it is tested.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
