// The names an operation list shows for the objects of a picture: the
// display name of an operation's kind (also the name the progress display
// shows while an operation runs) and the default name of a layer, a lens,
// another graphic or an operation that the user never named.
//
// Names come from the string table.  A stroke operation is named after
// the operation it paints; the dodge, burn and paint kinds are named by
// how they were applied (a fill interpreter, working limit 800, means a
// whole area: "Brighten", "Darken", "Color Fill"); a plug-in operation is
// named after its plug-in.  A name never exceeds the 31 characters of an
// object's stored name.
#pragma once

#include <cstdint>
#include <string>

class BRED_OP;
class INT_OBJECT;
class PICTURE;

// The highest operation kind that has a name; kind 0 (the base) and
// anything above give "".
constexpr int32_t HIGHEST_NAMED_OP_KIND = 108;
// The kind of the stroke operation, which paints another operation.
constexpr int32_t STROKE_OP_NAME_KIND = 56;
// The working limit of the interpreter that fills a whole area.
constexpr int32_t AREA_INTERP_LIMIT = 800;
// The longest name an object stores, without its terminator.
constexpr size_t OBJECT_NAME_LENGTH = 31;

// The display name of the operation's kind; "" for null.
std::string getOperationName(BRED_OP *op);
// The string-table id of a kind's name when no interpreter decides it
// (kinds 6, 7 and 39 answer their brush-stroke name); 0 for a kind
// without a name.
int32_t operationNameId(int32_t kind);

// The name of an object the user never named, cut to 31 characters:
// an operation's kind name; a text lens's text (longer than eight
// characters cut to nine and "..."); a lens's first operation's name and
// its operation count ("Blur 3"), or "Lens" without operations; a layer
// "Background" at position 0 (or when the picture has no layer list or
// the layer is not in it), else "Overlay" in an overlay picture or
// "Layer n"; any other graphic its first operation's name.  Errors while
// walking the lists go through the error slots.
std::string defaultObjectName(INT_OBJECT *object, PICTURE *picture);
// The stored name when there is one, else the default name.
std::string shownObjectName(INT_OBJECT *object, PICTURE *picture);
