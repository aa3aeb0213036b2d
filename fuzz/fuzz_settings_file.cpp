// The settings file over arbitrary bytes: loaded as the session loads its
// preferences (the "General" values it reads, numbers and folders), then
// a value written, saved and loaded again.  Every value the first load
// read must read the same after the save (the file keeps what it does not
// know), and the written value must read back as written.  Seeds: settings
// files the library saved, fuzz/corpus/fuzz_settings_file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/settings_file.h"

namespace {

const char TARGET[] = "fuzz_settings_file";
const char SECTION[] = "General";
const char *const NUMBERS[] = {"Antialias", "RevealLayer", "MaskLayer", "GridWidth", "GridHeight", "Pressure",
                               "BrushPrev"};
const char *const TEXTS[] = {"PlugInDir", "ScratchDir", "LensLibDir", "AnimationLibDir", "ExportImageDir"};

struct READ_VALUES {
    int32_t numbers[sizeof NUMBERS / sizeof NUMBERS[0]];
    std::string texts[sizeof TEXTS / sizeof TEXTS[0]];
    bool operator==(const READ_VALUES &other) const
    {
        for (size_t i = 0; i < sizeof NUMBERS / sizeof NUMBERS[0]; ++i)
            if (numbers[i] != other.numbers[i])
                return false;
        for (size_t i = 0; i < sizeof TEXTS / sizeof TEXTS[0]; ++i)
            if (texts[i] != other.texts[i])
                return false;
        return true;
    }
};

READ_VALUES readValues(const SETTINGS_FILE &settings)
{
    READ_VALUES values;
    for (size_t i = 0; i < sizeof NUMBERS / sizeof NUMBERS[0]; ++i)
        values.numbers[i] = settings.readInt(SECTION, NUMBERS[i], -7);
    for (size_t i = 0; i < sizeof TEXTS / sizeof TEXTS[0]; ++i)
        values.texts[i] = settings.readString(SECTION, TEXTS[i], "(none)");
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = processFolder(TARGET) + "lensworks.ini";
    writeFileBytes(path, data, size);
    SETTINGS_FILE settings(path);
    const READ_VALUES before = readValues(settings);
    // A value of the input's own, in a section of its own.
    const std::string value(reinterpret_cast<const char *>(data), size < 24 ? size : 24);
    const bool written = settings.writeString("Fuzz", "Value", value);
    if (!settings.save())
        std::abort();
    SETTINGS_FILE again(path);
    if (!(readValues(again) == before))
        std::abort();
    if (written && again.readString("Fuzz", "Value", "(none)") != value)
        std::abort();
    std::remove(path.c_str());
    return 0;
}
