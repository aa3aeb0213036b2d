// A new raster file holding the part of a source store within a box: what
// library elements (patterns, textures) keep of the picture they were made
// from.
#pragma once

#include "foundation/types.h"

class OP_RASTER_MGR;
class PIX_STORE;
class RASTER_FILE;
struct BBOX;

// Makes a raster file whose pages live in the manager's object file (in
// memory without a manager), as large as the box clipped to the source, in
// the given pixel type, and copies the clipped area into it with its top
// left pixel at the origin, converting the pixels.  The store is handed out
// as soon as it exists, also when a later step fails, so that its owner can
// keep it where a failure leaves it; out of memory reports code 1 with the
// caller's where text and hands out null.
void makeBoxRaster(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, Otype type, const char *where,
                   RASTER_FILE **store_ptr);
