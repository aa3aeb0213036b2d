// CInterface: the dispatch table, the properties and the picture lookup.
#include "app/automation/interface.h"

#include "app/animation/avi_writer.h"
#include "app/animation/effect_keyframe_dialog.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/linked_list.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/typed_lists.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "resources/string_table.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>

// Gives automation clients named access to the engine: a static table ties each member's name and
// signature to CInterface functions, FindMember looks a name up and Invoke calls what the entry
// points to. Property accessors hold little themselves and pass values on to the application
// profile, the session, the keyframe editor or the working directory, mostly falling back to a
// default or doing nothing when that target is absent. automationEngine holds the state shared by
// all CInterface objects, such as the background flag and the keyframe editor pointer, while the
// host colour and background pixels belong to one object. FindPicture turns a client's document
// path into an open picture, and MakeBackground feeds its mean colour through SetHostBgColor.
AUTOMATION_ENGINE_STATE &automationEngine()
{
    static AUTOMATION_ENGINE_STATE state;
    return state;
}

namespace {

// The one name yields both the string clients use and the Get function, so renaming a property
// changes the bus interface as well. The setter is given separately, which lets AppDir and
// AviOption share SetNothing.
#define LW_PROPERTY(id, name, type, setter) \
    {id, #name, true, {}, type, nullptr, &CInterface::Get##name, &CInterface::setter}
// The arguments after the result are the parameter types in call order, and a '*' marks one passed
// by reference. The name is also the CInterface function, so the two cannot drift apart.
#define LW_METHOD(id, name, result, ...) \
    {id, #name, false, {__VA_ARGS__}, result, &CInterface::name, nullptr, nullptr}

const std::vector<DISPATCH_ENTRY> &makeTable()
{
    // Built on the first call and kept until the program exits, so the entry pointers that
    // FindMember returns stay valid. The ids are not contiguous: 44 is followed by 47, so an id
    // cannot serve as an index into the table.
    static const std::vector<DISPATCH_ENTRY> table = {
        LW_PROPERTY(1, LensLibDir, "s", SetLensLibDir),
        LW_PROPERTY(2, AnimLibDir, "s", SetAnimLibDir),
        LW_PROPERTY(3, Visible, "b", SetVisible),
        LW_PROPERTY(4, Attributions, "i", SetAttributions),
        LW_PROPERTY(5, LensLibSubdir, "s", SetLensLibSubdir),
        LW_PROPERTY(6, AnimLibSubdir, "s", SetAnimLibSubdir),
        LW_PROPERTY(7, AppDir, "s", SetNothing),
        LW_PROPERTY(8, AnimLength, "f", SetAnimLength),
        LW_PROPERTY(9, FrameRate, "i", SetFrameRate),
        LW_PROPERTY(10, LoopPause, "f", SetLoopPause),
        LW_PROPERTY(11, LoopOn, "b", SetLoopOn),
        LW_PROPERTY(12, ExportDir, "s", SetExportDir),
        LW_PROPERTY(13, UserName, "s", SetUserName),
        LW_PROPERTY(14, CompanyName, "s", SetCompanyName),
        LW_PROPERTY(15, HostBgColor, "i", SetHostBgColor),
        LW_PROPERTY(16, AviOption, "v", SetNothing),
        LW_PROPERTY(17, WorkingDir, "s", SetWorkingDir),
        LW_PROPERTY(18, UseBackgroundFlag, "b", SetUseBackgroundFlag),
        LW_METHOD(19, FetchLensLibThumbnail, "b", "s", "i*", "v*", "i*", "i*"),
        LW_METHOD(20, FetchAnimLibThumbnail, "b", "s", "i", "i", "i*", "v*", "i*", "i*"),
        LW_METHOD(21, AnimLibFrameCount, "i", "s"),
        LW_METHOD(22, FetchImageThumbnail, "b", "i", "i", "i*", "v*"),
        LW_METHOD(23, ImportImage, "b", "o", "s*"),
        LW_METHOD(24, ExportImage, "b", "s", "s*"),
        LW_METHOD(25, CloseDoc, "b", "s"),
        LW_METHOD(26, GetLibTextInfo, "i", "s", "v*"),
        LW_METHOD(27, ApplyLensLib, "b", "s", "s", "v", "v", "v", "v*"),
        LW_METHOD(28, ApplyAnimLib, "b", "s", "s", "v", "v", "v", "v", "s", "s"),
        LW_METHOD(29, UndoLensLib, "b", "s", "b"),
        LW_METHOD(30, UndoAnimLib, "b", "s*"),
        LW_METHOD(31, GetDocSize, "b", "s", "i*", "i*"),
        LW_METHOD(32, UndoAllLensLib, "b", "s*"),
        LW_METHOD(33, PreviewAnim, "b", "s", "i", "i"),
        LW_METHOD(34, BeginProgressDisplay, "b", "i", "i", "b"),
        LW_METHOD(35, EndProgressDisplay, "b"),
        LW_METHOD(36, GetAnimLibInterFrameNumArray, "b", "s", "v*"),
        LW_METHOD(37, SetInterFrameNums, "b", "s", "v"),
        LW_METHOD(38, Initialize, "b", "i"),
        LW_METHOD(39, Terminate, "b"),
        LW_METHOD(40, KeepAppliedEffect, "b", "s"),
        LW_METHOD(41, RedoLensLib, "b", "s"),
        LW_METHOD(42, FlattenAll, "b", "s"),
        LW_METHOD(43, RenderAnim, "b", "s"),
        LW_METHOD(44, CancelAVIFile, "b"),
        LW_METHOD(47, SetupBackground, "b", "v", "i", "i", "i", "i", "i", "i", "i", "s"),
        LW_METHOD(48, ExportAviFile, "b", "s", "s", "v", "f", "f"),
        LW_METHOD(49, FetchUnmodifiedImageThumbnail, "b", "i", "i", "i*", "v*"),
        LW_METHOD(50, GetLibSrcImageInfo, "i", "s", "v*"),
        LW_METHOD(51, GetSrcFileName, "b", "n", "s*"),
        LW_METHOD(52, GetSourceImage, "b", "n", "s", "i", "i", "v*", "b", "i*", "i*"),
        LW_METHOD(53, GetImageSize, "b", "n", "s", "i*", "i*"),
        LW_METHOD(54, SetRecentImagePath, "b", "n", "s"),
        LW_METHOD(55, GetNumberOfRecentImages, "n", "n*"),
        LW_METHOD(56, GetRecentImage, "b", "n", "i", "i", "s*", "v*", "i*", "i*"),
        LW_METHOD(57, OpenPicture, "s", "s"),
        LW_METHOD(58, NewPicture, "s", "i", "i", "i"),
        LW_METHOD(59, SetSrcImage, "b", "n", "s"),
        LW_METHOD(60, GetSrcUpdateMethod, "b", "n", "n*"),
        LW_METHOD(61, SaveDocumentAs, "b", "s", "s", "i"),
        LW_METHOD(62, SaveDocumentAsAnimated, "b", "s", "s", "i", "f", "f"),
        LW_METHOD(63, SetupBackgroundFromFile, "b", "s"),
    };
    return table;
}

#undef LW_PROPERTY
#undef LW_METHOD

CWinApp *profileApp() { return AfxGetApp(); }

CEffectKeyframeDialog *keyframeEditor() { return automationEngine().keyframeEditor; }

} // namespace

// The callback may be empty; otherwise the destructor runs it once, as its last step.
CInterface::CInterface(std::function<void()> unlock) : m_unlock(std::move(unlock)) {}

CInterface::~CInterface()
{
    // The kept image and the background go before m_unlock runs, because releasing the lock may
    // let the engine end.
    ReleaseKeptImage();
    m_background.clear();
    if (m_unlock)
        m_unlock();
}

const std::vector<DISPATCH_ENTRY> &CInterface::DispatchTable() { return makeTable(); }

// A linear search by exact, case-sensitive name over properties and methods alike; an unknown name
// gives null, which the caller must check before Invoke.
const DISPATCH_ENTRY *CInterface::FindMember(const std::string &name)
{
    for (const DISPATCH_ENTRY &entry : DispatchTable())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// For a property the argument count chooses the direction: no arguments reads it, one or more
// writes args[0] and ignores the rest, returning a default value. A method gets args by non-const
// reference, so it can leave its by-reference results there.
AUTO_VALUE CInterface::Invoke(const DISPATCH_ENTRY &entry, AUTO_ARGS &args)
{
    if (!entry.property)
        return (this->*entry.method)(args);
    if (args.empty())
        return (this->*entry.get)();
    (this->*entry.set)(args[0]);
    return {};
}

// ---- Properties.

AUTO_VALUE CInterface::GetVisible()
{
    CWinApp *app = AfxGetApp();
    // The chain stops at the first missing link, so an engine without an application or main
    // window reports itself as not visible.
    return AUTO_VALUE::integer(app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->IsWindowVisible() ? 1 : 0);
}

void CInterface::SetVisible(const AUTO_VALUE &v)
{
    if (CTessalyApp *app = TessalyApp(); app != nullptr)
        app->ShowMainWindow(v.i != 0 ? TRUE : FALSE);
}

AUTO_VALUE CInterface::GetAttributions()
{
    CWinApp *app = profileApp();
    // 24 is the answer both when there is no application and when the profile has no such entry,
    // so the two literals must stay equal.
    return AUTO_VALUE::integer(app != nullptr ? app->GetProfileInt("LumaweaveDlg", "LWXDlgAttribs", 24) : 24);
}

void CInterface::SetAttributions(const AUTO_VALUE &v)
{
    if (CWinApp *app = profileApp(); app != nullptr)
        app->WriteProfileInt("LumaweaveDlg", "LWXDlgAttribs", v.i);
}

AUTO_VALUE CInterface::GetAppDir()
{
    TY_PATH folder(1);
    return AUTO_VALUE::text(folder.viewString());
}

AUTO_VALUE CInterface::GetAnimLength()
{
    AUTO_VALUE value;
    // The result goes in the d field, where the setter reads it too. Without an editor the length
    // reads as 0.
    value.d = keyframeEditor() != nullptr ? double(keyframeEditor()->GetAnimLength()) : 0.0;
    return value;
}

void CInterface::SetAnimLength(const AUTO_VALUE &v)
{
    // NaN and infinities are dropped here, leaving the editor's length unchanged; the client gets
    // no error for it.
    if (keyframeEditor() != nullptr && std::isfinite(v.d))
        keyframeEditor()->SetAnimLength(float(v.d));
}

AUTO_VALUE CInterface::GetFrameRate()
{
    return AUTO_VALUE::integer(keyframeEditor() != nullptr ? keyframeEditor()->GetFrameRate() : 0);
}

void CInterface::SetFrameRate(const AUTO_VALUE &v)
{
    if (keyframeEditor() != nullptr)
        keyframeEditor()->SetFrameRate(v.i);
}

AUTO_VALUE CInterface::GetLoopPause()
{
    AUTO_VALUE value;
    value.d = keyframeEditor() != nullptr ? double(keyframeEditor()->GetLoopPause()) : 0.0;
    return value;
}

void CInterface::SetLoopPause(const AUTO_VALUE &v)
{
    if (keyframeEditor() != nullptr)
        keyframeEditor()->SetLoopPause(float(v.d));
}

AUTO_VALUE CInterface::GetLoopOn()
{
    return AUTO_VALUE::integer(keyframeEditor() != nullptr && keyframeEditor()->GetLoopOn() ? 1 : 0);
}

void CInterface::SetLoopOn(const AUTO_VALUE &v)
{
    if (keyframeEditor() != nullptr)
        keyframeEditor()->SetLoopOn(v.i != 0 ? TRUE : FALSE);
}

AUTO_VALUE CInterface::GetExportDir()
{
    SESSION *session = SESSION::current();
    // The folder is returned with a closing slash, so a client can append a file name directly:
    // "/a/b" comes back as "/a/b/". The empty test must come before back(), which is undefined on
    // an empty string.
    std::string folder = session != nullptr ? session->viewFolder(SESSION::EXPORT_IMAGE_DIR) : std::string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return AUTO_VALUE::text(folder);
}

void CInterface::SetExportDir(const AUTO_VALUE &v)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    std::string folder = v.s;
    if (folder.empty())
        // The session's own folders lie in its library folder, which is
        // where a new session puts its export folder too.
        folder = std::string(SESSION::viewLibraryFolder()) + loadString(1162) + "/";
    // A folder given by the client is passed on as it stands, with or without a closing slash;
    // GetExportDir adds a missing one when reading.
    session->setFolder(SESSION::EXPORT_IMAGE_DIR, folder);
}

AUTO_VALUE CInterface::GetUserName()
{
    CWinApp *app = profileApp();
    return AUTO_VALUE::text(app != nullptr ? app->GetProfileString("General", "UserName", "") : std::string());
}

void CInterface::SetUserName(const AUTO_VALUE &v)
{
    if (CWinApp *app = profileApp(); app != nullptr)
        app->WriteProfileString("General", "UserName", v.s.c_str());
}

AUTO_VALUE CInterface::GetCompanyName()
{
    CWinApp *app = profileApp();
    return AUTO_VALUE::text(app != nullptr ? app->GetProfileString("General", "Company", "") : std::string());
}

void CInterface::SetCompanyName(const AUTO_VALUE &v)
{
    if (CWinApp *app = profileApp(); app != nullptr)
        app->WriteProfileString("General", "Company", v.s.c_str());
}

void CInterface::SetHostBgColor(const AUTO_VALUE &v)
{
    // Stored before the session test, so the object remembers the colour even when there is no
    // session to receive it.
    m_hostBgColor = uint32_t(v.i);
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // The low byte is red, the reverse of the 0xAARRGGBB pixel words. 0x00FF8000 gives red 0,
    // green 128 / 255 = about 0.502 and blue 1.0.
    color.setRGB(float(m_hostBgColor & 0xFF) / 255.0f, float((m_hostBgColor >> 8) & 0xFF) / 255.0f,
                 float((m_hostBgColor >> 16) & 0xFF) / 255.0f);
    session->setBackgroundColor(&color);
    // Drops an error left by the colour calls so that it does not surface in a later, unrelated
    // check of the error state.
    clearError();
}

AUTO_VALUE CInterface::GetAviOption()
{
    const COMPVARS &options = AfxGetAviWriter().GetCompressorOptions();
    AUTO_VALUE value;
    // VT_ARRAY without an element type: the options travel as one dimension of COMPVARS::BYTES raw
    // bytes, counted from 0.
    value.v.vt = VT_ARRAY;
    value.v.array.bounds = {{int32_t(COMPVARS::BYTES), 0}};
    // The buffer must have its full size before ToBytes, which writes through a bare pointer and
    // is given no length.
    value.v.array.bytes.assign(COMPVARS::BYTES, '\0');
    options.ToBytes(reinterpret_cast<uint8_t *>(value.v.array.bytes.data()));
    return value;
}

AUTO_VALUE CInterface::GetWorkingDir()
{
    char folder[261] = {};
    // getcwd fails when the path and its terminator need more than 261 bytes; the client then gets
    // an empty string.
    if (::getcwd(folder, sizeof folder) == nullptr)
        folder[0] = '\0';
    return AUTO_VALUE::text(folder);
}

void CInterface::SetWorkingDir(const AUTO_VALUE &v)
{
    // The working directory belongs to the whole process, so this changes how relative paths
    // resolve for the other objects and the engine too. On failure the directory stays as it was
    // and the client is not told.
    if (::chdir(v.s.c_str()) != 0)
        std::fprintf(stderr, "Error: set working directory\n");
}

AUTO_VALUE CInterface::GetUseBackgroundFlag()
{
    return AUTO_VALUE::integer(automationEngine().useBackground == 1 ? 1 : 0);
}

// Engine-wide state, not a field of this object: a flag set through one CInterface is seen by the
// others. The getter reports true for exactly 1.
void CInterface::SetUseBackgroundFlag(const AUTO_VALUE &v) { automationEngine().useBackground = v.i; }

// ---- Naming pictures.

std::string CInterface::CurrentPicturePath()
{
    SESSION *session = SESSION::current();
    PICTURE *current = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&current);
    // An empty string covers three cases alike: no session, no current picture, and a current
    // picture that has no file path yet.
    if (current == nullptr || current->viewFilePath() == nullptr)
        return {};
    return current->viewFilePath()->viewString();
}

// An empty path means the current picture. Otherwise the current picture is tried first by plain
// string comparison, then the session's cached pictures by TY_PATH comparison. Null means no open
// picture matched, or that there was no session, cache or list to search, so callers must test the
// result.
PICTURE *CInterface::FindPicture(const std::string &docPath)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return nullptr;
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    if (docPath.empty())
        return current;
    if (current != nullptr && current->viewFilePath() != nullptr && docPath == current->viewFilePath()->viewString())
        return current;
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    if (errorPending() || cache == nullptr) {
        // A pending error here counts as not found and is cleared, so that it does not reach
        // whatever checks the error state next.
        clearError();
        return nullptr;
    }
    PICTURE_CACHE_LIST *list = nullptr;
    cache->viewList(&list);
    if (list == nullptr)
        return nullptr;
    TY_PATH wanted(docPath.c_str());
    PICTURE *found = nullptr;
    // The walk moves the list's own position, so it is saved here and restored below for any code
    // that is part-way through the same list. A return added inside the loop would skip
    // popPosition.
    list->pushPosition();
    LL_Member member = nullptr;
    Boolean more = FALSE;
    for (list->viewFirst(&member, &more); more && found == nullptr; list->viewNext(&member, &more)) {
        auto *picture = static_cast<PICTURE *>(member);
        // A closed picture may stay listed; only an open one is named.
        if (picture != nullptr && picture->isAcquired() && picture->viewFilePath() != nullptr &&
            picture->viewFilePath()->equals(wanted))
            found = picture;
    }
    list->popPosition();
    clearError();
    return found;
}

// Rounds a positive size up to whole pixels: 10 points at 96 dpi are 13.33 pixels, and (960 + 71)
// / 72 gives 14, while 72 points give exactly 96. The product is taken in 64 bits so that large
// sizes do not overflow.
int32_t CInterface::PointsToPixels(int32_t points, int32_t dotsPerInch)
{
    return int32_t((int64_t(points) * dotsPerInch + 71) / 72);
}

// Averages each channel on its own and ignores alpha. The result has red in the low byte, as
// SetHostBgColor expects, so pixels that are all 0xFFFF0000 give 0x000000FF. With no pixels it
// returns false and leaves *colorRef alone.
bool CInterface::MeanColor(const std::vector<uint32_t> &pixels, uint32_t *colorRef)
{
    const uint64_t n = pixels.size();
    if (n == 0)
        return false;
    uint64_t red = 0, green = 0, blue = 0;
    for (uint32_t word : pixels) {
        red += (word >> 16) & 0xFF;
        green += (word >> 8) & 0xFF;
        blue += word & 0xFF;
    }
    // Adding half the divisor rounds to nearest, halves upward: channel values 10 and 11 give (21
    // + 1) / 2 = 11. A mean of bytes stays within 255, so the shifted channels cannot overlap.
    auto mean = [n](uint64_t sum) { return uint32_t((sum + n / 2) / n); };
    *colorRef = mean(red) | mean(green) << 8 | mean(blue) << 16;
    return true;
}

// Replaces this object's background and takes the host colour from it. The pixels come as packed
// 0xAARRGGBB words; width and height are stored as given without being compared to the pixel
// count, so the caller must pass matching ones.
void CInterface::MakeBackground(const std::vector<uint32_t> &pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> background(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The stored order is alpha, red, green, blue, with alpha forced to opaque: 0x80102030
        // becomes 255, 16, 32, 48. The uint8_t casts keep the low byte of each shifted word.
        background[i * 4] = 255;
        background[i * 4 + 1] = uint8_t(pixels[i] >> 16);
        background[i * 4 + 2] = uint8_t(pixels[i] >> 8);
        background[i * 4 + 3] = uint8_t(pixels[i]);
    }
    // An empty background has no mean: the colour stays as it was rather
    // than coming from a division by no pixels.
    uint32_t mean = 0;
    // Going through the property setter updates the session's background colour as well as
    // m_hostBgColor.
    if (MeanColor(pixels, &mean))
        SetHostBgColor(AUTO_VALUE::integer(int32_t(mean)));
    m_background = std::move(background);
    m_bgWidth = width;
    m_bgHeight = height;
}
