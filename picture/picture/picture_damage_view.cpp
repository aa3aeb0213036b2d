// Reading back what the last damage note covered, for the operations that
// check the area they handed to replay.
#include "picture/picture/picture.h"

void PICTURE::viewDamageBBox(BBOX *box) const { *box = damage_bbox; }
