/*
 * Keeps one constant table of the ways a level can be lost and reads a reason's short name or its
 * player-facing line from it. The lookups share a single scan of that table. HazardKind works from
 * the other side: it lets a scene object carry its reason, found by climbing from the touched
 * object through its parents.
 */
#include "level/fail_reason.h"

#include "platform/engine/scene.h"

namespace hoist {

namespace {
struct ReasonText {
    FailReason reason;
    std::string_view name, english, chinese;
};
constexpr ReasonText kReasons[] = {
    {FailReason::Tilt, "tilt", "The load tilted too far.", "倾斜过度，翻掉了！"},
    {FailReason::Sea, "sea", "Dropped in the sea.", "掉进海里了！"},
    {FailReason::Acid, "acid", "Dropped in the acid.", "掉进酸池了！"},
    {FailReason::Shark, "shark", "The shark got them.", "被鲨鱼咬到了！"},
    {FailReason::Hazard, "hazard", "Someone fell into danger.", "有人掉进危险区了！"},
    {FailReason::Hit, "hit", "The frame hit someone.", "框子撞到人了！"},
    {FailReason::Time, "time", "Time ran out.", "时间到了！"},
    {FailReason::Trap, "trap", "The trap gave way:\nthat point was on a loose part.", "陷阱松脱了：\n那个点在松动的部件上。"},
    {FailReason::Marker, "marker", "Missed the marker.", "没有对准标记！"},
    {FailReason::Water, "water", "Dropped in the water.", "掉进水里了！"},
};

// FailReason::None has no row, so it ends in nullptr, which both callers turn into an empty
// string.
const ReasonText* Find(FailReason reason) {
    for (const ReasonText& r : kReasons)
        if (r.reason == reason) return &r;
    return nullptr;
}
}  // namespace

std::string_view FailReasonName(FailReason reason) {
    const ReasonText* r = Find(reason);
    return r ? r->name : std::string_view();
}

std::string FailReasonText(FailReason reason, bool chinese) {
    const ReasonText* r = Find(reason);
    if (!r) return {};
    return std::string(chinese ? r->chinese : r->english);
}

void HazardKind::Describe(Fields<HazardKind>& f) { f.Field("reason", &HazardKind::reason); }
HOIST_COMPONENT(HazardKind)

FailReason HazardKind::Of(GameObject& object) {
    // The climb starts at the object itself, so its own HazardKind wins over one on a parent.
    for (Transform* t = &object.transform(); t; t = t->Parent())
        if (HazardKind* kind = t->gameObject().GetComponent<HazardKind>()) return kind->reason;
    return FailReason::Hazard;
}

}  // namespace hoist
