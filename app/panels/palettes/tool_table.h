// The tools of the Tools palette: each tool code (the tool switcher's, and
// the id of the bitmap that shows the tool), its tooltip string, its group
// and place in the group's pop-up, its default slot and its shortcut key;
// the three group tables; the default slot layout; and the option pane
// name the tool switcher hands the Options holder for a tool.
#pragma once

#include <cstdint>

namespace tool_table {

// The empty slot: a bitmap of its own, no tooltip, no tool behind it.
constexpr int32_t EMPTY_SLOT = 132;
constexpr int SLOT_COUNT = 36;
constexpr int GROUP_COUNT = 3;
// The default current tool (Select/Move).
constexpr int32_t DEFAULT_TOOL = 171;
constexpr int32_t BUCKET_FILL = 136;

struct TOOL_ENTRY {
    int32_t code;
    uint32_t tooltip;  // string id
    int group;         // 1..3
    int cell;          // index in the group's table
    int defaultSlot;   // -1: on no button by default
    char key;          // upper case; letters act in either case
};

// The entry of a tool code; null for 132, 0 and any code not a tool.
const TOOL_ENTRY *find(int32_t code);
// A code a slot may show: a tool or the empty slot.
bool isSlotCode(int32_t code);
// The group's table (1..3) ending with 0, and its number of cells and
// pop-up columns; null, 0 for another group.
const int32_t *groupTable(int group);
int groupCount(int group);
int groupColumns(int group);
// The group (1..3) a slot belongs to; 0 outside 0..35.
int groupOfSlot(int slot);
// The code shown on the slot by default.
int32_t defaultSlotCode(int slot);
// The tool whose key the character is (either case for letters); 0 none.
int32_t toolForKey(unsigned character);
// The option pane name of a tool kind (the kind plus 1000 counts as the
// kind); "OptionPane_None" for any other.
const char *optionPaneName(int32_t kind);

} // namespace tool_table
