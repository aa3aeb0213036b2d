// The file dialog's preview pane over arbitrary bytes: a picture file
// (".tsy": its header, size, overlay flag and thumbnail) or an
// operation-list file (".opl": its thumbnail), as bit 1 of the input's
// first byte chooses, shown by a fresh pane and made into its bitmap.
// With bit 0 clear the rest of the input is the file (the seeds are files
// the library wrote, fuzz/corpus/fuzz_file_preview); with it set every
// four bytes after it patch one byte of a sound file of that kind made
// in-process.  A bitmap shown must be the size the pane reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/session.h"
#include "formats/dialogs/file_preview.h"
#include "foundation/error_slots.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_sound_files.h"

namespace {

const char TARGET[] = "fuzz_file_preview";

const std::vector<uint8_t> &soundFile(bool op_list)
{
    static std::vector<uint8_t> made[2];
    std::vector<uint8_t> &bytes = made[op_list ? 1 : 0];
    if (bytes.empty()) {
        const std::string path = processFolder(TARGET) + (op_list ? "sound.opl" : "sound.tsy");
        bytes = op_list ? soundOpListFile(path) : soundPictureFile(path, false);
        if (bytes.empty())
            std::abort();
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startProcessSession(TARGET);
    resetErrorState();
    if (size == 0)
        return 0;
    const bool op_list = (data[0] & 2) != 0;
    const std::string path = processFolder(TARGET) + (op_list ? "input.opl" : "input.tsy");
    if ((data[0] & 1) != 0) {
        std::vector<uint8_t> bytes = soundFile(op_list);
        applyBytePatches(bytes, data, size, 1);
        writeFileBytes(path, bytes.data(), bytes.size());
    } else {
        writeFileBytes(path, data + 1, size - 1);
    }
    {
        FileDialogWithPreview pane;
        pane.UpdatePreview(path.c_str());
        resetErrorState();
        if (pane.viewBitmap().size() != size_t(pane.viewPreviewWidth()) * size_t(pane.viewPreviewHeight()) * 4)
            std::abort();
    }
    resetErrorState();
    if (!op_list)
        dropCachedPicture(path);
    std::remove(path.c_str());
    return 0;
}
