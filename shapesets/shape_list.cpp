#include "shapesets/shape_list.h"

#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR registrar(SHAPE_LIST_TYPE, buildPersObject<SHAPE_LIST>);

} // namespace
