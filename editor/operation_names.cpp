#include "editor/operation_names.h"

#include <cstdio>
#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_interp.h"
#include "picture/objects/graphic.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_bases/plug_in_check.h"
#include "picture/picture/picture.h"
#include "platform/code_page_932.h"
#include "resources/string_table.h"

namespace {

// Index: kind; 0 where the kind has no name of its own in the table.
// Kinds 6, 7 and 39 hold their brush-stroke name; kind 48 the generic
// plug-in name.
constexpr int32_t kindNameIds[HIGHEST_NAMED_OP_KIND + 1] = {
    0,    5403, 5456, 5404, 5405, 5406, 5471, 5472, 5409, 5410, // 0-9
    5477, 5478, 5411, 5412, 5413, 5414, 5415, 5416, 5417, 5418, // 10-19
    5419, 5420, 5421, 5422, 5423, 5424, 5425, 5426, 5427, 5428, // 20-29
    5429, 5430, 5431, 5432, 5433, 5434, 5435, 5436, 5437, 5438, // 30-39
    5439, 5440, 5441, 5479, 5442, 5443, 5444, 5445, 5446, 5447, // 40-49
    5448, 5449, 5450, 5451, 5452, 5453, 5454, 5455, 5507, 5508, // 50-59
    5509, 5510, 5511, 5512, 5513, 5514, 5457, 5515, 5516, 5517, // 60-69
    5518, 5519, 5520, 5521, 5522, 5458, 5523, 5524, 5525, 5520, // 70-79
    5409, 5526, 5459, 5527, 5428, 5460, 5461, 5462, 5463, 5464, // 80-89
    5465, 5520, 5466, 5467, 5468, 5476, 5469, 5470, 5528, 5474, // 90-99
    5506, 5529, 5473, 5471, 5472, 5531, 5533, 5534, 5535,       // 100-108
};

constexpr int32_t BRIGHTEN_NAME = 5407;
constexpr int32_t DARKEN_NAME = 5408;
constexpr int32_t COLOR_FILL_NAME = 5473;
constexpr int32_t LENS_NAME = 5475;
constexpr int32_t LAYER_NAME = 5400;
constexpr int32_t OVERLAY_NAME = 5401;
constexpr int32_t BACKGROUND_NAME = 5402;
constexpr int32_t INTERP_SLOT = 3;
constexpr int32_t STROKE_INNER_SLOT = 5;
// A text lens shows this many characters of its text before "...".
constexpr size_t TEXT_NAME_LENGTH = 9;

// Whether the operation was applied to a whole area: its interpreter (slot
// 3) is the fill interpreter.
bool appliedToArea(BRED_OP *op)
{
    if (op->viewAllRefCount() < INTERP_SLOT)
        return false;
    PERS_OBJECT *slot = op->viewRef(INTERP_SLOT);
    if (!isPersObjectRef(slot))
        return false;
    auto *interp = dynamic_cast<GEOM_INTERP *>(slot);
    return interp != nullptr && interp->viewKind() == AREA_INTERP_LIMIT;
}

// The length of at most `limit` bytes of the text that does not end inside
// a multibyte character.
size_t cutLength(const std::string &text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::string cut(std::string text, size_t limit)
{
    text.resize(cutLength(text, limit));
    return text;
}

// The number of bytes the first `count` characters of a UTF-8 text take,
// or std::string::npos when the text has no more than `count` characters.
size_t charactersLength(const std::string &text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (seen == count)
            return i;
        ++seen;
    }
    return std::string::npos;
}

BRED_OP *firstOpOf(GRAPHIC *graphic)
{
    PERS_LINKED_LIST *ops = graphic->viewOpList();
    if (ops == nullptr)
        return nullptr;
    ops->pushPosition();
    PERS_OBJECT *first = nullptr;
    Boolean found = FALSE;
    ops->viewFirst(&first, &found);
    NESTED_LEVEL restore;
    ops->popPosition();
    return found ? dynamic_cast<BRED_OP *>(first) : nullptr;
}

std::string lensName(GRAPHIC *lens)
{
    REGION *region = lens->viewRegion();
    if (region != nullptr && region->hasText()) {
        // The text is kept as code page 932 bytes; names are UTF-8.
        std::string text = codePage932ToUtf8(region->viewTextString());
        // Only a text that is really shortened gets the ellipsis.
        size_t kept = charactersLength(text, TEXT_NAME_LENGTH);
        if (kept != std::string::npos)
            return text.substr(0, kept) + "...";
        return text;
    }
    BRED_OP *first = firstOpOf(lens);
    if (errorPending())
        return std::string();
    if (first == nullptr)
        return loadString(LENS_NAME);
    PERS_LINKED_LIST *ops = lens->viewOpList();
    char count[16];
    std::snprintf(count, sizeof count, " %d", int(ops->viewCount()));
    return getOperationName(first) + count;
}

std::string layerName(INT_OBJECT *layer, PICTURE *picture)
{
    OP_LAYER_LIST *layers = nullptr;
    if (picture != nullptr)
        viewCurrOpLayerList(picture, &layers);
    if (errorPending() || layers == nullptr)
        return loadString(BACKGROUND_NAME);
    // The walk follows the links without moving the list's position.
    Ordinal position = 0;
    layers->viewOrdinal(layer, &position);
    if (errorPending() || position == 0 || int64_t(position) >= int64_t(layers->viewCount()))
        return loadString(BACKGROUND_NAME);
    if (picture->isOverlay())
        return loadString(OVERLAY_NAME);
    char number[16];
    std::snprintf(number, sizeof number, " %u", unsigned(position));
    return std::string(loadString(LAYER_NAME)) + number;
}

} // namespace

int32_t operationNameId(int32_t kind)
{
    if (kind <= 0 || kind > HIGHEST_NAMED_OP_KIND)
        return 0;
    return kindNameIds[kind];
}

std::string getOperationName(BRED_OP *op)
{
    if (op == nullptr)
        return std::string();
    int32_t kind = op->viewKind();
    if (kind == STROKE_OP_NAME_KIND) {
        PERS_OBJECT *slot = op->viewAllRefCount() >= STROKE_INNER_SLOT ? op->viewRef(STROKE_INNER_SLOT) : nullptr;
        auto *inner = isPersObjectRef(slot) ? dynamic_cast<BRED_OP *>(slot) : nullptr;
        // A stroke with nothing to paint keeps its own name.
        if (inner != nullptr && inner != op)
            kind = inner->viewKind();
    }
    int32_t id = operationNameId(kind);
    if (id == 0)
        return std::string();
    switch (kind) {
    case 6:
        if (appliedToArea(op))
            id = BRIGHTEN_NAME;
        break;
    case 7:
        if (appliedToArea(op))
            id = DARKEN_NAME;
        break;
    case 39:
        if (appliedToArea(op))
            id = COLOR_FILL_NAME;
        break;
    case 48:
        if (auto *plugIn = dynamic_cast<PLUG_IN_CHECK *>(op)) {
            const char *name = plugIn->viewPlugInName();
            if (name != nullptr && name[0] != '\0')
                return cut(name, OBJECT_NAME_LENGTH);
        }
        break;
    default:
        break;
    }
    return loadString(id);
}

std::string defaultObjectName(INT_OBJECT *object, PICTURE *picture)
{
    if (object == nullptr)
        return std::string();
    std::string name;
    if (object->isOp())
        name = getOperationName(static_cast<BRED_OP *>(object));
    else if (object->isOpLayer())
        name = layerName(object, picture);
    else if (object->isLens())
        name = lensName(static_cast<GRAPHIC *>(object));
    else if (object->isGraphic()) {
        BRED_OP *first = firstOpOf(static_cast<GRAPHIC *>(object));
        if (first != nullptr && !errorPending())
            name = getOperationName(first);
    }
    return cut(name, OBJECT_NAME_LENGTH);
}

std::string shownObjectName(INT_OBJECT *object, PICTURE *picture)
{
    if (object == nullptr)
        return std::string();
    char stored[INT_OBJECT_NAME_SIZE] = {};
    object->viewObjectName(stored);
    if (stored[0] != '\0')
        return stored;
    return defaultObjectName(object, picture);
}
