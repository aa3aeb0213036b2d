// The pages' defaults for the frame and the Replace Text dialog, the file
// helpers and the view handles of the layout frame.
#include "app/libraries/library_frame.h"

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_thread.h"
#include "app/controls/thumbnail_strip.h"
#include "app/docview/tessaly_view.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "picture/picture/picture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/source_info_list.h"
#include "platform/file_system.h"
#include "text/textinfo_list.h"
#include "transforms/layout_op.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace {

constexpr UINT LIBRARY_KEYFRAMES_COMMAND = 33791;

// Without a shell's host: the keyframe command goes to the main window;
// locking and the zoom bar are the shell's.
class DEFAULT_LIBRARY_FRAME : public LIBRARY_FRAME_HOST {
public:
    void lockForLayout(BOOL) override {}
    void enableZoomBar(BOOL) override {}
    // Posts the command rather than sending it, so this returns before the main window acts on it.
    // Without an application or a main window nothing happens.
    void openKeyframes() override
    {
        CWinApp *app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr)
            app->m_pMainWnd->PostMessage(WM_COMMAND, LIBRARY_KEYFRAMES_COMMAND, 0);
    }
};

// Both pointers are borrowed: whoever installs an object keeps it alive and takes it out before
// destroying it.
LIBRARY_FRAME_HOST *libraryFrameHost = nullptr;
LIBRARY_TEXT_REPLACER *libraryTextReplacer = nullptr;

// The picture view of an editor draws the frame's handles.
class VIEW_LAYOUT_HANDLES : public LAYOUT_VIEW_HANDLES {
public:
    void hideHandles(BRED *editor) override
    {
        if (CTessalyView *view = viewOf(editor))
            view->HideHandles();
    }
    void showHandles(BRED *editor) override
    {
        if (CTessalyView *view = viewOf(editor))
            view->ShowHandles();
    }
    void setHandleBox(BRED *editor, const BBOX &screen_box) override
    {
        if (CTessalyView *view = viewOf(editor))
            view->LayoutSelectionHandles(&screen_box);
    }

private:
    // Gives null for no editor, and for an editor whose surface is not a CTessalyView; the three
    // handle calls then do nothing.
    static CTessalyView *viewOf(BRED *editor)
    {
        return editor != nullptr ? dynamic_cast<CTessalyView *>(editor->viewSurface()) : nullptr;
    }
};

// The operation-list file at the path, acquired for reading; released and
// freed when it goes.
class HELD_OP_LIST {
public:
    // A constructor cannot return a failure, so running out of memory or failing to acquire leaves
    // an error pending, and get() turns that into null.
    explicit HELD_OP_LIST(const std::string &path)
    {
        TY_PATH file_path(path.c_str());
        file.reset(new (std::nothrow) OP_LIST_FILE(&file_path));
        if (!file) {
            reportOutOfMemory("library_files::HELD_OP_LIST");
            return;
        }
        file->acquire(TRUE);
    }
    ~HELD_OP_LIST()
    {
        // Released just when the acquire succeeded. The nested level lets the release run even
        // though the destructor may be reached with an error pending, as after a failed read.
        if (file && file->isAcquired()) {
            NESTED_LEVEL cleanup;
            file->release(TRUE);
        }
    }
    HELD_OP_LIST(const HELD_OP_LIST &) = delete;
    HELD_OP_LIST &operator=(const HELD_OP_LIST &) = delete;
    // Tests for any pending error, not just one from this file, so an error left over from earlier
    // work also makes a good file look unreadable.
    OP_LIST_FILE *get() const { return errorPending() ? nullptr : file.get(); }

private:
    std::unique_ptr<OP_LIST_FILE> file;
};

} // namespace

LIBRARY_FRAME_HOST *LIBRARY_FRAME_HOST::installed()
{
    // Never returns null: the neutral host stands in until a shell installs one, which is why the
    // pages call through the result without a test.
    static DEFAULT_LIBRARY_FRAME neutral;
    return libraryFrameHost != nullptr ? libraryFrameHost : &neutral;
}

// Returns the earlier host so that the caller can put it back; passing null goes back to the
// neutral one.
LIBRARY_FRAME_HOST *LIBRARY_FRAME_HOST::install(LIBRARY_FRAME_HOST *host)
{
    LIBRARY_FRAME_HOST *previous = libraryFrameHost;
    libraryFrameHost = host;
    return previous;
}

LIBRARY_TEXT_REPLACER *LIBRARY_TEXT_REPLACER::installed() { return libraryTextReplacer; }

LIBRARY_TEXT_REPLACER *LIBRARY_TEXT_REPLACER::install(LIBRARY_TEXT_REPLACER *replacer)
{
    LIBRARY_TEXT_REPLACER *previous = libraryTextReplacer;
    libraryTextReplacer = replacer;
    return previous;
}

void installLibraryViewHandles()
{
    // Static because the installed pointer outlives this call. Handles that are already installed
    // are kept, so each page may call this when it opens.
    static VIEW_LAYOUT_HANDLES handles;
    if (LAYOUT_VIEW_HANDLES::installed() == nullptr)
        LAYOUT_VIEW_HANDLES::install(&handles);
}

namespace library_files {

// Takes what follows the last dot: "a.b.opl" gives "opl", and a name without a dot gives an empty
// extension.
std::string extensionOf(const std::string &file_name)
{
    const size_t dot = file_name.rfind('.');
    return dot == std::string::npos ? std::string() : file_name.substr(dot + 1);
}

// The counterpart of extensionOf: "a.b.opl" gives "a.b", and a name without a dot comes back
// whole.
std::string nameOf(const std::string &file_name)
{
    const size_t dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

std::string fileNameOf(const std::string &path)
{
    // A path that ends in a slash gives an empty name, so callers after a folder's own name must
    // cut the slash first.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string asFolder(const std::string &folder)
{
    // An empty folder stays empty; adding the slash would turn it into the root of the file
    // system.
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    // The length test comes first because std::equal reads as many characters from b as a has. The
    // casts are needed because toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Returns bare file names, not paths. A folder that cannot be listed gives the same empty result
// as one without matching files, and no message.
std::vector<std::string> filesWithExtension(const std::string &folder, const std::vector<std::string> &extensions)
{
    std::vector<FOLDER_ENTRY> entries;
    std::vector<std::string> names;
    if (folder.empty() || !listFolder(folder.c_str(), &entries))
        return names;
    for (const FOLDER_ENTRY &entry : entries) {
        if (entry.kind != PATH_PLAIN_FILE)
            continue;
        const std::string extension = extensionOf(entry.name);
        for (const std::string &wanted : extensions)
            if (equalsIgnoringCase(extension, wanted)) {
                names.push_back(entry.name);
                // One match is enough; going on could list a file twice if the wanted extensions
                // repeat.
                break;
            }
    }
    // Plain byte order, so names in capitals come before those in lower case.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> subFolders(const std::string &folder)
{
    std::vector<FOLDER_ENTRY> entries;
    std::vector<std::string> names;
    if (folder.empty() || !listFolder(folder.c_str(), &entries))
        return names;
    for (const FOLDER_ENTRY &entry : entries)
        if (entry.kind == PATH_FOLDER)
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// On failure the box keeps its initial state and the error stays pending, so callers check for the
// error before they trust the box.
BBOX readPictureBox(const std::string &path)
{
    BBOX box;
    HELD_OP_LIST held(path);
    if (OP_LIST_FILE *file = held.get(); file != nullptr)
        viewPictureBBox(file, box);
    return box;
}

FLOAT_BBOX sourceBoxOf(const BBOX &box)
{
    // An integer box names the last column and row it contains, while the float box needs their
    // far edge. Columns 0 to 99 thus reach from 0 to about 100, not to 99.
    constexpr float edge = 0.9999999f;
    return FLOAT_BBOX(float(box.top), float(box.left), float(box.right) + edge, float(box.bottom) + edge);
}

bool addLibraryThumbnail(CThumbnailStrip &strip, const std::string &path, const std::string &caption, int32_t value)
{
    // Held until the function returns, so the file is still acquired while AddPicture reads the
    // thumbnail's pixels.
    HELD_OP_LIST held(path);
    OP_LIST_FILE *file = held.get();
    if (file == nullptr)
        return false;
    PIX_STORE *thumbnail = nullptr;
    file->viewThumbNail(&thumbnail);
    if (thumbnail == nullptr || errorPending())
        return false;
    try {
        return strip.AddPicture(thumbnail, caption.c_str(), value, -1, FALSE) != FALSE;
    } catch (const CUserException &) {
        // The thumbnail's pixels could not be read; that failure has been
        // shown.  The file is released on the way out, and the caller
        // learns of it as of any other read error.
        reportError(ERR_SILENT_ABORT, "", "library_files::addLibraryThumbnail");
        return false;
    }
}

// Fills both boxes whatever the answer. A default scale of 0 is taken as 1, whereas a hand scale
// of 0 gives an empty box.
bool handPlacementDiffers(const FLOAT_BBOX &source, float default_x_scale, float default_y_scale,
                          const FLOAT_POINT &default_offset, float x_scale, float y_scale,
                          const FLOAT_POINT &offset, FLOAT_BBOX *default_box, FLOAT_BBOX *hand_box)
{
    const auto placed = [&source](float sx, float sy, const FLOAT_POINT &at) {
        // Written as a negated test so that NaN scales are refused together with zero and negative
        // ones.
        if (!(sx > 0.0f && sy > 0.0f) || source.isEmpty())
            return FLOAT_BBOX(0.0f, 0.0f, -1.0f, -1.0f);
        // Scales about the origin, then shifts the top left corner to the wanted point. A source
        // from (10, 20) to (110, 70) at scale 2 becomes (20, 40) to (220, 140); placed at (5, 7)
        // it is shifted by (-15, -33) and ends at (205, 107).
        FLOAT_BBOX box(source.top * sy, source.left * sx, source.right * sx, source.bottom * sy);
        const float dx = at.x - box.left, dy = at.y - box.top;
        return FLOAT_BBOX(box.top + dy, box.left + dx, box.right + dx, box.bottom + dy);
    };
    *default_box = placed(default_x_scale == 0.0f ? 1.0f : default_x_scale,
                          default_y_scale == 0.0f ? 1.0f : default_y_scale, default_offset);
    *hand_box = placed(x_scale, y_scale, offset);
    return !(*default_box == *hand_box);
}

} // namespace library_files

// Packs each text record into a buffer of its own and offers the buffers as refs. Null records are
// skipped, so there can be fewer refs than records in the list.
LIBRARY_TEXT_RECORDS::LIBRARY_TEXT_RECORDS(TEXTINFO_LIST *list)
{
    for (uint32_t i = 0; list != nullptr && i < list->viewCount(); ++i) {
        const TEXT_INFO *record = list->viewRecord(i);
        if (record == nullptr)
            continue;
        bytes.emplace_back(record->byteLength());
        packTextInfo(*record, bytes.back().data());
    }
    // The refs point into the buffers, so they are made after the last buffer has been added, and
    // they are good for as long as this object lives.
    for (const auto &b : bytes)
        refs.push_back({b.data(), b.size()});
}

LIBRARY_TEXT_RECORDS::~LIBRARY_TEXT_RECORDS() = default;

std::vector<unsigned char *> librarySourceRecords(SOURCE_INFO_LIST *list)
{
    std::vector<unsigned char *> records;
    if (list == nullptr)
        return records;
    // Walking the list moves its current position; saving and restoring it leaves the caller's
    // place in the list undisturbed.
    list->pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // The pointers are the list's own members, not copies, so the list must outlive the returned
    // vector.
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
        records.push_back(static_cast<unsigned char *>(member));
    list->popPosition();
    return records;
}

LIBRARY_SLOT_SIZES::~LIBRARY_SLOT_SIZES() = default;

// The box includes its last column and row, hence the added 1: columns 0 to 639 make a width of
// 640. An empty box is reported as 0 by 0.
void LIBRARY_SLOT_SIZES::currentPictureSize(float *width, float *height)
{
    BBOX box;
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    if (picture != nullptr)
        picture->viewBBox(&box);
    *width = box.isEmpty() ? 0.0f : float(box.right - box.left + 1);
    *height = box.isEmpty() ? 0.0f : float(box.bottom - box.top + 1);
}
