// Writes seed inputs for the fuzz targets that read whole files, with the
// library's own writers, one folder per target under the folder given
// (the repository keeps them in fuzz/corpus/):
//
//   write_fuzz_seeds fuzz/corpus
//
// Each seed is laid out as its target reads its input (a leading byte or
// two choosing a form, then the file).  Run again when a written format
// changes; the targets that patch a sound file of their own start from
// that file and need no seed of this kind.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/session.h"
#include "formats/bmp_raster_file.h"
#include "formats/export_options.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/pers_linked_list.h"
#include "foundation/persd_array.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_sound_files.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"
#include "platform/imaging_library.h"
#include "platform/settings_file.h"
#include "text/textinfo_list.h"

namespace {

using SEED_BYTES = std::vector<uint8_t>;

std::string seedRoot;
int failures = 0;

void writeSeed(const char *target, const char *name, const SEED_BYTES &prefix, const SEED_BYTES &file)
{
    const std::string folder = seedRoot + target + "/";
    std::filesystem::create_directories(folder);
    SEED_BYTES bytes = prefix;
    bytes.insert(bytes.end(), file.begin(), file.end());
    if (file.empty() || !writeFileBytes(folder + name, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s/%s: nothing written\n", target, name);
        ++failures;
    }
}

bool failed(const char *what)
{
    if (!errorPending())
        return false;
    std::fprintf(stderr, "%s: %s\n", what, errorMessage[errorLevel]);
    resetErrorState();
    ++failures;
    return true;
}

std::string work(const char *name) { return processFolder("write_fuzz_seeds") + name; }

// The journal target's disk file is 4096 bytes of i * 13; a commit saved
// two ranges of it (in a kept journal, or in the layout earlier versions
// wrote), a group two segments.
void journals()
{
    const std::string disk = work("journalled");
    SEED_BYTES before(4096);
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = uint8_t(i * 13);
    for (const char *kind : {"kept", "single", "group"}) {
        const bool group = std::strcmp(kind, "group") == 0;
        writeFileBytes(disk, before.data(), before.size());
        {
            V787_JOURNAL journal(disk);
            if (std::strcmp(kind, "kept") == 0) {
                journal.begin(4096, false);
                journal.save(0, 64);
                journal.save(1000, 200);
                journal.seal();
            } else if (group) {
                journal.beginGroup(4096, false);
                journal.save(0, 64);
                journal.seal();
                journal.save(1000, 200);
                journal.seal();
            } else {
                journal.beginSingle(4096, false);
                journal.save(0, 64);
                journal.save(1000, 200);
                journal.seal();
            }
            // Left as a commit cut short leaves it.
            writeSeed("fuzz_journal", kind, {0}, readFileBytes(V787_JOURNAL::pathFor(disk)));
            journal.remove();
        }
    }
    std::remove(disk.c_str());
}

// A disk file of two sub-files, each with its pages.
SEED_BYTES twoSubFiles()
{
    const std::string path = work("chain.v");
    std::remove(path.c_str());
    TY_PATH ty(path.c_str());
    for (int32_t id : {1, 2}) {
        V787_FILE file(&ty, id);
        const char pattern[1] = {char(id * 7)};
        file.create(16, 128, 3, 1, const_cast<char *>(pattern));
        file.close();
        if (failed("sub-file"))
            return {};
    }
    SEED_BYTES bytes = readFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// A small entity store: entities of three sizes, a checkpoint, a later
// change.
SEED_BYTES entityStore()
{
    const std::string path = work("store.sm");
    std::remove(path.c_str());
    {
        TY_PATH ty(path.c_str());
        SM_FILE store(&ty);
        store.create(20);
        int32_t e = -1;
        store.createEntity(5, 16, 2, -1, 1, &e);
        store.writeEntity(e, "sixteen bytes...");
        const std::string text(600, 'x');
        store.createEntity(6, int32_t(text.size()), 0, -1, 1, &e);
        store.writeEntity(e, text.data());
        store.createEntity(7, 10, 0, 40, 1, &e);
        store.commit();
        char saved[40];
        Boolean done = FALSE;
        store.saveCheckpoint("first", saved, &done);
        store.writeEntity(1, "changed bytes...");
        store.commit();
        store.close(FALSE);
    }
    if (failed("entity store"))
        return {};
    SEED_BYTES bytes = readFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

SEED_BYTES objectFile()
{
    return savedObjectFileBytes(work("objects.pof"), [] {
        PERS_OBJECT_LIST *list = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        for (int32_t i = 0; i < 2; ++i) {
            PERSD_ARRAY *array = new PERSD_ARRAY(4, 2, PERSD_ARRAY::newArgs());
            std::memcpy(array->viewData(), &i, sizeof i);
            list->addAtEnd(array);
        }
        return list;
    });
}

SEED_BYTES jpeg(uint32_t width, uint32_t height, int32_t components)
{
    IMAGING_BITMAP bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.components = components;
    bitmap.pixels.resize(size_t(width) * height * size_t(components));
    for (size_t i = 0; i < bitmap.pixels.size(); ++i)
        bitmap.pixels[i] = uint8_t(i * 37 + i / 5);
    const std::string path = work("image.jpg");
    std::string message;
    if (IMAGING_LIBRARY::saveBitmap(path.c_str(), bitmap, IMAGING_FORMAT_JPEG, 40, 72.0f, &message) != IMAGING_OK) {
        std::fprintf(stderr, "JPEG: %s\n", message.c_str());
        ++failures;
        return {};
    }
    SEED_BYTES bytes = readFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

SEED_BYTES bitmapFile(Otype type)
{
    const std::string path = work("image.bmp");
    SIMPLE_RASTER store(nullptr);
    store.createWithBackground(7, 3, type, 72.0f, nullptr, 8, 8, 1, 0);
    std::vector<char> pixels(size_t(7) * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 29);
    store.storePixelBuffer(OTYPE_RGBA, BBOX(0, 0, 6, 2), pixels.data(), FALSE);
    {
        TY_PATH ty(path.c_str());
        BMP_RASTER_FILE file(&ty);
        EXPORT_OPTIONS options;
        file.create(&store, &options);
    }
    if (failed("bitmap"))
        return {};
    SEED_BYTES bytes = readFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// The settings file as the session saves its preferences, with a line of
// another program's kept among them.
SEED_BYTES settingsFile()
{
    const std::string path = work("lensworks.ini");
    {
        SETTINGS_FILE settings(path);
        settings.writeInt("General", "Antialias", 1);
        settings.writeInt("General", "RevealLayer", 80);
        settings.writeInt("General", "GridWidth", 64);
        settings.writeString("General", "ScratchDir", "/var/tmp/lensworks/");
        settings.writeString("Other", "Kept", "as it was");
        if (!settings.save()) {
            std::fprintf(stderr, "settings: not saved\n");
            ++failures;
            return {};
        }
    }
    SEED_BYTES bytes = readFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// A text-information record as an automation client hands it back.
SEED_BYTES textInfoRecord(const char *text, int32_t size)
{
    TEXT_INFO *record = nullptr;
    TEXTINFO_LIST::createATextInfo(7, "DejaVu Sans", 1, size, 0, 0, 0, 0, 0, 1, 0, 1, text, &record);
    if (failed("text record") || record == nullptr)
        return {};
    SEED_BYTES bytes(record->byteLength());
    packTextInfo(*record, bytes.data());
    TEXT_INFO::release(record);
    return bytes;
}

// Format detection: a type code (none), a file name and the file's first
// bytes.
SEED_BYTES detectionInput(const char *name, const SEED_BYTES &file)
{
    SEED_BYTES bytes(4, 0);
    bytes.insert(bytes.end(), name, name + std::strlen(name) + 1);
    bytes.insert(bytes.end(), file.begin(), file.begin() + std::min<size_t>(file.size(), 128));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER (one folder per fuzz target is made in it)\n", argv[0]);
        return 2;
    }
    seedRoot = argv[1];
    if (seedRoot.back() != '/')
        seedRoot += '/';
    startProcessSession("write_fuzz_seeds");
    if (failed("session"))
        return 1;

    journals();

    const SEED_BYTES chain = twoSubFiles();
    writeSeed("fuzz_subfile_chain", "first", {1, 0}, chain);
    writeSeed("fuzz_subfile_chain", "second", {2, 0}, chain);
    writeSeed("fuzz_subfile_chain", "absent", {9, 0}, chain);

    const SEED_BYTES store = entityStore();
    writeSeed("fuzz_container", "store", {0}, store);
    writeSeed("fuzz_container", "container", {0}, chain);

    writeSeed("fuzz_pers_object_file", "list-of-arrays", {}, objectFile());

    const SEED_BYTES colour = jpeg(16, 8, 3), grey = jpeg(9, 5, 1);
    writeSeed("fuzz_jpeg_reader", "colour.jpg", {}, colour);
    writeSeed("fuzz_jpeg_reader", "grey.jpg", {}, grey);

    const SEED_BYTES rgb = bitmapFile(OTYPE_RGBA);
    writeSeed("fuzz_bmp_raster_file", "rgb.bmp", {}, rgb);

    writeSeed("fuzz_format_detection", "jpeg", {}, detectionInput("photo.jpg", colour));
    writeSeed("fuzz_format_detection", "bitmap", {}, detectionInput("image.bmp", rgb));
    writeSeed("fuzz_format_detection", "container", {}, detectionInput("store.sm", store));
    writeSeed("fuzz_format_detection", "misnamed", {}, detectionInput("photo.bmp", colour));

    writeSeed("fuzz_jpeg_raster_file", "colour.jpg", {}, colour);
    writeSeed("fuzz_jpeg_raster_file", "grey.jpg", {}, grey);

    // The element libraries: the first byte names the kind, the file
    // follows whole.
    for (uint8_t kind = 0; kind < FUZZ_LIBRARY_KINDS; ++kind)
        writeSeed("fuzz_library_file", fuzzLibraryKindName(FUZZ_LIBRARY_KIND(kind)), {kind},
                  soundLibraryFile(FUZZ_LIBRARY_KIND(kind), work("library")));

    // An operation list for each of its readers (the first byte's bits 1
    // and 2), the file whole.
    const SEED_BYTES op_list = soundOpListFile(work("list.opl"));
    const char *const op_list_readers[4] = {"read", "search", "apply", "batch"};
    for (uint8_t reader = 0; reader < 4; ++reader)
        writeSeed("fuzz_op_list_file", op_list_readers[reader], {uint8_t(reader << 1)}, op_list);

    const SEED_BYTES entry = soundPictureFile(work("entry.tsy"), true);
    writeSeed("fuzz_animation_file", "read", {0}, entry);
    writeSeed("fuzz_animation_file", "search", {2}, entry);

    writeSeed("fuzz_file_preview", "picture", {0}, soundPictureFile(work("shown.tsy"), false));
    writeSeed("fuzz_file_preview", "op-list", {2}, op_list);

    writeSeed("fuzz_settings_file", "preferences", {}, settingsFile());

    writeSeed("fuzz_text_info", "short", {}, textInfoRecord("Ab", 12));
    writeSeed("fuzz_text_info", "longer", {}, textInfoRecord("A caption of some length", 30));
    return failures == 0 ? 0 : 1;
}
