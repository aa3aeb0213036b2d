// CInterface: lens and animation library entries.  Entries are read for
// their thumbnails, frame counts, texts and sources, applied to a picture
// at the add-in's placement, undone and redone; the library folders are
// kept between Initialize and Terminate.
//
// Everything the add-in hands in is outside input: the placement must
// hold its 32 bytes and finite values, a text record must end inside its
// array, a source record's numbers must name one of the eleven sources
// (0, the picture itself, and the ten slots) and the bounds must hold the
// box written to them.  A refused array applies nothing.
#include "app/automation/interface.h"
#include "app/automation/interface_support.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/docview/tessaly_doc.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/tessaly_app.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/graphic.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/snapshot.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"
#include "text/textinfo_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

using automation_support::checkLibrary;
using automation_support::guarded;
using automation_support::yes;

namespace {

const char kCorvenna[] = "CorvennaDlg";
const char kLumaweave[] = "LumaweaveDlg";

bool hostUsesOwnFolders(int32_t kind) { return kind == 2 || kind == 4; }

CWinApp *librariesProfile() { return AfxGetApp(); }

std::string profileText(const char *section, const char *entry)
{
    CWinApp *app = librariesProfile();
    return app != nullptr ? app->GetProfileString(section, entry, "") : std::string();
}

void writeProfileText(const char *section, const char *entry, const std::string &value)
{
    if (CWinApp *app = librariesProfile(); app != nullptr)
        app->WriteProfileString(section, entry, value.c_str());
}

// A library file object over the path, acquired for reading; released
// and deleted when it goes.  Making the object is outside the member's
// guard: its failure is the add-in's exception.
template <class FILE_TYPE> class HELD_ENTRY {
public:
    explicit HELD_ENTRY(const std::string &path)
    {
        TY_PATH file_path(path.c_str());
        file.reset(new (std::nothrow) FILE_TYPE(&file_path));
        if (!file) {
            reportOutOfMemory("CInterface library entry");
            checkLibrary();
        }
        if (errorPending())
            checkLibrary();
    }
    // Acquires it for reading; throws on failure.
    FILE_TYPE *acquire()
    {
        file->acquire(TRUE);
        checkLibrary();
        return file.get();
    }
    ~HELD_ENTRY()
    {
        if (file && file->isAcquired()) {
            NESTED_LEVEL cleanup;
            file->release(TRUE);
            clearError();
        }
    }
    HELD_ENTRY(const HELD_ENTRY &) = delete;
    HELD_ENTRY &operator=(const HELD_ENTRY &) = delete;

private:
    std::unique_ptr<FILE_TYPE> file;
};

// The extension after the last '.', trailing blanks removed.
std::string entryExtension(const std::string &path)
{
    std::size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    while (!extension.empty() && extension.back() == ' ')
        extension.pop_back();
    return extension;
}

enum ENTRY_KIND { ENTRY_OTHER, ENTRY_LENS, ENTRY_ANIMATION };

ENTRY_KIND entryKind(const std::string &path)
{
    const std::string extension = entryExtension(path);
    if (strcasecmp(extension.c_str(), "OPL") == 0)
        return ENTRY_LENS;
    if (strcasecmp(extension.c_str(), "PAL") == 0)
        return ENTRY_ANIMATION;
    return ENTRY_OTHER;
}

// A store's pixels cropped or padded (with zeros) to w x h, through the
// pixel transfer, into `out` at the offset.  A later snapshot whose
// thumbnail is larger than the first one never writes past its frame.
void transferInto(PIX_STORE *store, int32_t width, int32_t height, int32_t format, std::string &out,
                  std::size_t offset)
{
    int32_t sw = 0, sh = 0;
    std::vector<uint32_t> words = automation_support::readStoreWords(store, 1.0f, &sw, &sh);
    std::vector<uint32_t> framed(std::size_t(width) * std::size_t(height), 0);
    for (int32_t y = 0; y < std::min(height, sh); ++y)
        std::copy_n(words.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(sw)), std::min(width, sw),
                    framed.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width)));
    SAFE_ARRAY frame = pixelTransfer(framed.data(), width, height, format, nullptr);
    std::memcpy(out.data() + offset, frame.bytes.data(), frame.bytes.size());
}

// A byte array the add-in handed in, or null when the variant holds none.
const SAFE_ARRAY *arrayOf(const AUTO_VARIANT &variant)
{
    return variant.isArray() && !variant.array.bounds.empty() ? &variant.array : nullptr;
}

float floatAt(const std::string &bytes, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

int32_t int32At(const std::string &bytes, std::size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A value truncated toward zero, refused when it does not fit.
bool truncated(double value, int32_t *out)
{
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0)
        return false;
    *out = int32_t(value);
    return true;
}

// The text records of the array: counted while a record's fixed part
// fits, each record wholly inside the array.  Whether any record asks
// for its text to be replaced.  False for a record that runs past the
// array or has a negative length.
bool countTextRecords(const std::string &bytes, uint32_t *count, bool *anyChanged)
{
    *count = 0;
    *anyChanged = false;
    std::size_t offset = 0;
    while (offset + TEXT_INFO_HEADER_BYTES <= bytes.size()) {
        const int32_t length = int32At(bytes, offset + 108);
        if (length < 0 || uint64_t(length) > bytes.size() - offset - TEXT_INFO_HEADER_BYTES)
            return false;
        if (int32At(bytes, offset + 104) != 0)
            *anyChanged = true;
        ++*count;
        offset += TEXT_INFO_HEADER_BYTES + std::size_t(length);
    }
    return true;
}

// Source records whose numbers lie outside the eleven sources are refused.
bool sourceRecordsSound(const std::string &bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        int16_t number = 0, newNumber = 0;
        std::memcpy(&number, bytes.data() + std::size_t(i) * SRC_INFO_RECORD + 48, 2);
        std::memcpy(&newNumber, bytes.data() + std::size_t(i) * SRC_INFO_RECORD + 50, 2);
        if (number < 0 || number >= SOURCE_NUMBER_COUNT || newNumber < 0 || newNumber >= SOURCE_NUMBER_COUNT)
            return false;
    }
    return true;
}

// Whether some record's new box moved more than 0.01 from its old box.
bool keyframesMoved(const std::string &bytes)
{
    for (std::size_t at = 0; at + SRC_INFO_RECORD <= bytes.size(); at += SRC_INFO_RECORD)
        for (int k = 0; k < 4; ++k)
            if (std::fabs(floatAt(bytes, at + std::size_t(8 + k) * 4) - floatAt(bytes, at + std::size_t(4 + k) * 4)) >
                0.01f)
                return true;
    return false;
}

// The add-in's text and keyframe arrays as the import takes them: the
// add-in's own bytes, so that what the import writes into its source
// records (the inverse transform) is what the add-in sees.
struct ENTRY_RECORDS {
    unsigned char *texts = nullptr;
    std::size_t textBytes = 0;
    uint32_t textCount = 0;
    unsigned char *sources = nullptr;
    uint32_t sourceCount = 0;
};

SAFE_ARRAY *mutableArrayOf(AUTO_VARIANT &variant)
{
    return variant.isArray() && !variant.array.bounds.empty() ? &variant.array : nullptr;
}

// The text records to pass on: all of them when one asks for a change.
bool takeTexts(AUTO_VARIANT &textInfo, ENTRY_RECORDS *records)
{
    SAFE_ARRAY *array = mutableArrayOf(textInfo);
    if (array == nullptr)
        return true;
    bool changed = false;
    uint32_t count = 0;
    if (!countTextRecords(array->bytes, &count, &changed))
        return false;
    if (changed && count > 0) {
        records->texts = reinterpret_cast<unsigned char *>(array->bytes.data());
        records->textBytes = array->bytes.size();
        records->textCount = count;
    }
    return true;
}

// The keyframe (source) records to pass on; with `whenMoved` only when
// one of them moved its box.
bool takeKeyframes(AUTO_VARIANT &keyframes, bool whenMoved, ENTRY_RECORDS *records)
{
    SAFE_ARRAY *array = mutableArrayOf(keyframes);
    if (array == nullptr)
        return true;
    const uint32_t count = uint32_t(std::min<std::size_t>(array->bytes.size() / SRC_INFO_RECORD, UINT32_MAX));
    if (!sourceRecordsSound(array->bytes, count))
        return false;
    if (count == 0 || (whenMoved && !keyframesMoved(array->bytes)))
        return true;
    records->sources = reinterpret_cast<unsigned char *>(array->bytes.data());
    records->sourceCount = count;
    return true;
}

// The placement record's fields.
struct PLACEMENT {
    int32_t x = 0, y = 0;
    float xScale = 0.0f, yScale = 0.0f;
    int32_t rotation = 0;
    bool mirrorVertical = false, mirrorHorizontal = false;
    int32_t xAnchor = 0, yAnchor = 0;
};

// The first 32 bytes of the array; false when it holds fewer.
bool readPlacement(const SAFE_ARRAY &array, PLACEMENT *out)
{
    const std::string &b = array.bytes;
    if (b.size() < 32)
        return false;
    out->x = int32At(b, 0);
    out->y = int32At(b, 4);
    out->xScale = floatAt(b, 8);
    out->yScale = floatAt(b, 12);
    out->rotation = int32At(b, 16);
    out->mirrorVertical = b[20] != 0;
    out->mirrorHorizontal = b[21] != 0;
    out->xAnchor = int32At(b, 24);
    out->yAnchor = int32At(b, 28);
    return std::isfinite(out->xScale) && std::isfinite(out->yScale);
}

// The placement moved so that the library's box corner (left L, top T)
// lands where the add-in put it, rotation and mirroring included.
bool convertPlacement(PLACEMENT *p, int32_t left, int32_t top)
{
    const double hs = p->xScale, vs = p->yScale;
    if (!truncated(double(p->xAnchor) - double(left) * hs, &p->xAnchor) ||
        !truncated(double(p->yAnchor) - double(top) * vs, &p->yAnchor))
        return false;
    const double a = -double(p->rotation) * M_PI / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    const double h = p->mirrorHorizontal ? -hs : hs;
    const double v = p->mirrorVertical ? -vs : vs;
    int32_t x = 0, y = 0;
    if (!truncated(double(p->x) + top * s * v - left * c * h, &x) ||
        !truncated(double(p->y) - (left * s * h + top * c * v), &y))
        return false;
    p->x = x;
    p->y = y;
    return true;
}

void titleDocuments(PICTURE *picture, const std::string &title)
{
    CTessalyApp *app = TessalyApp();
    if (app == nullptr)
        return;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *tessaly = dynamic_cast<CTessalyDoc *>(doc); tessaly != nullptr && tessaly->viewPicture() == picture)
                tessaly->SetCaption(title.c_str());
}

// Opened for writing for the length of a member; closed whatever happens.
struct OPENED_PICTURE {
    PICTURE *picture;
    explicit OPENED_PICTURE(PICTURE *p) : picture(p)
    {
        picture->open(TRUE, FALSE);
        checkLibrary();
    }
    ~OPENED_PICTURE()
    {
        NESTED_LEVEL cleanup;
        picture->close(TRUE);
        clearError();
    }
    OPENED_PICTURE(const OPENED_PICTURE &) = delete;
    OPENED_PICTURE &operator=(const OPENED_PICTURE &) = delete;
};

// Whether every graphic of the file's first op layer is a still one.
bool onlyStillGraphics(OP_LIST_FILE *file)
{
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file, &layers);
    checkLibrary();
    std::vector<OP_LAYER *> members = listedMembers<OP_LAYER>(layers);
    checkLibrary();
    if (members.empty())
        return true;
    GRAPHIC_LIST *graphics = nullptr;
    members.front()->viewGraphicList(&graphics);
    checkLibrary();
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
        if ((graphic->viewStateWord() & 4u) == 0)
            return false;
    checkLibrary();
    return true;
}

BRED *currentEditor()
{
    BRED *editor = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentBred(&editor);
    return editor;
}

// The current editor's zoom level: the reciprocal r of the zoom factor
// gives trunc(r - 1) above 1, else trunc(1 - 1/r); 0 without a canvas.
int32_t currentZoomLevel()
{
    BRED *editor = currentEditor();
    V787_CANVAS *canvas = editor != nullptr ? editor->viewCanvas() : nullptr;
    if (canvas == nullptr)
        return 0;
    const double r = double(canvas->viewZoomRatio().viewReciprocal());
    int32_t level = 0;
    if (!truncated(r > 1.0 ? r - 1.0 : 1.0 - 1.0 / r, &level))
        return 0;
    return level;
}

void zoomCurrentEditor(int32_t level)
{
    BRED *editor = currentEditor();
    if (editor != nullptr && editor->viewCanvas() != nullptr)
        editor->zoomTo(level);
}

// The main frame's animation mode: on while an animation entry is what
// was applied last, off after a lens entry.
void setAnimationMode(bool on)
{
    CTessalyApp *app = TessalyApp();
    if (CMainFrame *frame = app != nullptr ? app->MainFrame() : nullptr; frame != nullptr)
        frame->SetAnimationMode(on ? TRUE : FALSE);
}

} // namespace

// ---- Initialize and Terminate.

AUTO_VALUE CInterface::Initialize(AUTO_ARGS &a)
{
    m_hostKind = a[0].i;
    if (hostUsesOwnFolders(m_hostKind)) {
        m_lensFolder = profileText(kCorvenna, "LensLibDir");
        m_animFolder = profileText(kCorvenna, "AnimationLibDir");
        m_lensSubfolder = profileText(kCorvenna, "LensLibSubdir");
        m_animSubfolder = profileText(kCorvenna, "AnimLibSubdir");
    } else {
        SESSION *session = SESSION::current();
        m_lensFolder = session != nullptr ? session->viewFolder(SESSION::LENS_LIB_DIR) : std::string();
        m_animFolder = session != nullptr ? session->viewFolder(SESSION::ANIMATION_LIB_DIR) : std::string();
        m_lensSubfolder = profileText(kLumaweave, "LensLibSubdir");
        m_animSubfolder = profileText(kLumaweave, "AnimLibSubdir");
    }
    return yes(true);
}

AUTO_VALUE CInterface::Terminate(AUTO_ARGS &)
{
    // The background the add-in set up is done with.
    m_background.clear();
    m_background.shrink_to_fit();
    m_bgLeft = m_bgTop = m_bgWidth = m_bgHeight = 0;
    const char *section = kLumaweave;
    if (hostUsesOwnFolders(m_hostKind)) {
        writeProfileText(kCorvenna, "LensLibDir", m_lensFolder);
        writeProfileText(kCorvenna, "AnimationLibDir", m_animFolder);
        section = kCorvenna;
    } else if (SESSION *session = SESSION::current(); session != nullptr) {
        session->setFolder(SESSION::LENS_LIB_DIR, m_lensFolder);
        session->setFolder(SESSION::ANIMATION_LIB_DIR, m_animFolder);
    }
    writeProfileText(section, "LensLibSubdir", m_lensSubfolder);
    writeProfileText(section, "AnimLibSubdir", m_animSubfolder);
    return yes(true);
}

// ---- Reading entries.

AUTO_VALUE CInterface::FetchLensLibThumbnail(AUTO_ARGS &a)
{
    HELD_ENTRY<OP_LIST_FILE> held(a[0].s);
    a[2].v.array = SAFE_ARRAY{};
    return guarded(yes(false), [&] {
        OP_LIST_FILE *file = held.acquire();
        PIX_STORE *thumbnail = nullptr;
        file->viewThumbNail(&thumbnail);
        checkLibrary();
        if (thumbnail == nullptr)
            return yes(false);
        BBOX box;
        viewPictureBBox(file, box);
        checkLibrary();
        int32_t w = 0, h = 0;
        std::vector<uint32_t> words = automation_support::readStoreWords(thumbnail, 1.0f, &w, &h);
        a[2].v.vt = VT_ARRAY;
        a[2].v.array = pixelTransfer(words.data(), w, h, a[1].i, &a[1].i);
        // The library picture's size, not the thumbnail's.
        a[3].i = box.right - box.left + 1;
        a[4].i = box.bottom - box.top + 1;
        return yes(true);
    });
}

AUTO_VALUE CInterface::FetchAnimLibThumbnail(AUTO_ARGS &a)
{
    HELD_ENTRY<ANIMATION_FILE> held(a[0].s);
    const int32_t first = a[1].i, most = a[2].i;
    return guarded(yes(false), [&] {
        ANIMATION_FILE *file = held.acquire();
        PERS_OBJECT *root = nullptr;
        file->viewRoot(&root);
        checkLibrary();
        if (auto *pictureRoot = dynamic_cast<PICTURE_ROOT *>(root); pictureRoot != nullptr) {
            int16_t w = 0, h = 0;
            pictureRoot->viewDimensions(&w, &h);
            a[5].i = w;
            a[6].i = h;
        }
        PERS_LINKED_LIST *snapshots = nullptr;
        file->viewSnapshotList(&snapshots);
        checkLibrary();
        std::vector<SNAPSHOT_REC *> records = listedMembers<SNAPSHOT_REC>(snapshots);
        checkLibrary();
        const int64_t frames = int64_t(records.size()) - 1;
        // A first frame outside the frames, or a negative limit, asks for
        // no frame at all.
        if (first < 0 || first >= frames || most < 0)
            return yes(false);
        int64_t n = frames - first;
        if (most != 0 && most < n)
            n = most;
        PIX_STORE *start = nullptr;
        records[std::size_t(first)]->viewThumbnail(&start);
        checkLibrary();
        if (start == nullptr)
            return yes(false);
        int32_t sw = 0, sh = 0;
        pix_store_pixels::storedSize(start, &sw, &sh);
        const int32_t w = int32_t(uint16_t(sw)), h = int32_t(uint16_t(sh));
        const int32_t pixelSize = a[3].i == 4 ? 4 : 3;
        const int64_t rowBytes = transferRowBytes(w, pixelSize);
        const int64_t frameBytes = rowBytes * h;
        if (frameBytes * n > (int64_t(1) << 30))
            throw AUTO_FAILURE("out of memory: the frames' array is too large");
        AUTO_VARIANT pixels;
        pixels.vt = VT_ARRAY;
        pixels.array.bounds = {{int32_t(n), first}, {h, 0}, {int32_t(rowBytes), 0}};
        pixels.array.bytes.assign(std::size_t(frameBytes * n), '\0');
        for (int64_t i = 0; i < n; ++i) {
            PIX_STORE *thumbnail = nullptr;
            records[std::size_t(first + i)]->viewThumbnail(&thumbnail);
            checkLibrary();
            if (thumbnail == nullptr)
                return yes(false);
            transferInto(thumbnail, w, h, pixelSize, pixels.array.bytes, std::size_t(i * frameBytes));
        }
        a[3].i = pixelSize;
        a[4].v = std::move(pixels);
        return yes(true);
    });
}

AUTO_VALUE CInterface::AnimLibFrameCount(AUTO_ARGS &a)
{
    HELD_ENTRY<ANIMATION_FILE> held(a[0].s);
    return guarded(AUTO_VALUE::integer(0), [&] {
        ANIMATION_FILE *file = held.acquire();
        PERS_LINKED_LIST *snapshots = nullptr;
        file->viewSnapshotList(&snapshots);
        checkLibrary();
        const std::size_t count = listedMembers<SNAPSHOT_REC>(snapshots).size();
        checkLibrary();
        return AUTO_VALUE::integer(count > 0 ? int32_t(count - 1) : 0);
    });
}

AUTO_VALUE CInterface::GetLibTextInfo(AUTO_ARGS &a)
{
    const ENTRY_KIND kind = entryKind(a[0].s);
    if (kind == ENTRY_OTHER)
        return AUTO_VALUE::integer(0);
    return guarded(AUTO_VALUE::integer(0), [&] {
        TEXTINFO_LIST *found = nullptr;
        if (kind == ENTRY_LENS)
            SEARCH_TEXT_OP::findAllStrings(a[0].s.c_str(), &found);
        else
            SEARCH_TEXT_OP::findAllStringsFromAnimationFile(a[0].s.c_str(), nullptr, nullptr, &found);
        std::unique_ptr<TEXTINFO_LIST> list(found);
        checkLibrary();
        const uint32_t count = list != nullptr ? list->viewCount() : 0;
        uint64_t size = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (const TEXT_INFO *record = list->viewRecord(i); record != nullptr)
                size += record->byteLength();
        if (size > uint64_t(INT32_MAX))
            throw AUTO_FAILURE("out of memory: the texts do not fit one array");
        AUTO_VARIANT texts;
        texts.vt = VT_ARRAY;
        texts.array.bounds = {{int32_t(size), 0}};
        texts.array.bytes.assign(std::size_t(size), '\0');
        std::size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const TEXT_INFO *record = list->viewRecord(i);
            if (record == nullptr)
                continue;
            auto *out = reinterpret_cast<unsigned char *>(texts.array.bytes.data() + at);
            packTextInfo(*record, out);
            // The name is cut to 63 characters and terminated.
            out[4 + TEXT_INFO_FACE_BYTES - 1] = 0;
            at += record->byteLength();
        }
        a[1].v = std::move(texts);
        return AUTO_VALUE::integer(int32_t(count));
    });
}

AUTO_VALUE CInterface::GetLibSrcImageInfo(AUTO_ARGS &a)
{
    const ENTRY_KIND kind = entryKind(a[0].s);
    if (kind == ENTRY_OTHER)
        return AUTO_VALUE::integer(0);
    return guarded(AUTO_VALUE::integer(0), [&] {
        SEARCH_SRC_OP search;
        SOURCE_INFO_LIST *found = nullptr;
        if (kind == ENTRY_LENS)
            search.getSrcInfoFromOpListFile(a[0].s.c_str(), &found);
        else
            search.getSrcInfoFromAnimationFile(a[0].s.c_str(), nullptr, nullptr, &found);
        std::unique_ptr<SOURCE_INFO_LIST> list(found);
        checkLibrary();
        std::vector<SOURCE_INFO *> records;
        if (list != nullptr) {
            LL_Member member = nullptr;
            Boolean more = FALSE;
            for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more))
                records.push_back(static_cast<SOURCE_INFO *>(member));
        }
        a[1].v.vt = VT_ARRAY;
        if (records.empty())
            return AUTO_VALUE::integer(0);
        SRC_PICTURE_ARRAY *slots = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            slots = session->viewSourcePictures();
        AUTO_VARIANT info;
        info.vt = VT_ARRAY;
        info.array.bounds = {{int32_t(records.size() * SRC_INFO_RECORD), 0}};
        info.array.bytes.assign(records.size() * SRC_INFO_RECORD, '\0');
        for (std::size_t i = 0; i < records.size(); ++i) {
            SOURCE_INFO record = *records[i];
            // The slot's mode for its source number: 1 for the picture
            // itself, the slot's for 1 to 10, -1 for no such source.
            int16_t mode = -1;
            if (record.sourceNumber == 0)
                mode = 1;
            else if (SRC_PICTURE *slot = slots != nullptr ? slots->viewSource(record.sourceNumber) : nullptr)
                mode = slot->viewCheckFlag();
            setSrcInfoSlotMode(record, mode);
            std::memcpy(info.array.bytes.data() + i * SRC_INFO_RECORD, &record, SRC_INFO_RECORD);
        }
        a[1].v = std::move(info);
        return AUTO_VALUE::integer(int32_t(records.size()));
    });
}

// ---- Applying entries.

AUTO_VALUE CInterface::ApplyLensLib(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        PICTURE *picture = FindPicture(a[0].s);
        if (picture == nullptr)
            return yes(false);
        // Everything handed in is checked before anything is applied.
        PLACEMENT placement;
        const SAFE_ARRAY *placed = arrayOf(a[2].v);
        if (placed != nullptr && !readPlacement(*placed, &placement))
            return yes(false);
        ENTRY_RECORDS records;
        if (!takeTexts(a[3].v, &records) || !takeKeyframes(a[4].v, true, &records))
            return yes(false);
        SAFE_ARRAY *bounds = a[5].v.isArray() && !a[5].v.array.bounds.empty() ? &a[5].v.array : nullptr;
        if (bounds != nullptr && bounds->bytes.size() < 16)
            return yes(false);

        SEARCH_TEXT_OP::instance();
        OPENED_PICTURE opened(picture);
        titleDocuments(picture, a[1].s);
        HELD_ENTRY<OP_LIST_FILE> held(a[1].s);
        OP_LIST_FILE *file = held.acquire();
        if (placed != nullptr) {
            BBOX box;
            viewPictureBBox(file, box);
            checkLibrary();
            if (!convertPlacement(&placement, box.left, box.top))
                return yes(false);
        }
        automationEngine().outputMode = onlyStillGraphics(file) ? 5 : 1;
        if (automationEngine().outputMode == 5)
            UseBackgroundAsBase(picture);
        OP_LIST_TRANSFORM transform{placement.x, placement.y, placement.xScale, placement.yScale};
        float box[4] = {0.0f, 0.0f, -1.0f, -1.0f};
        picture->importOpListFile(file, transform, records.textCount, records.texts, records.textBytes,
                                  records.sourceCount, records.sources,
                                  bounds != nullptr ? TRUE : FALSE, bounds != nullptr ? box : nullptr);
        checkLibrary();
        if (bounds != nullptr) {
            int32_t top = 0, left = 0, right = 0, bottom = 0;
            if (truncated(box[1], &top) && truncated(box[0], &left) && truncated(box[2], &right) &&
                truncated(box[3], &bottom)) {
                const int32_t out[4] = {top, left, right, bottom};
                std::memcpy(bounds->bytes.data(), out, sizeof out);
            }
        }
        setAnimationMode(false);
        return yes(true);
    });
}

void CInterface::UseBackgroundAsBase(PICTURE *picture)
{
    PIX_STORE *base = nullptr;
    picture->viewSrcPixStore(&base);
    if (base == nullptr)
        return;
    int32_t w = 0, h = 0;
    pix_store_pixels::storedSize(base, &w, &h);
    base->open(TRUE);
    checkLibrary();
    struct CLOSE {
        PIX_STORE *store;
        ~CLOSE()
        {
            NESTED_LEVEL keep;
            store->close(TRUE);
            clearError();
        }
    } closing{base};
    // Without a background of the picture's size the base keeps its
    // colours; either way nothing of it shows through the still lenses.
    if (!m_background.empty() && m_bgWidth == w && m_bgHeight == h) {
        BBOX box;
        base->viewBBox(box);
        std::vector<uint8_t> copy = m_background;
        base->storePixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(copy.data()), FALSE);
        checkLibrary();
    }
    base->setAlphaTo(0.0f);
    checkLibrary();
}

AUTO_VALUE CInterface::ApplyAnimLib(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr)
        return yes(false);
    PLACEMENT placement;
    const SAFE_ARRAY *placed = arrayOf(a[2].v);
    ENTRY_RECORDS records;
    if ((placed != nullptr && !readPlacement(*placed, &placement)) || !takeTexts(a[3].v, &records) ||
        !takeKeyframes(a[4].v, false, &records))
        return yes(false);
    const SAFE_ARRAY *between = arrayOf(a[5].v);
    bool zoomed = false;
    int32_t level = 0;
    return guarded(yes(false), [&] {
        OPENED_PICTURE opened(picture);
        struct ZOOM_BACK {
            PICTURE *picture;
            bool *zoomed;
            int32_t *level;
            ~ZOOM_BACK()
            {
                if (!*zoomed)
                    return;
                // Left on a failure: the picture goes back to its stores
                // and the view to its zoom.
                NESTED_LEVEL cleanup;
                picture->restoreVersionStores();
                zoomCurrentEditor(*level);
                clearError();
            }
        } zoomBack{picture, &zoomed, &level};
        BBOX box;
        picture->viewBBox(&box);
        checkLibrary();
        level = currentZoomLevel();
        const int32_t d = std::max(box.right - box.left + 1, box.bottom - box.top + 1) / 128;
        if (d > 0 && d != -level && currentEditor() != nullptr && currentEditor()->viewCanvas() != nullptr) {
            zoomCurrentEditor(-d);
            picture->resetVersionState();
            zoomed = true;
            checkLibrary();
        }
        titleDocuments(picture, a[1].s);
        OP_LIST_TRANSFORM transform{placement.x, placement.y, placement.xScale, placement.yScale};
        const bool named = !a[6].s.empty() && !a[7].s.empty();
        TY_PATH path(a[1].s.c_str());
        picture->importAnimationFile(&path, &transform, named ? a[6].s.c_str() : nullptr,
                                     named ? a[7].s.c_str() : nullptr, records.textCount, records.texts,
                                     records.textBytes, records.sourceCount, records.sources);
        checkLibrary();
        setAnimationMode(true);
        if (between != nullptr)
            HandInbetweenCounts(picture, *between);
        if (zoomed) {
            picture->softCommit();
            picture->restoreVersionStores();
            zoomCurrentEditor(level);
            zoomed = false;
            checkLibrary();
        }
        return yes(true);
    });
}

void CInterface::HandInbetweenCounts(PICTURE *picture, const SAFE_ARRAY &counts)
{
    const std::size_t n = counts.bounds.empty() ? 0 : std::size_t(std::max(counts.bounds[0].count, 0));
    // The element count of the first bound, never more than the bytes hold.
    std::vector<int32_t> values(std::min(n, counts.bytes.size() / 4));
    if (!values.empty())
        std::memcpy(values.data(), counts.bytes.data(), values.size() * 4);
    picture->setSnapshotValues(values.data(), int32_t(values.size()));
    checkLibrary();
    // The Keyframes window shows them when it lists this picture.
    if (CShellKeyframes *keyframes = CShellKeyframes::current();
        keyframes != nullptr && keyframes->KeyframePicture() == picture) {
        keyframes->SetInbetweenCounts(values.data(), int32_t(values.size()));
        checkLibrary();
    }
}

// ---- Undo, redo, flatten.

namespace {

// A step taken on the picture itself reaches no window of it on its own:
// every window over the picture, the current one too, fetches its whole
// window again, as after the editor's Undo.
void showStep(PICTURE *picture) { CTessalyDoc::RedrawPictureWindows(picture); }

} // namespace

AUTO_VALUE CInterface::UndoLensLib(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        if (a[1].i != 0) {
            picture->undoRedoAll(TRUE);
        } else {
            Boolean moved = FALSE;
            picture->undo(&moved);
        }
        checkLibrary();
        showStep(picture);
        return yes(true);
    });
}

AUTO_VALUE CInterface::RedoLensLib(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        SM_FILE *store = picture->viewStore();
        if (store == nullptr || !store->canRedo())
            return yes(false);
        Boolean moved = FALSE;
        picture->redo(&moved);
        checkLibrary();
        showStep(picture);
        return yes(moved != FALSE);
    });
}

AUTO_VALUE CInterface::UndoAllLensLib(AUTO_ARGS &a)
{
    if (FindPicture(a[0].s) == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        AUTO_ARGS close{AUTO_VALUE::text(a[0].s)};
        CloseDoc(close);
        MakePictureAgain();
        a[0].s = CurrentPicturePath();
        return yes(true);
    });
}

AUTO_VALUE CInterface::UndoAnimLib(AUTO_ARGS &a)
{
    if (FindPicture(a[0].s) == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        AUTO_ARGS close{AUTO_VALUE::text(a[0].s)};
        CloseDoc(close);
        if (!m_openedFile.empty()) {
            AUTO_ARGS open{AUTO_VALUE::text(m_openedFile)};
            a[0].s = OpenPicture(open).s;
        } else {
            MakePictureAgain();
            a[0].s = CurrentPicturePath();
        }
        return yes(true);
    });
}

AUTO_VALUE CInterface::FlattenAll(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr)
        return yes(false);
    return guarded(yes(false), [&] {
        SESSION *session = SESSION::current();
        if (session != nullptr)
            session->beginProgress(0, "Flatten");
        picture->flatten();
        if (session != nullptr) {
            NESTED_LEVEL keep;
            session->closeProgress();
        }
        checkLibrary();
        return yes(true);
    });
}

// ---- In-between frame counts.

AUTO_VALUE CInterface::GetAnimLibInterFrameNumArray(AUTO_ARGS &a)
{
    return guarded(yes(false), [&] {
        a[1].v = AUTO_VARIANT{};
        a[1].v.vt = VT_ARRAY;
        HELD_ENTRY<ANIMATION_FILE> held(a[0].s);
        ANIMATION_FILE *file = held.acquire();
        int32_t *values = nullptr;
        int32_t count = 0;
        file->viewInterFrameNums(&values, &count);
        std::unique_ptr<int32_t[]> owned(values);
        checkLibrary();
        if (count > 0 && values != nullptr) {
            a[1].v.vt = VT_ARRAY | VT_UI4;
            a[1].v.array.bounds = {{count, 0}};
            a[1].v.array.bytes.assign(reinterpret_cast<const char *>(values), std::size_t(count) * 4);
        }
        return yes(true);
    });
}

AUTO_VALUE CInterface::SetInterFrameNums(AUTO_ARGS &a)
{
    PICTURE *picture = FindPicture(a[0].s);
    if (picture == nullptr || a[1].v.vt != VT_ARRAY || a[1].v.array.bounds.empty())
        return yes(false);
    return guarded(yes(false), [&] {
        HandInbetweenCounts(picture, a[1].v.array);
        return yes(true);
    });
}
