// The input event kinds by name only, for headers that pass them on
// (geometry/shape_events.h defines them).
#pragma once

class DOWN_EVENT;
class UP_EVENT;
class EXIT_EVENT;
class DRAG_EVENT;
class MOTION_EVENT;
class MULTI_CLICK_EVENT;
class TY_KEY_EVENT;
// The cursor-update event (kind 5) and the view's unnamed kind 9.
class CURSOR_EVENT;
class KIND9_EVENT;
