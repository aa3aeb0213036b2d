// A settings-format file read as outside input: "[section]" lines, then
// "name=value" lines, blank lines and ';' comments.  Unlike the user's own
// settings file, anything else is refused with a clear error naming the
// line, so a damaged file is never half-read.  Section and value names are
// compared without regard to case (ASCII), as registry names are.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class INI_STORE {
public:
    struct SECTION {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // The largest file read (a bigger one is refused as damaged).
    static constexpr uint64_t MAX_FILE_BYTES = 4u << 20;

    // Parses the text; false with the reason in *error on damaged input.
    bool parse(const std::string &text, std::string *error);
    std::string format() const;

    // Reads the file at the path: false with "missing" set when there is no
    // file, false with an error when it cannot be read or is damaged.
    bool load(const std::string &path, bool *missing, std::string *error);
    // Writes the whole file next to the old one and renames it over.
    bool saveByRename(const std::string &path, std::string *error) const;

    SECTION *find(const std::string &section);
    const SECTION *find(const std::string &section) const;
    SECTION &ensure(const std::string &section);
    bool remove(const std::string &section);
    static const std::string *value(const SECTION &section, const std::string &name);
    // False when the value cannot be stored as one line.
    static bool setValue(SECTION &section, const std::string &name, const std::string &value);

    std::vector<SECTION> sections;
};

// Case-insensitive (ASCII) comparison of names.
bool sameName(const std::string &a, const std::string &b);

// Holds the edit lock of a file (a ".lock" file beside it) for its lifetime.
class INI_EDIT_LOCK {
public:
    explicit INI_EDIT_LOCK(const std::string &path);
    ~INI_EDIT_LOCK();
    INI_EDIT_LOCK(const INI_EDIT_LOCK &) = delete;
    INI_EDIT_LOCK &operator=(const INI_EDIT_LOCK &) = delete;
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};
