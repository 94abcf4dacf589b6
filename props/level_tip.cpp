/*
 * Registers the hint's wording, conditions and duration under the names a scene file uses, so
 * renaming a string here breaks existing levels.
 */
#include "props/level_tip.h"

namespace hoist {

void LevelTip::Describe(Fields<LevelTip>& f) {
    f.Field("tipKey", &LevelTip::tipKey)
        .Field("text", &LevelTip::text)
        .Field("text_zh", &LevelTip::text_zh)
        .Field("showOnState", &LevelTip::showOnState)
        .Field("onStep", &LevelTip::onStep)
        .Field("onPass", &LevelTip::onPass)
        .Field("seconds", &LevelTip::seconds);
}
HOIST_COMPONENT(LevelTip)

}  // namespace hoist
