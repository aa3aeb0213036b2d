// The layout table of a file: the body bytes and reference slots that every
// persistent type had when the file was written, so that objects stored by
// an older, shorter layout can be upgraded when they are read back.
//
// Stored body (984 bytes after the reserved word; buffer offsets):
//   4    uint16      number N of types described (326 when written)
//   6    326 uint16  body bytes of types 1 to 326
//   658  326 uint8   reference slots of types 1 to 326
//   984  uint16      major format version, 2
//   986  uint16      minor format version, 1
// Older tables packed the slot counts right after their N body sizes; the
// constructor moves them into place.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

constexpr int32_t PERS_OBJECT_TABLE_TYPE = 278;
constexpr int32_t PERS_OBJECT_TABLE_BODY = 988;
constexpr int32_t PERS_LAYOUT_MAJOR_VERSION = 2;
constexpr int32_t PERS_LAYOUT_MINOR_VERSION = 1;

class PERS_OBJECT_TABLE : public PERS_OBJECT {
public:
    explicit PERS_OBJECT_TABLE(const ImplConstr &args);
    ~PERS_OBJECT_TABLE() override;

    using PERS_OBJECT::viewRefCount;
    // Body bytes and reference slots of type index + 1; 0 outside the table.
    int32_t viewBodySize(int32_t index) const;
    int32_t viewRefCount(int32_t index) const;
    int32_t viewTypeCount() const;
    int32_t viewMajorVersion() const;
    int32_t viewMinorVersion() const;

    // The arguments of a new table.
    static ImplConstr newArgs();

private:
    void fail();
    void repack();
    void fillDefaults();

    // The file whose layout table this object is.
    PERS_OBJECT_FILE *tableOf = nullptr;
};
