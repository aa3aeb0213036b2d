/* Shared objects that are no usable plug-in modules: built once with no
 * descriptor and once (TEST_BAD_LAYOUT) with a descriptor whose entry size
 * is not the host's, or (TEST_NO_ENTRY_POINT) with an entry that has no
 * entry point. */
#include "platform/plug_in_interface.h"

#if defined(TEST_BAD_LAYOUT)
static void anyEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)selector;
    (void)block;
    (void)data;
    *result = 0;
}

static const LW_PLUG_IN_ENTRY entries[] = {{LW_PLUG_IN_KIND_FILTER, 1, 0, "Bad Layout", anyEntry}};

__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY) + 8, 1, entries};
#elif defined(TEST_NO_ENTRY_POINT)
static const LW_PLUG_IN_ENTRY entries[] = {{LW_PLUG_IN_KIND_FILTER, 1, 0, "No Entry Point", 0}};

__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY), 1, entries};
#else
__attribute__((visibility("default"))) int lwNotAPlugIn = 1;
#endif
