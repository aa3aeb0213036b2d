// The picture's typed persistent lists, which differ only in their
// persistent type (so that the factory rebuilds the right class and the
// layout table upgrades the right entry), and the records that only older
// files hold.  Members are held by reference: a list never owns or deletes
// them.  Each list: body 8 bytes, references 12 bytes.
//
//   GRAPHIC_LIST           8    graphics in replay order (a group's members)
//   REGION_LIST            9    regions (a region layer's, in the order added)
//   LENS_LIST              60   lenses
//   GROUP_LIST             61   groups
//   OP_LAYER_LIST          234  a picture's op layers, base layer first, and
//   LIST_OF_OP_LAYER_LIST  237  op-layer lists, one per version, the last
//                               being the current one: in op_layer.h
//   LEGACY_LIST            216  persistent objects; only rebuilt from files
//   LEGACY_RECORD          68   20-byte body, two references; only rebuilt
//                               from files, its bytes kept as read
#pragma once

#include <cstdint>

#include "foundation/pers_linked_list.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"

constexpr int32_t GRAPHIC_LIST_TYPE = 8;
constexpr int32_t REGION_LIST_TYPE = 9;
constexpr int32_t LENS_LIST_TYPE = 60;
constexpr int32_t GROUP_LIST_TYPE = 61;
constexpr int32_t LEGACY_RECORD_TYPE = 68;
constexpr int32_t LEGACY_LIST_TYPE = 216;
constexpr int32_t OP_LAYER_LIST_TYPE = 234;
constexpr int32_t LIST_OF_OP_LAYER_LIST_TYPE = 237;

class GRAPHIC_LIST : public TYPED_PERS_LIST<GRAPHIC, GRAPHIC_LIST_TYPE> {
public:
    explicit GRAPHIC_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class REGION_LIST : public TYPED_PERS_LIST<REGION, REGION_LIST_TYPE> {
public:
    explicit REGION_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class LENS_LIST : public TYPED_PERS_LIST<LENS, LENS_LIST_TYPE> {
public:
    explicit LENS_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class GROUP_LIST : public TYPED_PERS_LIST<GROUP, GROUP_LIST_TYPE> {
public:
    explicit GROUP_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class LEGACY_LIST : public TYPED_PERS_LIST<PERS_OBJECT, LEGACY_LIST_TYPE> {
public:
    explicit LEGACY_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class LEGACY_RECORD : public PERS_OBJECT {
public:
    explicit LEGACY_RECORD(const ImplConstr &args);
};
