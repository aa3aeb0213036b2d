// The web page of an exported image sequence: the applet that plays the
// frames (resource 6424), optionally packed with the frames into a JAR
// archive by the JDK's archiver, and the HTML page that embeds it.
//
// Everything happens in the export folder: the archiver runs there and the
// clean-up deletes there, whatever the process's current directory is.  The
// archive counts only when the archiver ran and answered 0; only then are
// the loose applet and frames deleted (the names the export wrote), else
// the page loads them and a half-written archive goes.
#include "app/shell/shell_keyframes.h"

#include "app/animation/anim_file_dialog.h"
#include "app/res/applet_resources.h"
#include "editor/session.h"
#include "picture/picture/picture.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int32_t MESSAGE_APPLET_MISSING = 4224;
constexpr int32_t MESSAGE_APPLET_NOT_WRITTEN = 4226;
constexpr int32_t MESSAGE_JAR_ARGUMENTS = 4227;
constexpr int32_t MESSAGE_JAR_MODE = 4228;
constexpr int32_t MESSAGE_JAR_BROKEN = 4230;
constexpr int32_t MESSAGE_JAR_MEMORY = 4231;
constexpr int32_t MESSAGE_PAGE_NOT_WRITTEN = 4232;
constexpr const char *APPLET_FILE = "AnimPlayer.class";

void showWebPageMessage(int32_t id)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->showMessage(id, 0, 0);
}

// Writes the bytes whole, replacing the file; false when any step failed.
bool writeWhole(const std::string &path, const void *bytes, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

enum class ARCHIVE { MADE, NOT_MADE };

// Runs "jar cf B.jar AnimPlayer.class <frames>" in the folder and waits.
// The archive is made only when the archiver ran and answered 0; an
// archiver that could not be started is reported by its reason (none for a
// missing one).
ARCHIVE runArchiver(const std::string &folder, const std::string &archive, const std::vector<std::string> &members)
{
    std::vector<std::string> words = {"jar", "cf", archive, APPLET_FILE};
    words.insert(words.end(), members.begin(), members.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int started = posix_spawnp(&child, "jar", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        switch (started) {
        case ENOENT: break;
        case E2BIG: showWebPageMessage(MESSAGE_JAR_ARGUMENTS); break;
        case EACCES:
        case ENOEXEC: showWebPageMessage(MESSAGE_JAR_BROKEN); break;
        case ENOMEM: showWebPageMessage(MESSAGE_JAR_MEMORY); break;
        case EINVAL: showWebPageMessage(MESSAGE_JAR_MODE); break;
        default:
            if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
                host->showMessageBox("JAR archive:\n Unknown Error", "", 0);
            break;
        }
        return ARCHIVE::NOT_MADE;
    }
    int status = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    const bool ok = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok ? ARCHIVE::MADE : ARCHIVE::NOT_MADE;
}

enum class HTML_PLACE { TEXT_OR_QUOTED, UNQUOTED };

// A name as the page holds it, so that the browser reads back the name
// itself: the characters that would start markup, end the value or be
// taken for a character reference become character references.  The
// archive's value stands without quotes and so also ends at white space
// and at a quote or '=' or '`'.  Every other character stays as it is, so
// an ordinary name reads the same in the page.
std::string htmlEscaped(const std::string &name, HTML_PLACE place)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        default: break;
        }
        const bool endsUnquoted =
            c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\'' || c == '=' || c == '`';
        if (place == HTML_PLACE::UNQUOTED && endsUnquoted)
            out += "&#" + std::to_string(int(static_cast<unsigned char>(c))) + ";";
        else
            out += c;
    }
    return out;
}

// The page's lines as the string table gives them, "\n" ends of lines.
std::string pageText(const std::string &stem, const std::string &type, bool archived, int32_t width, int32_t height,
                     int32_t first, int32_t count, int32_t fps, int32_t repeat, int64_t pauseMs)
{
    const std::string name = htmlEscaped(stem, HTML_PLACE::TEXT_OR_QUOTED);
    std::string page = loadString(7000) + name + " Animation";
    if (archived)
        page += loadString(7012) + htmlEscaped(stem + ".jar", HTML_PLACE::UNQUOTED) + loadString(7013);
    else
        page += loadString(7001);
    page += std::to_string(width) + loadString(7002) + std::to_string(height);
    page += loadString(7003) + name;
    page += loadString(7004) + htmlEscaped(type, HTML_PLACE::TEXT_OR_QUOTED);
    page += loadString(7005) + std::to_string(width);
    page += loadString(7006) + std::to_string(height);
    page += loadString(7007) + std::to_string(count);
    // A range that starts later tells the player its first frame's number;
    // a whole sequence's page stays as ever.
    if (first > 0)
        page += ">\n    <param name=FirstImage value=" + std::to_string(first);
    page += loadString(7008) + std::to_string(fps);
    page += loadString(7009) + std::to_string(repeat);
    page += loadString(7010) + std::to_string(pauseMs);
    page += loadString(7011);
    return page;
}

std::string withCrLf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

void CShellKeyframes::WriteWebPage(const ANIM_EXPORT_PARAMS *params, const std::string &base,
                                   const std::string &extension, int32_t first, int32_t count)
{
    if (params == nullptr || params->makeWebPage == 0)
        return;
    const size_t slash = base.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : base.substr(0, slash + 1);
    const std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);

    // 1. The applet beside the frames.
    const CUSTOM_RESOURCE *applet = findCustomResource(ANIM_PLAYER_APPLET_ID, ANIM_PLAYER_APPLET_TYPE);
    if (applet == nullptr) {
        showWebPageMessage(MESSAGE_APPLET_MISSING);
        return;
    }
    const std::string appletPath = folder + APPLET_FILE;
    if (!writeWhole(appletPath, applet->bytes, applet->size)) {
        showWebPageMessage(MESSAGE_APPLET_NOT_WRITTEN);
        return;
    }

    // 2. The archive of the applet and the frames the export wrote.
    // The frames of the page's numbers that the export wrote (a range that
    // left some out has fewer on disk).
    std::vector<std::string> members;
    std::error_code absent;
    for (int32_t i = first; i < first + count; ++i)
        if (std::string name = SequenceFrameName(stem, i, extension); std::filesystem::exists(folder + name, absent))
            members.push_back(std::move(name));
    const std::string archive = base + ".jar";
    const bool archived = runArchiver(folder, archive, members) == ARCHIVE::MADE;

    // 3 and 4. The page.
    int32_t width = 0, height = 0;
    if (PICTURE *picture = KeyframePicture(); picture != nullptr)
        picture->viewRefSize(&width, &height);
    const std::string type = (base + extension).size() >= 3 ? (base + extension).substr((base + extension).size() - 3)
                                                             : extension;
    const std::string page = withCrLf(pageText(stem, type, archived, width, height, first, count, params->frameRate,
                                               params->playCount, int64_t(params->loopPause) * 1000));
    if (!writeWhole(base + ".html", page.data(), page.size())) {
        showWebPageMessage(MESSAGE_PAGE_NOT_WRITTEN);
        return;
    }

    // 5. Clean-up in the export folder; failures to delete are ignored.
    std::error_code ignored;
    if (archived) {
        std::filesystem::remove(appletPath, ignored);
        for (const std::string &member : members)
            std::filesystem::remove(folder + member, ignored);
    } else {
        std::filesystem::remove(archive, ignored);
    }
}
