// The pixel runs of a list read from one tile: for each single pixel or
// row of the list (in list order, empty ones skipped) a cursor of the
// given pixel type is attached to the tile at the run's place, handed to
// `use` with the run and its count, and detached again (also after a
// failure, the first error kept).  A column stops the walk with -22600
// "No implementation for pixel columns", any other kind with -22601
// "Unknown Pix_Vec type", both under `where`.  Point effects read their
// source this way, histograms count it.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/types.h"

class PIX_VEC;
class PIX_VEC_LIST;
class TILE;

void walkRunsOnTile(PIX_VEC_LIST *list, TILE *tile, Otype cursor_type, const char *where,
                    const std::function<void(PIX_VEC *scan, PIX_VEC *run, int32_t count)> &use);
