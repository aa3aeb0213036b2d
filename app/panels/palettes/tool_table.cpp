/*
 * Answers lookups over constant tables of tool codes: a tool's entry, the tool for a typed
 * character, the codes of three groups, the starting code of a slot and the name of an option
 * pane. Searches are linear and answer a miss with null, 0 or a fallback name. Only the code ties
 * the tables together, so a new tool has to be entered in each table that should know it.
 */
#include "app/panels/palettes/tool_table.h"

#include <cctype>
#include <iterator>

namespace tool_table {
namespace {

// The third value agrees with the group table that lists the code. Letter keys are stored in upper
// case because toolForKey raises its input before comparing; if two rows shared a key, the earlier
// would win.
const TOOL_ENTRY toolEntries[] = {
    {131, 6019, 2, 5, 19, 'W'},  {135, 6009, 1, 9, 9, 'T'},   {136, 6027, 2, 16, 27, 'F'},
    {137, 6016, 2, 1, 16, 'C'},  {138, 6026, 2, 14, 26, '$'}, {140, 6029, 2, 18, 29, '^'},
    {141, 6005, 1, 5, 5, '='},   {142, 6022, 2, 9, 22, 'D'},  {143, 6002, 1, 2, 2, '.'},
    {144, 6017, 2, 2, 17, '['},  {145, 6004, 1, 4, 4, 'E'},   {146, 6025, 2, 13, 25, '@'},
    {147, 6013, 1, 13, 13, ','}, {152, 6018, 2, 4, 18, 'G'},  {153, 6007, 1, 7, 7, 'L'},
    {154, 6024, 2, 12, 24, '/'}, {155, 6010, 1, 10, 10, 'M'}, {156, 6000, 1, 0, 0, 'Z'},
    {157, 6034, 2, 3, -1, 'N'},  {158, 6011, 1, 11, 11, '-'}, {159, 6008, 1, 8, 8, 'H'},
    {160, 6015, 2, 0, 15, 'B'},  {161, 6033, 3, 3, 34, 'X'},  {162, 6006, 1, 6, 6, 'P'},
    {163, 6023, 2, 10, 23, '#'}, {166, 6003, 1, 3, 3, 'R'},   {169, 6030, 3, 0, 30, 'U'},
    {170, 6032, 3, 2, 33, 'Y'},  {171, 6001, 1, 1, 1, 'I'},   {172, 6021, 2, 8, 21, 'V'},
    {173, 6031, 3, 1, 31, 'K'},  {174, 6028, 2, 17, 28, 'S'}, {178, 6012, 1, 12, 12, 'A'},
    {179, 6020, 2, 6, 20, 'Q'},  {181, 6014, 1, 14, 14, 'J'},
};

const int32_t group1[] = {156, 171, 143, 166, 145, 141, 162, 153, 159, 135, 155, 158, 178, 147, 181, 0};
// Code 132 has no row in toolEntries. At four columns it fills the last place of rows two to five,
// so dropping one would shift the tools after it.
const int32_t group2[] = {160, 137, 144, 157, 152, 131, 179, 132, 172, 142,
                          163, 132, 154, 146, 138, 132, 136, 174, 140, 132, 0};
const int32_t group3[] = {169, 173, 170, 161, 0};

// Indexed by slot, in the split groupOfSlot makes: 0 to 14 hold group 1 codes, 15 to 29 group 2,
// the rest group 3. Code 157 is in group2 but has no default slot.
const int32_t defaultSlots[SLOT_COUNT] = {156, 171, 143, 166, 145, 141, 162, 153, 159, 135, 155, 158,
                                          178, 147, 181, 160, 137, 144, 152, 131, 179, 172, 142, 163,
                                          154, 146, 138, 136, 174, 140, 169, 173, 132, 170, 161, 132};

struct PANE_NAME {
    int32_t kind;
    const char *name;
};
const PANE_NAME paneNames[] = {
    {131, "OptionPane_Water"},      {135, "OptionPane_BrushTrace"}, {136, "OptionPane_BucketFill"},
    {137, "OptionPane_Clone"},      {138, "OptionPane_ColorChg"},   {140, "OptionPane_ColorSpd"},
    {141, "OptionPane_Curve"},      {142, "OptionPane_DodgeB"},     {143, "OptionPane_EditKnot"},
    {144, "OptionPane_Effect"},     {145, "OptionPane_Elipse"},     {146, "OptionPane_Erase"},
    {147, "OptionPane_PickC"},      {152, "OptionPane_Reveal"},     {153, "OptionPane_Lasso"},
    {154, "OptionPane_Line"},       {155, "OptionPane_MagicWand"},  {156, "OptionPane_Magnify"},
    {157, "OptionPane_NeonBrush"},  {158, "OptionPane_Opacity"},    {159, "OptionPane_Grabber"},
    {160, "OptionPane_Paint"},      {161, "OptionPane_Perspective"}, {162, "OptionPane_Polygon"},
    {163, "OptionPane_Posterize"},  {166, "OptionPane_Rect"},       {169, "OptionPane_Rotate"},
    {170, "OptionPane_Scale"},      {171, "OptionPane_Select"},     {172, "OptionPane_Blur"},
    {173, "OptionPane_Shear"},      {174, "OptionPane_Smudge"},     {178, "OptionPane_Text"},
    {179, "OptionPane_Threshold"},  {181, "OptionPane_EditBezier"},
};

} // namespace

const TOOL_ENTRY *find(int32_t code)
{
    for (const TOOL_ENTRY &entry : toolEntries)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

bool isSlotCode(int32_t code) { return code == EMPTY_SLOT || find(code) != nullptr; }

const int32_t *groupTable(int group)
{
    switch (group) {
    case 1:
        return group1;
    case 2:
        return group2;
    case 3:
        return group3;
    default:
        return nullptr;
    }
}

// The closing 0 is left out but the 132 entries count: group 2 gives 20, five rows of four.
int groupCount(int group)
{
    switch (group) {
    case 1:
        return int(std::size(group1)) - 1;
    case 2:
        return int(std::size(group2)) - 1;
    case 3:
        return int(std::size(group3)) - 1;
    default:
        return 0;
    }
}

int groupColumns(int group) { return group == 1 ? 3 : group == 2 ? 4 : group == 3 ? 2 : 0; }

int groupOfSlot(int slot)
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return 0;
    return slot < 15 ? 1 : slot < 30 ? 2 : 3;
}

int32_t defaultSlotCode(int slot) { return slot >= 0 && slot < SLOT_COUNT ? defaultSlots[slot] : EMPTY_SLOT; }

int32_t toolForKey(unsigned character)
{
    // toupper is defined only for unsigned char values and EOF, so larger characters are turned
    // away first. After that 'b' becomes 'B' and gives 160, while '[' stays as it is and gives
    // 144.
    if (character == 0 || character > 0x7F)
        return 0;
    const char key = char(std::toupper(int(character)));
    for (const TOOL_ENTRY &entry : toolEntries)
        if (entry.key == key)
            return entry.code;
    return 0;
}

const char *optionPaneName(int32_t kind)
{
    // 1160 becomes 160 and gives OptionPane_Paint; 1000 itself is not reduced and ends at the
    // fallback.
    if (kind > 1000)
        kind -= 1000;
    for (const PANE_NAME &pane : paneNames)
        if (pane.kind == kind)
            return pane.name;
    return "OptionPane_None";
}

} // namespace tool_table
