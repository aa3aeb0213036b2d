// The add-in's host model file over arbitrary bytes: a file the model reads
// must write back as text that reads as the same model, and a damaged one
// is refused with a reason.  Links only the add-in's own host model library.
// Seeds: fuzz/corpus/fuzz_addin_host_model.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addin/host_model/host_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    HOST_MODEL model("");
    std::string error;
    if (!model.parse(text, &error)) {
        if (error.empty()) {
            std::fprintf(stderr, "a refused host model file gave no reason\n");
            std::abort();
        }
        return 0;
    }
    const std::string written = model.format();
    HOST_MODEL again("");
    if (!again.parse(written, &error) || again.format() != written) {
        std::fprintf(stderr, "a host model written by the model does not read back: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
