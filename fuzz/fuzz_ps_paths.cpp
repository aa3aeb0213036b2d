// Photoshop path resources over arbitrary bytes: the input walked as an
// image-resource block, its path resources turned into regions of a
// 640 x 480 image.  Seeds: fuzz/corpus/fuzz_ps_paths.
#include <vector>

#include "formats/ps_paths.h"
#include "foundation/error_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    resetErrorState();
    std::vector<FOREIGN_REGION> regions;
    readPSImageResources(data, uint32_t(size), 640, 480, &regions);
    regions.clear();
    resetErrorState();
    return 0;
}
