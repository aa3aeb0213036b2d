#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// Kept in ascending id order, one id once.  Message texts hold title, text
// lines and button labels separated by newlines, the last label followed by
// a tab.  Folder names end in '/'.
const STRING_ENTRY stringTable[] = {
    {1159, "Pattern Library"},
    {4014, "Error\nThis file is already open.\nWrite permission has not been granted. "
           "Quillfen or another application is currently working on this file.\nOK\t"},
    {4068, "Operating System Error\nThe volume is full.\nOK\t"},
    {4069, "Operating System Error\nThe file could not be closed.\nIt appears that the former "
           "operations have been performed properly, but the file could not be closed.\nOK\t"},
    {4070, "Operating System Error\nThe file could not be read.\nOK\t"},
    {4071, "Operating System Error\nThe file has not been created.\nOK\t"},
    {5003, "Default"},
    {5009, "Texture Library/"},
    {5010, "Brush Library/"},
};

} // namespace

const char *loadString(int32_t id)
{
    const STRING_ENTRY *end = stringTable + std::size(stringTable);
    const STRING_ENTRY *entry = std::lower_bound(
        stringTable, end, id, [](const STRING_ENTRY &e, int32_t key) { return e.id < key; });
    return (entry != end && entry->id == id) ? entry->text : "";
}

const STRING_ENTRY *viewStringTable(size_t *count)
{
    *count = std::size(stringTable);
    return stringTable;
}
