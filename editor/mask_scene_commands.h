// The commands of a mask scene's dialog bar that belong to the editing
// session rather than to the scene itself.
#pragma once

#include <cstdint>

class MASK_SCENE;

constexpr int32_t MSG_UPDATE_MASK = 5096;

// "Update": the scene written back into its lens and the overlay redrawn,
// under a progress titled "Update Mask".  A failure is shown to the user
// and does not stay pending.
void performMaskSceneUpdate(MASK_SCENE *scene);
