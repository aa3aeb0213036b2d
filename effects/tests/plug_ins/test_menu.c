/* Test module for the plug-in menu: three filters in the order Wave, Blur,
 * Sharpen, and a fourth whose name fills its field without a terminator,
 * which is never listed. */
#include "platform/plug_in_interface.h"

static void nothingEntry(int16_t selector, void *block, intptr_t *data, int16_t *result)
{
    (void)selector;
    (void)block;
    (void)data;
    *result = 0;
}

static const LW_PLUG_IN_ENTRY entries[] = {
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Wave", nothingEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Blur", nothingEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0, "Sharpen", nothingEntry},
    {LW_PLUG_IN_KIND_FILTER, 1, 0,
     {'U', 'n', 't', 'e', 'r', 'm', 'i', 'n', 'a', 't', 'e', 'd', 'U', 'n', 't', 'e', 'r', 'm', 'i', 'n', 'a', 't',
      'e', 'd', 'U', 'n', 't', 'e', 'r', 'm', 'i', 'n', 'a', 't', 'e', 'd', 'U', 'n', 't', 'e', 'r', 'm', 'i', 'n',
      'a', 't', 'e', 'd', 'U', 'n', 't', 'e', 'r', 'm', 'i', 'n', 'a', 't', 'e', 'd', 'U', 'n', 't', 'e'},
     nothingEntry},
};

__attribute__((visibility("default"))) const LW_PLUG_IN_DESCRIPTOR lwPlugInDescriptor = {
    LW_PLUG_IN_TAG, sizeof(LW_PLUG_IN_DESCRIPTOR), sizeof(LW_PLUG_IN_ENTRY), 4, entries};
