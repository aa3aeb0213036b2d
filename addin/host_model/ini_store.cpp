/*
 * Parses, holds and writes text made of [section] headers and name=value lines, keeping their
 * order. To change a file, a caller takes an INI_EDIT_LOCK, loads, edits the sections and calls
 * saveByRename before the lock goes, since load and save take no lock themselves. Section and
 * value names match without regard to ASCII case, in parsing and lookup alike. Comments and blank
 * lines are skipped on reading, so they are absent from what is written.
 */
#include "addin/host_model/ini_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/file_system.h"
#include "platform/user_folders.h"

// Folds A to Z alone, whatever the locale; other bytes, including those of accented letters, must
// match exactly.
bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

namespace {

bool validUtf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte tell how many bytes follow, with 9 marking an invalid
        // one: 0xE2 shifted right by 4 is 14, so two follow and i moves on by 3. 0xC0 and 0xC1 are
        // refused because they would encode ASCII in two bytes. The bounds test must precede the
        // loop that reads ahead.
        size_t more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (more == 9 || (more == 1 && c < 0xC2) || i + more >= text.size() + (more == 0 ? 1 : 0))
            return false;
        for (size_t k = 1; k <= more; k++)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// The name as sameName compares it.
std::string folded(std::string name)
{
    // Must fold as sameName does, or parse would accept two sections that find cannot tell apart.
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return name;
}

bool storable(const std::string &text)
{
    // A line break inside a value would read back as a separate line.
    return text.find_first_of("\r\n", 0) == std::string::npos && text.find('\0') == std::string::npos &&
           validUtf8(text);
}

}  // namespace

bool INI_STORE::parse(const std::string &text, std::string *error)
{
    sections.clear();
    auto fail = [&](size_t line, const char *why) {
        sections.clear();
        *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    if (text.size() > MAX_FILE_BYTES)
        return fail(0, "file too large");
    if (text.find('\0') != std::string::npos)
        return fail(0, "holds a zero byte");
    if (!validUtf8(text))
        return fail(0, "not UTF-8 text");
    size_t start = 0, number = 0;
    std::unordered_set<std::string> named;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        number++;
        if (line.find('\r') != std::string::npos)
            return fail(number, "carriage return");
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']')
                return fail(number, "section line without its closing bracket");
            std::string name = line.substr(1, line.size() - 2);
            if (name.find_first_of("[]") != std::string::npos)
                return fail(number, "bracket inside a section name");
            if (!named.insert(folded(name)).second)
                return fail(number, "section named twice");
            sections.push_back({name, {}});
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail(number, "neither a section nor a name=value line");
        if (sections.empty())
            return fail(number, "value before the first section");
        std::string name = line.substr(0, equals);
        if (name.empty())
            return fail(number, "value without a name");
        if (value(sections.back(), name) != nullptr)
            return fail(number, "value named twice in its section");
        // The split is at the first '=' and nothing is trimmed: "a=b=c" gives "a" and "b=c", and
        // "Left = 5" gives a name that ends in a blank.
        sections.back().values.emplace_back(name, line.substr(equals + 1));
    }
    return true;
}

std::string INI_STORE::format() const
{
    std::string out;
    for (const SECTION &section : sections) {
        out += "[" + section.name + "]\n";
        for (const auto &[name, text] : section.values)
            out += name + "=" + text + "\n";
    }
    return out;
}

bool INI_STORE::load(const std::string &path, bool *missing, std::string *error)
{
    *missing = false;
    sections.clear();
    PATH_KIND kind = pathKind(path.c_str());
    if (kind == PATH_NONE) {
        *missing = true;
        *error = path + ": no such file";
        return false;
    }
    uint64_t size = 0;
    if (kind != PATH_PLAIN_FILE || !pathSize(path.c_str(), &size)) {
        *error = path + ": not a readable file";
        return false;
    }
    // Checked before reading so that a huge file is not pulled into memory; parse checks the size
    // again on the text actually read.
    if (size > MAX_FILE_BYTES) {
        *error = path + ": file too large";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!parse(text.str(), &why)) {
        *error = path + ": damaged, " + why;
        return false;
    }
    return true;
}

// The new text goes to a file beside the target and takes its place once fully written, so a
// failed write leaves the old file. The temporary name is fixed, so two writers without the lock
// would collide on it.
bool INI_STORE::saveByRename(const std::string &path, std::string *error) const
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !createFolderPath(path.substr(0, slash + 1))) {
        *error = path + ": its folder cannot be made";
        return false;
    }
    std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << format();
        // Flushing brings out write errors held back by buffering. The block then closes the file
        // before the rename.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            *error = temp + ": cannot be written";
            return false;
        }
    }
    if (!replaceFile(temp.c_str(), path.c_str())) {
        std::remove(temp.c_str());
        *error = path + ": cannot be replaced";
        return false;
    }
    return true;
}

INI_STORE::SECTION *INI_STORE::find(const std::string &section)
{
    for (SECTION &s : sections)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

const INI_STORE::SECTION *INI_STORE::find(const std::string &section) const
{
    return const_cast<INI_STORE *>(this)->find(section);
}

// Adding a section may move the others, so section pointers and references obtained earlier no
// longer hold.
INI_STORE::SECTION &INI_STORE::ensure(const std::string &section)
{
    if (SECTION *s = find(section))
        return *s;
    sections.push_back({section, {}});
    return sections.back();
}

bool INI_STORE::remove(const std::string &section)
{
    for (size_t i = 0; i < sections.size(); i++)
        if (sameName(sections[i].name, section)) {
            sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

const std::string *INI_STORE::value(const SECTION &section, const std::string &name)
{
    for (const auto &[n, text] : section.values)
        if (sameName(n, name))
            return &text;
    return nullptr;
}

bool INI_STORE::setValue(SECTION &section, const std::string &name, const std::string &text)
{
    // Refuses pairs that would not read back the same: a name "a=b" would be split at its '='. On
    // false the section is unchanged.
    if (!storable(text) || !storable(name) || name.empty() || name.find('=') != std::string::npos)
        return false;
    for (auto &[n, t] : section.values)
        if (sameName(n, name)) {
            // The name keeps its earlier spelling and place.
            t = text;
            return true;
        }
    section.values.emplace_back(name, text);
    return true;
}

INI_EDIT_LOCK::INI_EDIT_LOCK(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        createFolderPath(path.substr(0, slash + 1));
    // The lock sits on a separate file because the edited one is replaced by rename, and a lock on
    // the old file would not stop someone who opens the new one. O_CLOEXEC keeps a started program
    // from inheriting the descriptor and the lock with it.
    fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The zeroing matters, as open file description locks need l_pid to be 0. They belong to this
    // open, so two locks in one process also exclude each other.
    struct flock region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 1;
    // Waits for another editor: edits are short.
    if (::fcntl(fd, F_OFD_SETLKW, &region) != 0) {
        ::close(fd);
        fd = -1;
    }
}

INI_EDIT_LOCK::~INI_EDIT_LOCK()
{
    // Closing releases the lock; the .lock file itself stays.
    if (fd >= 0)
        ::close(fd);
}
