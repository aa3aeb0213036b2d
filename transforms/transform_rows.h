// The operation prototype rows whose classes live in this folder and that
// no tool installs: the image clip and the reveal stroke made on an
// offline working copy, which the Rasterize to Image Clip and Fetch Image
// dialog takes there instead of the ordinary ones.  Whatever sets up the session calls it before the
// prototypes are built.
#pragma once

void installTransformRows();
