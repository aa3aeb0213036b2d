// The bus values and replies: plain data, made without the bus, so that
// what reads them (and its tests and fuzz targets) needs no Qt.
#include "app/afx/afx_bus.h"

// Each factory starts from a default BUS_VALUE and fills the member its signature stands for; a
// reader must look at type first, since the other members just hold defaults.
BUS_VALUE BUS_VALUE::boolean(bool v)
{
    BUS_VALUE value;
    value.type = "b";
    value.b = v;
    return value;
}

BUS_VALUE BUS_VALUE::int16(int16_t v)
{
    BUS_VALUE value;
    value.type = "n";
    value.i = v;
    return value;
}

BUS_VALUE BUS_VALUE::int32(int32_t v)
{
    BUS_VALUE value;
    value.type = "i";
    value.i = v;
    return value;
}

// The 64-bit i holds the full unsigned range, so 4294967295 stays positive; only "u" tells it from
// a signed value.
BUS_VALUE BUS_VALUE::uint32(uint32_t v)
{
    BUS_VALUE value;
    value.type = "u";
    value.i = v;
    return value;
}

BUS_VALUE BUS_VALUE::real(double v)
{
    BUS_VALUE value;
    value.type = "d";
    value.d = v;
    return value;
}

BUS_VALUE BUS_VALUE::string(std::string v)
{
    BUS_VALUE value;
    value.type = "s";
    value.s = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::objectPath(std::string v)
{
    BUS_VALUE value;
    value.type = "o";
    value.s = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::stringArray(std::vector<std::string> v)
{
    BUS_VALUE value;
    value.type = "as";
    value.strings = std::move(v);
    return value;
}

// Shares s with strings and object paths, so "ay" alone marks it as raw bytes, which may include
// zeros.
BUS_VALUE BUS_VALUE::bytes(std::string v)
{
    BUS_VALUE value;
    value.type = "ay";
    value.s = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::uint16(uint16_t v)
{
    BUS_VALUE value;
    value.type = "q";
    value.i = v;
    return value;
}

// The signature stays "v" whatever is inside; the inner value keeps its own type in items[0].
BUS_VALUE BUS_VALUE::variant(BUS_VALUE inner)
{
    BUS_VALUE value;
    value.type = "v";
    value.items.push_back(std::move(inner));
    return value;
}

BUS_VALUE BUS_VALUE::structure(std::vector<BUS_VALUE> fields)
{
    BUS_VALUE value;
    value.type = "(";
    // Must run before fields is moved from below. An int32 and a string give "(is)".
    for (const BUS_VALUE &field : fields)
        value.type += field.type;
    value.type += ")";
    value.items = std::move(fields);
    return value;
}

// The element type is passed in because an empty array has no element to take it from; "(is)"
// gives "a(is)".
BUS_VALUE BUS_VALUE::array(std::string elementType, std::vector<BUS_VALUE> elements)
{
    BUS_VALUE value;
    value.type = "a" + elementType;
    value.items = std::move(elements);
    return value;
}

BUS_REPLY BUS_REPLY::error(std::string name, std::string message)
{
    BUS_REPLY reply;
    reply.ok = false;
    reply.errorName = std::move(name);
    reply.errorMessage = std::move(message);
    return reply;
}

