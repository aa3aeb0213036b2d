// What the clone and reveal tests do with the session's sources: a reveal
// defined as the define-reveal operation records it, and every source
// forgotten again, its marker taken out of the pictures it was shown in.
#pragma once

#include <memory>
#include <vector>

#include "editor/session.h"
#include "geometry/cross_hair.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

namespace paint_test {

// The session's target offset is the target point less the source point.
inline void defineRevealIn(SESSION *session, const LONG_POINT &source_point, PICTURE *source,
                           const LONG_POINT &target_point, PICTURE *target)
{
    REVEAL_RECORD record;
    record.sourcePoint = source_point;
    record.targetPoint = LONG_POINT(target_point.x - source_point.x, target_point.y - source_point.y);
    record.sourcePicture = source;
    record.targetPicture = target;
    session->setRevealDefined(TRUE);
    session->setRevealSourceTarget(record);
}

inline void forgetBrushSources(SESSION *session, const std::vector<std::unique_ptr<PICTURE>> &pictures)
{
    if (CROSS_HAIR *mark = session->viewCrossHair())
        for (const auto &p : pictures) p->viewRbandLayer()->forgetShape(mark);
    session->setCloneDefined(FALSE);
    session->setCloneSource(LONG_POINT(), nullptr, nullptr);
    session->setRevealDefined(FALSE);
    session->setRevealSourceTarget(REVEAL_RECORD());
}

} // namespace paint_test
