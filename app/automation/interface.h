// CInterface: the automation object a presentation program's add-in
// drives the engine through.  One table lists every member by dispatch id
// and name with its argument and result types; the bus adapter
// (automation_bus.h) serves the table, and its introspection is made from
// it, so a member exists exactly once.
//
// Pictures are named by a document path: empty names the current picture;
// any other is compared byte for byte with the current picture's file and
// then looked up among the session's cached pictures.  Pixel arrays are
// built by the pixel transfer (automation_values.h).
//
// A member's library failure is shown (unless the session is quiet) and
// cleared.  A member that guards its body answers its failure value; one
// that does not throws AUTO_FAILURE, which the adapter turns into an error
// reply.  Slots and recent-image indexes outside 0 to 9 answer FALSE.
#pragma once

#include "app/automation/automation_values.h"
#include "app/automation/metafile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CEffectKeyframeDialog;
class CMainFrame;
class CTessalyApp;
class PICTURE;

// A failure outside a member's guard.
struct AUTO_FAILURE : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One argument or result: the field its type uses.  BOOL and the integer
// types use i.
struct AUTO_VALUE {
    int32_t i = 0;
    double d = 0.0;
    std::string s;
    AUTO_VARIANT v;
    std::vector<DATA_OBJECT_FORMAT> data;
    static AUTO_VALUE integer(int32_t value)
    {
        AUTO_VALUE made;
        made.i = value;
        return made;
    }
    static AUTO_VALUE text(std::string value)
    {
        AUTO_VALUE made;
        made.s = std::move(value);
        return made;
    }
};
using AUTO_ARGS = std::vector<AUTO_VALUE>;

class CInterface;

// Types in the table: "s" BSTR, "b" BOOL, "i" long, "n" short, "f" float,
// "v" VARIANT, "o" a data object; a trailing '*' passes by reference (in
// and out).  A result of "" is none.
struct DISPATCH_ENTRY {
    int32_t dispid;
    const char *name;
    bool property;
    std::vector<std::string> args;  // methods
    std::string result;             // a property's type, a method's result
    AUTO_VALUE (CInterface::*method)(AUTO_ARGS &args);
    AUTO_VALUE (CInterface::*get)();
    void (CInterface::*set)(const AUTO_VALUE &value);
};

// The events, in the sink's order.  The adapter calls the client's sink.
class IMAGE_SINK {
public:
    virtual ~IMAGE_SINK() = default;
    virtual int32_t ProgressUpdate(float done, float total) = 0;
    // False when the client's sink failed to take the frame.
    virtual bool ImageReady(int32_t bytesPerPixel, const AUTO_VARIANT &pixels) = 0;
    virtual void EngineClosing(bool changed) = 0;
    virtual void LibraryEntrySaved(int32_t kind, int32_t flag, const std::string &file) = 0;
};

// What the engine shares between every automation object.
struct AUTOMATION_ENGINE_STATE {
    IMAGE_SINK *eventSink = nullptr;
    // 0 at start; 1 an animated lens entry applied, 5 a still one, 2 an
    // AVI export started, 3 an animated save started.
    int32_t outputMode = 0;
    // The use-background switch, stored as given.
    int32_t useBackground = 0;
    // The keyframe editor whose values four properties show (none: they
    // read 0 and ignore writes).
    CEffectKeyframeDialog *keyframeEditor = nullptr;
    // The screen's logical dots per inch that points convert with.
    int32_t dotsPerInchX = 96, dotsPerInchY = 96;
    // A rendering run keeps the event loop waiting: the bus server lets
    // the calls that arrive meanwhile in between its frames (a cancel is
    // answered at once, the rest once the run is over).  Unset, nothing
    // is let in.
    std::function<void()> serveBetweenFrames;
    std::function<void()> runOver;
};
AUTOMATION_ENGINE_STATE &automationEngine();

class CInterface {
public:
    // Locks the application: `unlock` runs when the object goes.
    explicit CInterface(std::function<void()> unlock = {});
    ~CInterface();
    CInterface(const CInterface &) = delete;
    CInterface &operator=(const CInterface &) = delete;

    // The dispatch table, in dispatch-id order.
    static const std::vector<DISPATCH_ENTRY> &DispatchTable();
    static const DISPATCH_ENTRY *FindMember(const std::string &name);
    // Calls a member: a method with its arguments (by-reference ones come
    // back changed), a property's get (no arguments) or set (one).
    AUTO_VALUE Invoke(const DISPATCH_ENTRY &entry, AUTO_ARGS &args);

    // ---- Properties.
    AUTO_VALUE GetLensLibDir() { return AUTO_VALUE::text(m_lensFolder); }
    void SetLensLibDir(const AUTO_VALUE &v) { m_lensFolder = v.s; }
    AUTO_VALUE GetAnimLibDir() { return AUTO_VALUE::text(m_animFolder); }
    void SetAnimLibDir(const AUTO_VALUE &v) { m_animFolder = v.s; }
    AUTO_VALUE GetVisible();
    void SetVisible(const AUTO_VALUE &v);
    AUTO_VALUE GetAttributions();
    void SetAttributions(const AUTO_VALUE &v);
    AUTO_VALUE GetLensLibSubdir() { return AUTO_VALUE::text(m_lensSubfolder); }
    void SetLensLibSubdir(const AUTO_VALUE &v) { m_lensSubfolder = v.s; }
    AUTO_VALUE GetAnimLibSubdir() { return AUTO_VALUE::text(m_animSubfolder); }
    void SetAnimLibSubdir(const AUTO_VALUE &v) { m_animSubfolder = v.s; }
    AUTO_VALUE GetAppDir();
    void SetNothing(const AUTO_VALUE &) {}
    AUTO_VALUE GetAnimLength();
    void SetAnimLength(const AUTO_VALUE &v);
    AUTO_VALUE GetFrameRate();
    void SetFrameRate(const AUTO_VALUE &v);
    AUTO_VALUE GetLoopPause();
    void SetLoopPause(const AUTO_VALUE &v);
    AUTO_VALUE GetLoopOn();
    void SetLoopOn(const AUTO_VALUE &v);
    AUTO_VALUE GetExportDir();
    void SetExportDir(const AUTO_VALUE &v);
    AUTO_VALUE GetUserName();
    void SetUserName(const AUTO_VALUE &v);
    AUTO_VALUE GetCompanyName();
    void SetCompanyName(const AUTO_VALUE &v);
    AUTO_VALUE GetHostBgColor() { return AUTO_VALUE::integer(int32_t(m_hostBgColor)); }
    void SetHostBgColor(const AUTO_VALUE &v);
    AUTO_VALUE GetAviOption();
    AUTO_VALUE GetWorkingDir();
    void SetWorkingDir(const AUTO_VALUE &v);
    AUTO_VALUE GetUseBackgroundFlag();
    void SetUseBackgroundFlag(const AUTO_VALUE &v);

    // ---- Pictures, documents and stills.
    AUTO_VALUE OpenPicture(AUTO_ARGS &a);
    AUTO_VALUE NewPicture(AUTO_ARGS &a);
    AUTO_VALUE ImportImage(AUTO_ARGS &a);
    AUTO_VALUE ExportImage(AUTO_ARGS &a);
    AUTO_VALUE CloseDoc(AUTO_ARGS &a);
    AUTO_VALUE GetDocSize(AUTO_ARGS &a);
    AUTO_VALUE KeepAppliedEffect(AUTO_ARGS &a);
    AUTO_VALUE FetchImageThumbnail(AUTO_ARGS &a);
    AUTO_VALUE FetchUnmodifiedImageThumbnail(AUTO_ARGS &a);
    AUTO_VALUE SaveDocumentAs(AUTO_ARGS &a);
    AUTO_VALUE SaveDocumentAsAnimated(AUTO_ARGS &a);

    // ---- Source images, recent images, the slide background.
    AUTO_VALUE GetSrcFileName(AUTO_ARGS &a);
    AUTO_VALUE SetSrcImage(AUTO_ARGS &a);
    AUTO_VALUE GetSrcUpdateMethod(AUTO_ARGS &a);
    AUTO_VALUE GetSourceImage(AUTO_ARGS &a);
    AUTO_VALUE GetImageSize(AUTO_ARGS &a);
    AUTO_VALUE SetRecentImagePath(AUTO_ARGS &a);
    AUTO_VALUE GetNumberOfRecentImages(AUTO_ARGS &a);
    AUTO_VALUE GetRecentImage(AUTO_ARGS &a);
    AUTO_VALUE SetupBackground(AUTO_ARGS &a);
    AUTO_VALUE SetupBackgroundFromFile(AUTO_ARGS &a);

    // ---- Lens and animation library entries.
    AUTO_VALUE Initialize(AUTO_ARGS &a);
    AUTO_VALUE Terminate(AUTO_ARGS &a);
    AUTO_VALUE FetchLensLibThumbnail(AUTO_ARGS &a);
    AUTO_VALUE FetchAnimLibThumbnail(AUTO_ARGS &a);
    AUTO_VALUE AnimLibFrameCount(AUTO_ARGS &a);
    AUTO_VALUE GetLibTextInfo(AUTO_ARGS &a);
    AUTO_VALUE GetLibSrcImageInfo(AUTO_ARGS &a);
    AUTO_VALUE ApplyLensLib(AUTO_ARGS &a);
    AUTO_VALUE ApplyAnimLib(AUTO_ARGS &a);
    AUTO_VALUE UndoLensLib(AUTO_ARGS &a);
    AUTO_VALUE RedoLensLib(AUTO_ARGS &a);
    AUTO_VALUE UndoAllLensLib(AUTO_ARGS &a);
    AUTO_VALUE UndoAnimLib(AUTO_ARGS &a);
    AUTO_VALUE FlattenAll(AUTO_ARGS &a);
    AUTO_VALUE GetAnimLibInterFrameNumArray(AUTO_ARGS &a);
    AUTO_VALUE SetInterFrameNums(AUTO_ARGS &a);

    // ---- Animation output and progress.
    AUTO_VALUE PreviewAnim(AUTO_ARGS &a);
    AUTO_VALUE RenderAnim(AUTO_ARGS &a);
    AUTO_VALUE CancelAVIFile(AUTO_ARGS &a);
    AUTO_VALUE ExportAviFile(AUTO_ARGS &a);
    AUTO_VALUE BeginProgressDisplay(AUTO_ARGS &a);
    AUTO_VALUE EndProgressDisplay(AUTO_ARGS &a);

    // ---- Internal operations.
    // The picture a document path names, or null.
    static PICTURE *FindPicture(const std::string &docPath);
    // The current picture's file path ("" without one).
    static std::string CurrentPicturePath();
    // Makes a picture from 32-bit pixels (bytes alpha, red, green, blue,
    // rows top first) through the "Import Image" template and keeps them.
    // Throws AUTO_FAILURE when no picture is made.
    void MakePictureFromPixels(std::vector<uint8_t> pixels, int32_t width, int32_t height, bool fromSection);
    // The same again from the kept image.
    void MakePictureAgain();
    void ReleaseKeptImage();
    // The in-between frame counts of an array (its first bound's count,
    // never more than its bytes hold) to the picture's keyframes.
    void HandInbetweenCounts(PICTURE *picture, const SAFE_ARRAY &counts);
    // A still lens entry: the picture's base store takes the background
    // (when it has the picture's size) and loses its alpha.
    void UseBackgroundAsBase(PICTURE *picture);
    // The frames of an animated save, rendered through the frame sender
    // and kept by the main frame; false (none kept) when the rendering
    // failed.  Released again afterwards.
    bool RenderFramesForSave();
    void ReleaseRenderedFrames();
    // Points to device pixels: (v x d + 71) / 72, truncated.
    static int32_t PointsToPixels(int32_t points, int32_t dotsPerInch);
    // Makes the background from 32-bit words 0x??RRGGBB (the fourth byte
    // not read): alpha 255, the host background colour the per-channel
    // rounded mean.  An empty image keeps the colour.
    void MakeBackground(const std::vector<uint32_t> &pixels, int32_t width, int32_t height);
    // The per-channel rounded mean as 0x00BBGGRR; false for no pixels.
    static bool MeanColor(const std::vector<uint32_t> &pixels, uint32_t *colorRef);
    // Plays a loaded metafile into the background's size over the host
    // background colour: the enhanced one into `target`, the Windows one
    // through the viewport given.  Words 0xFFRRGGBB.
    std::vector<uint32_t> PlayMetafile(const METAFILE &metafile, const METAFILE_RECT &target);

    // The object's fields.
    uint32_t m_hostBgColor = 0x00FFFFFF;
    // The background: alpha, red, green, blue bytes, rows top first.
    std::vector<uint8_t> m_background;
    int32_t m_bgLeft = 0, m_bgTop = 0, m_bgWidth = 0, m_bgHeight = 0;
    int32_t m_hostKind = 0;
    std::string m_lensFolder, m_animFolder, m_lensSubfolder, m_animSubfolder;
    std::vector<uint8_t> m_keptPixels;
    bool m_hasKeptImage = false;
    int32_t m_keptWidth = 0, m_keptHeight = 0, m_keptBytesPerPixel = 0;
    std::string m_openedFile;
    bool m_keptFromSection = false;
    bool m_enhancedMetafile = false;
    // Records the last metafile playback (for tests and messages).
    METAFILE_PLAYBACK m_lastPlayback;

private:
    // The frame sender, in the main frame's slot for one rendering run.
    class FRAME_STREAM;
    std::function<void()> m_unlock;
    // A still written by ExportImage goes to a file of its own.
    std::string UniqueStillPath(const std::string &folder);
    friend struct INTERFACE_STILLS;
};
