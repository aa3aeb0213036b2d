// The user's settings: an INI-style text file in place of a registry, with
// sections ("[General]") of "name=value" lines.  Values are kept as text;
// numbers are read and written as decimal integers.
//
// Reading is forgiving (the file is the user's to edit): unknown lines are
// kept as they are, a value that is not a number reads as the default, a
// missing file reads as empty.  Saving writes a whole new file next to the
// old one and renames it over, so that a failed save never leaves half a
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SETTINGS_FILE {
public:
    // Over the file at the path; loads it when it exists.
    explicit SETTINGS_FILE(const std::string &path);

    // The settings file of this program under the user's config folder;
    // empty when there is no config folder.
    static std::string defaultPath();

    int32_t readInt(const char *section, const char *name, int32_t fallback) const;
    // The value, or the fallback when the value is not there.
    std::string readString(const char *section, const char *name, const std::string &fallback) const;
    bool hasValue(const char *section, const char *name) const;

    void writeInt(const char *section, const char *name, int32_t value);
    // A value that would not read back as written is refused: one holding
    // a line break, or beginning or ending with a blank (reading trims
    // them).
    bool writeString(const char *section, const char *name, const std::string &value);

    // Writes the file (its folder made when missing); false on failure,
    // leaving the earlier file as it was.
    bool save() const;

private:
    struct LINE {
        std::string section;
        std::string name;  // empty for a line kept as it was
        std::string text;  // the value, or the whole kept line
    };
    const LINE *find(const char *section, const char *name) const;
    void load();

    std::string path;
    std::vector<LINE> lines;
};
