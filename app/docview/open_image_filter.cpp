/*
 * Joins sixteen string-table entries, in the order listed, into one filter string and reports how
 * many it joined.
 */
#include "app/docview/open_image_filter.h"

#include "resources/string_table.h"

#include <cstdint>
#include <iterator>

std::string openImageFilter(int *count)
{
    const int32_t ids[] = {158, 144, 145, 146, 147, 148, 150, 151, 152, 162, 153, 154, 157, 155, 156, 159};
    std::string filter;
    for (int32_t id : ids)
        filter += loadString(id);
    *count = int(std::size(ids));
    return filter;
}
