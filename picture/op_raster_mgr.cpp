#include "picture/op_raster_mgr.h"

OP_RASTER_MGR::OP_RASTER_MGR(PERS_OBJECT_FILE *file) : file(file) {}

OP_RASTER_MGR::~OP_RASTER_MGR() = default;
