// Photoshop path resources: the "8BIM" image-resource blocks that Photoshop
// keeps in TIFF, JPEG and its own files, whose path resources (ids 2000 to
// 2998 and 1025) become named regions of the picture read from the file.
//
// All numbers are big-endian.  A resource is "8BIM", a 2-byte id, a
// length-prefixed name padded to an even size, a 4-byte data size and the
// data padded to even.  Path data are 26-byte records: a 2-byte selector
// and 24 bytes; selectors 0 and 3 start a closed and an open subpath
// (knot count), 1, 2, 4, 5 are knots (control point before, anchor,
// control point after, each vertical then horizontal as signed 8.24
// fractions of the image's height and width), 6 is the fill rule; others
// are passed over.
//
// Every size and count is checked against the block it lies in; a record
// cut short ends the path, never a read past the block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

#include "picture/picture/foreign_picture_source.h"

class LENS;
class PICTURE;

// The id of path resources, and of the one path resource outside them.
constexpr uint32_t PS_PATH_FIRST_ID = 2000;
constexpr uint32_t PS_PATH_LAST_ID = 2998;
constexpr uint32_t PS_PATH_OTHER_ID = 1025;
constexpr uint32_t PS_PATH_RECORD_BYTES = 26;

inline bool isPSPathId(uint32_t id) { return (id >= PS_PATH_FIRST_ID && id <= PS_PATH_LAST_ID) || id == PS_PATH_OTHER_ID; }

// Walks an image-resource block and appends one region per path resource
// that holds a subpath, named after the path ("Lens" when it has none).
void readPSImageResources(const uint8_t *block, uint32_t size, uint32_t image_width, uint32_t image_height,
                          std::vector<FOREIGN_REGION> *regions);
// One resource's path data into a region appended to the list.  A closed
// subpath keeps its closing curve; an open one is closed by a line; a
// subpath of fewer than three elements is dropped, and a path without
// subpaths makes no region.
void readPSPathData(const uint8_t *data, uint32_t size, uint32_t image_width, uint32_t image_height,
                    const std::string &name, std::vector<FOREIGN_REGION> *regions);

// The picture's lenses as path resources (ids from 2000, one per lens with
// an outline), appended to `out`: with selection mode 1 the lenses of the
// picture's selection (its lenses, then the lenses in its groups; none for
// an empty or raster-operation selection), otherwise every lens of every
// operation layer.  Each outline loop is a closed subpath whose knots are
// the loop's element starts with their handles.
void writePSPaths(PICTURE *picture, int16_t selection_mode, uint32_t image_width, uint32_t image_height,
                  std::vector<uint8_t> *out);
// One lens as one resource; FALSE (nothing appended) without an outline.
Boolean writePSPath(const LENS *lens, uint32_t id, uint32_t image_width, uint32_t image_height,
                    std::vector<uint8_t> *out);
// The longest name a written path keeps.
constexpr uint32_t PS_PATH_NAME_LIMIT = 23;
