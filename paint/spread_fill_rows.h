// The prototype rows of the gradient fill (row 7), the opacity spread (65)
// and the bucket fill (68).  The opacity spread's prototype starts with an
// opaque inside fading to a transparent outside.
#pragma once

void installSpreadFillRows();
