// The path of a file or folder.
//
// Paths are POSIX texts: '/' separates the components and there are no drive
// letters.  A folder path ends in '/' by convention, and the file-name
// operations rely on it.  Besides holding the text, a path finds the
// application's own folder and splits and replaces its last component.
// None of the operations reports an error.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/types.h"

constexpr char PATH_SEPARATOR = '/';

class TY_PATH {
public:
    // Non-zero: the folder that holds the running program, ending in '/'
    // (empty when the system cannot tell).  Zero: an empty path.
    explicit TY_PATH(int application_folder = 0);
    explicit TY_PATH(const char *text);
    TY_PATH(const TY_PATH &other) = default;
    TY_PATH &operator=(const TY_PATH &other) = default;
    virtual ~TY_PATH();

    // The text; an empty path gives "", never null.
    const char *viewString() const { return text.c_str(); }

    // The last component: the text after the last '/', or the whole text
    // when there is none; "" for a folder path.  Points into this path's own
    // text and stays valid until the path changes.
    const char *viewFileName() const;
    // Copies the same component, with its terminator, into dest of `size`
    // bytes.  A component that does not fit is refused: dest gets "" and the
    // answer is FALSE.
    Boolean getFileName(char *dest, size_t size) const;
    // For a folder path, the last folder name with its trailing '/' (null
    // when there is no '/' before the trailing one); for a file path, the
    // text after the last '/' (the whole text when there is none); null for
    // an empty path.
    const char *viewLastComponent() const;
    // Same text, byte for byte.
    Boolean equals(const TY_PATH *other) const { return other && text == other->text; }
    Boolean equals(const TY_PATH &other) const { return text == other.text; }

    void setPathName(const TY_PATH *other) { text = other ? other->text : std::string(); }
    void setPathName(const char *newText) { text = newText ? newText : ""; }
    // Unless the path is a folder path, drops everything after the last '/'
    // (everything when there is none); then appends the name.
    void setFileName(const char *name);
    // As setFileName, then appends '/': the path names the subfolder.
    void setDirName(const char *name);
    void append(const char *more) { text += more ? more : ""; }
    Boolean isFolderPath() const { return !text.empty() && text.back() == PATH_SEPARATOR; }

    // Deletes the file the path names; a failure is ignored.
    void removeFile() const;

private:
    std::string text;
};

// Another name of TY_PATH used by some signatures.
typedef TY_PATH vfsPath;
