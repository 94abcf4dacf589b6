/*
 * Reads GameManager's state and turns it into three kinds of guidance: a progress label, timed
 * one-off hints and the positions of four guide hands. The label and the hands are polled in
 * OnFrame, while hints come through GameStateChangeEvent, subscribed from OnShown to OnHidden. For
 * the label, ObserveLabel takes a LabelState snapshot and the text functions work from that alone,
 * so comparing two snapshots tells whether the words changed. The hands share LeverOf, which finds
 * levers by list index, and PlacePoint, which turns world positions into panel positions.
 */
#include "ui/level_guide.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "level/crane_control.h"
#include "level/option_floor.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_rect.h"
#include "props/director_control.h"
#include "props/level_tip.h"
#include "ui/main_panel.h"

// Sections: [SECTION] Labels, [SECTION] Hints, [SECTION] Guide hands, [SECTION] Lifecycle.

namespace hoist {

using StateType = GameManager::StateType;
using ToolType = GameManager::ToolType;

namespace {

constexpr float kLeverAtRest = 0.05f;  ///< lever values below this do nothing worth naming

const char* Pick(bool chinese, const char* english, const char* zh) { return chinese ? zh : english; }

/// The last letter of a lever's name ("Lever_R"), which names its rope's colour; 0 for none.
char ColourLetter(const Transform* lever) {
    if (!lever) return 0;
    const std::string& name = lever->gameObject().Name();
    return name.empty() ? 0 : name.back();
}

/// "red", "yellow" or "blue" from a lever's colour letter; "" when it says none.
const char* RopeColour(char letter, bool chinese) {
    switch (letter) {
        case 'R': return Pick(chinese, "red", "红");
        case 'Y': return Pick(chinese, "yellow", "黄");
        case 'B': return Pick(chinese, "blue", "蓝");
        default: return "";
    }
}

int SignOf(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The index comes from the rope list or the sucker tool list, so lever i must belong to rope i and
// tool i. Callers start from -1 for "none found", and that, like an index past the end, gives
// null.
Transform* LeverOf(int index) {
    OptionFloor* floor = OptionFloor::Instance();
    if (!floor || index < 0 || index >= static_cast<int>(floor->optionSelectTransList.size())) return nullptr;
    return floor->optionSelectTransList[index].get();
}

/// The knob a hand presses: the lever's top part (child 1), else the lever itself.
Transform* KnobOf(Transform* lever) {
    if (!lever) return nullptr;
    return lever->ChildCount() > 1 ? lever->GetChild(1) : lever;
}

// Dropping the height keeps the crane sums horizontal, so how high the load or the arm hangs does
// not count.
Vec3 Flat(Vec3 v) { return Vec3{v.x, 0, v.z}; }

/// +1 when a positive length value pushes the crane's arm outwards (away from the turning
/// part), -1 when it pulls it in; 0 without a crane.
float ReachSign(const DiaoCarControl& crane) {
    // Takes the -Z axis of the section's parent as the way a positive length value moves it, and
    // compares that with the line from the turning part to the section. A move of (1, 0, 0) with
    // the section at (4, 0, 0) from the turning part gives a dot product of 4, so +1.
    Transform* section = crane.trans_stage_1.get();
    if (!section || !crane.rotateTrans) return 0;
    Transform* parent = section->Parent();
    const Vec3 move = parent ? parent->TransformDirection(Vec3{0, 0, -1}) : Vec3{0, 0, -1};
    const Vec3 outward = Flat(section->Position() - crane.rotateTrans->Position());
    const float d = Vec3::Dot(Flat(move), outward);
    return d > 0 ? 1.0f : d < 0 ? -1.0f : 0.0f;
}

/// The arm can travel no further with a length value of this sign.
bool ArmAtLimit(const DiaoCarControl& c, float lengthPara) {
    // One section that can still move is enough to say the arm is not at its limit. A value of 0
    // would be read as shortening, so ObserveLabel asks only once the lever is past kLeverAtRest.
    if (lengthPara > 0) return !c.isCanChangeLong_1 && !c.isCanChangeLong_2 && !c.isCanChangeLong_3;
    return !c.isCanChangeShort_1 && !c.isCanChangeShort_2 && !c.isCanChangeShort_3;
}

DirectorControl* ShownHand(const Ref<Transform>& hand) {
    if (!hand || !hand->gameObject().ActiveInHierarchy()) return nullptr;
    return hand->gameObject().GetComponent<DirectorControl>();
}

/// Puts a guide point on the pixel where `cam` sees `world`, moved by `offset` pixels; false
/// (the point stays) when the camera does not see it.
bool PlacePoint(Transform* point, const Camera* cam, Vec3 world, Vec2 offset = {}) {
    if (!point || !cam) return false;
    const Vec3 s = cam->WorldToScreenPoint(world);
    // A point behind the camera still projects to some x and y, but to a meaningless place, so the
    // guide point keeps its last position.
    if (s.z <= 0) return false;
    RectTransform* parent = RectTransform::Of(point->Parent());
    if (!parent) return false;
    const auto local = parent->ScreenToLocal(Vec2{s.x + offset.x, s.y + offset.y});
    if (!local) return false;
    point->SetLocalPosition(Vec3{local->x, local->y, 0});
    return true;
}

bool IsWrongPoint(const GameManager& gm, int index) {
    auto listed = [index](const std::vector<int>& list) { return std::find(list.begin(), list.end(), index) != list.end(); };
    return listed(gm.wrong_index_list) || listed(gm.wrong_index_list_other);
}

}  // namespace

// [SECTION] Labels

LevelGuide::LabelState LevelGuide::ObserveLabel(const GameManager& gm, bool chinese) {
    LabelState s;
    s.chinese = chinese;
    s.putDownStage = gm.PutDownStage();
    s.putDownStages = gm.PutDownStageCount();
    s.hook = gm.levelType == ToolType::GouZi;
    s.onPad = gm.isXiPanNewSuccessJudge;
    // A held crane lever takes precedence: this branch returns before the rope is looked at, so
    // crane and ropeLever are never both set.
    if (gm.isUpdateHandRotateOrLength) {
        s.crane = true;
        if (std::fabs(gm.rotate_diao_para) >= kLeverAtRest) s.turn = SignOf(gm.rotate_diao_para);
        const DiaoCarControl* crane = gm.CurrentCrane();
        if (crane && std::fabs(gm.length_diao_para) >= kLeverAtRest) {
            // The sign of the length value alone does not say in or out. A value of -0.5 with a
            // ReachSign of -1 gives 0.5, so the arm is reaching out. ArmAtLimit below takes the
            // raw value, because its flags follow the value's own sign.
            s.reach = gm.length_diao_para * ReachSign(*crane) > 0 ? 1 : -1;
            s.armAtLimit = ArmAtLimit(*crane, gm.length_diao_para);
        }
        return s;
    }
    if (!gm.isNeedUpdateRopeLengthByOptionSelect || !gm.currentRope) return s;
    s.ropeLever = true;
    int index = -1;
    for (std::size_t i = 0; i < gm.ropeList.size(); ++i)
        if (gm.ropeList[i].get() == gm.currentRope.get()) index = static_cast<int>(i);
    s.ropeColour = ColourLetter(LeverOf(index));
    if (std::fabs(gm.ropeLengthChangePara) >= kLeverAtRest) s.haul = SignOf(gm.ropeLengthChangePara);
    return s;
}

void LevelGuide::ProcessLabel(const LabelState& s, std::string& out) {
    const bool chinese = s.chinese;
    if (s.putDownStages == 1) {
        out += Pick(chinese, "Over the marker, then press the button", "对准标记后按下按钮");
    } else if (s.putDownStages > 1) {
        // The longest int, -2147483648, takes 11 characters, so 12 leave room for the terminator.
        // to_chars writes none itself, which is why its range stops one short and the end it
        // returns is set to zero.
        char n[12], of[12];
        *std::to_chars(n, n + sizeof n - 1, s.putDownStage).ptr = '\0';
        *std::to_chars(of, of + sizeof of - 1, s.putDownStages).ptr = '\0';
        if (chinese) ((((out += "第 ") += n) += "/") += of) += " 次放下：对准标记";
        else ((((out += "Put-down ") += n) += " of ") += of) += ": over the marker";
    } else if (s.hook) {
        out += Pick(chinese, "Bring it up to the goal", "把它拉到目标处");
    } else if (s.onPad) {
        out += Pick(chinese, "Level it and set it on the pad", "吊平并放到垫子上");
    } else {
        out += Pick(chinese, "Hang it level", "把它吊平");
    }
}

void LevelGuide::LeverLabel(const LabelState& s, std::string& out) {
    const bool chinese = s.chinese;
    if (s.crane) {
        const std::size_t start = out.size();
        if (s.turn != 0) out += s.turn > 0 ? Pick(chinese, "turning right", "向右转") : Pick(chinese, "turning left", "向左转");
        if (s.reach != 0) {
            if (out.size() > start) out += Pick(chinese, ", ", "，");
            const bool outward = s.reach > 0;
            if (s.armAtLimit)
                out += outward ? Pick(chinese, "arm fully out", "吊臂已伸到最长") : Pick(chinese, "arm fully in", "吊臂已收到最短");
            else
                out += outward ? Pick(chinese, "reaching out", "伸出吊臂") : Pick(chinese, "pulling in", "收回吊臂");
        }
        // The parts are written in lower case because either may come first; whichever does gets
        // its capital here, as in "Turning right, arm fully out". The cast to unsigned char
        // matters, since toupper is undefined for negative char values.
        if (out.size() == start) out += Pick(chinese, "Tilt the lever to steer the crane", "推动摇杆来操纵吊车");
        else if (!chinese) out[start] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[start])));
        return;
    }
    if (!s.ropeLever) return;
    if (s.haul == 0) {
        out += Pick(chinese, "Lever down: haul in; up: pay out", "摇杆向下收绳，向上放绳");
        return;
    }
    const char* colour = RopeColour(s.ropeColour, chinese);
    const bool in = s.haul < 0;
    if (chinese) {
        ((out += in ? "正在收" : "正在放") += colour) += "绳";
    } else {
        out += in ? "Hauling in the " : "Paying out the ";
        // An unknown colour is an empty string, and testing its first character avoids a double
        // space: the line becomes "Hauling in the rope".
        if (*colour) (out += colour) += " ";
        out += "rope";
    }
}

void LevelGuide::Label(const LabelState& s, std::string& out) {
    out.clear();
    LeverLabel(s, out);
    if (out.empty()) ProcessLabel(s, out);
}

void LevelGuide::UpdateLabel(const GameManager& gm) {
    // Built only when what it says changes, into memory kept from one change to the next: a
    // label made as new strings every frame would be the level's only allocation in most frames.
    const LabelState now = ObserveLabel(gm, Chinese());
    // labelBuilt_ covers the first frame, when the observed state may equal the default LabelState
    // although no text has been built from it.
    if (!labelBuilt_ || now != labelState_) {
        Label(now, labelText_);
        labelState_ = now;
        labelBuilt_ = true;
    }
    // Compared with the widget, not with the last state, because OnShown blanks the widget but
    // keeps labelText_. The kept text is put back here without a rebuild.
    if (text_processLabel->GetText() != labelText_) text_processLabel->SetText(labelText_);
}

// [SECTION] Hints

void LevelGuide::HandleGameStateChange(StateType state) {
    GameManager* gm = GameManager::Instance();
    Scene* scene = gm ? gm->gameObject().GetScene() : nullptr;
    if (!scene) return;
    const int step = gm->isInState_Step_2 ? 2 : 1;
    const StepExpand* expand = StepExpand::Instance();
    const int pass = expand && !expand->IsFirstPlayStep2() ? 2 : 1;
    for (const auto& root : scene->Roots())
        for (LevelTip* tip : root->GetComponentsInChildren<LevelTip>(true)) {
            // An onStep or onPass of 0 matches either step or pass.
            if (tip->showOnState != state || (tip->onStep != 0 && tip->onStep != step)) continue;
            if (tip->onPass != 0 && tip->onPass != pass) continue;
            if (shownTips_.count(tip->tipKey) || engine().prefs().GetInt(tip->SeenKey()) != 0) continue;
            ShowTip(*tip);
            // One state change shows at most one hint. Another that also matches waits for a later
            // change to that state, when the first is already marked as shown.
            return;
        }
}

void LevelGuide::ShowTip(const LevelTip& tip) {
    shownTips_.insert(tip.tipKey);
    engine().prefs().SetInt(tip.SeenKey(), 1);
    if (text_tip) text_tip->SetText(Chinese() && !tip.text_zh.empty() ? tip.text_zh : tip.text);
    if (trans_tip) trans_tip->gameObject().SetActive(true);
    // An earlier hint's timer is stopped first, or it would hide the new hint before its own
    // seconds are up.
    StopSequence("WaitHideTip");
    StartSequence("WaitHideTip", WaitHideTip(tip.seconds));
}

Co LevelGuide::WaitHideTip(float seconds) {
    co_await WaitSeconds(seconds);
    if (trans_tip) trans_tip->gameObject().SetActive(false);
}

bool LevelGuide::Chinese() const { return panel_ && panel_->InChinese(); }

// [SECTION] Guide hands

void LevelGuide::PlaceToolHand(GameManager& gm, DirectorControl& hand) {
    // The next tool still hanging, in rope order, and the free right point nearest it.
    Transform* tool = nullptr;
    for (const auto& t : gm.suckerTransList)
        if (t && !t->gameObject().GetComponent<FixedJoint>()) {
            tool = t.get();
            break;
        }
    if (!tool) return;
    Transform* target = nullptr;
    float best = 0;
    for (std::size_t i = 0; i < gm.suckerPosTransList.size(); ++i) {
        Transform* p = gm.suckerPosTransList[i].get();
        if (!p || !p->gameObject().ActiveInHierarchy() || IsWrongPoint(gm, static_cast<int>(i))) continue;
        const float d = Vec3::Distance(p->Position(), tool->Position());
        if (!target || d < best) target = p, best = d;
    }
    const Camera* cam = Camera::Main();
    if (!target || !cam) return;
    PlacePoint(hand.point1.get(), cam, tool->Position());
    PlacePoint(hand.point2.get(), cam, target->Position());
}

void LevelGuide::PlaceRopeLeverHand(GameManager& gm, DirectorControl& hand) {
    // The low side comes up: the lever of the attached tool that hangs lowest hauls in.
    int lowest = -1;
    float lowestY = 0;
    for (std::size_t i = 0; i < gm.suckerTransList.size(); ++i) {
        Transform* t = gm.suckerTransList[i].get();
        if (!t || !t->gameObject().GetComponent<FixedJoint>()) continue;
        if (lowest < 0 || t->Position().y < lowestY) lowest = static_cast<int>(i), lowestY = t->Position().y;
    }
    OptionFloor* floor = OptionFloor::Instance();
    // With no tool attached, lowest is still -1, so knob is null and the hand stays where it was.
    Transform* knob = KnobOf(LeverOf(lowest));
    if (!floor || !knob) return;
    const Camera* cam = floor->OptionCamera();
    PlacePoint(hand.point1.get(), cam, knob->Position());
    PlacePoint(hand.point2.get(), cam, knob->Position(), Vec2{0, -kLeverSlidePixels});
}

void LevelGuide::PlaceCraneLeverHand(GameManager& gm, DirectorControl& hand) {
    DiaoCarControl* crane = gm.CurrentCrane();
    OptionFloor* floor = OptionFloor::Instance();
    Transform* marker = gm.isInState_Step_2 ? gm.tarPos_2.get() : gm.tarPos_1.get();
    Transform* knob = KnobOf(LeverOf(0));
    if (!crane || !crane->rotateTrans || !floor || !marker || !gm.carTransForm || !knob) return;
    // The gap to close, split into what turning and what telescoping the arm would do for it:
    // the hand slides the way the lever must go, sideways to turn, up or down to telescope.
    const Vec3 gap = Flat(marker->Position() - gm.carTransForm->Position());
    const Vec3 radius = Flat(gm.carTransForm->Position() - crane->rotateTrans->Position());
    // Turning the radius by one degree gives a short step along the circle; only its direction is
    // used, as the length is divided out below.
    const Vec3 turn = Quat::Euler(0, 1, 0) * radius - radius;  // where a right turn moves the load
    const float turnLength = turn.Length(), radiusLength = radius.Length();
    // Both projections are distances: how far the gap runs along the turn and along the arm.
    // ReachSign flips the second when a positive length value pulls the arm in.
    float sideways = turnLength > 0 ? Vec3::Dot(gap, turn) / turnLength : 0;
    float upwards = radiusLength > 0 ? Vec3::Dot(gap, radius) / radiusLength * ReachSign(*crane) : 0;
    const float size = std::sqrt(sideways * sideways + upwards * upwards);
    // A load already over the marker has no direction to show, and the division below would be by
    // zero.
    if (size <= 0) return;
    // Scales the slide to a fixed length whatever the gap: 3 sideways and 4 upwards have size 5
    // and become 90 and 120 pixels, which is 150 along the slant.
    sideways *= kLeverSlidePixels / size;
    upwards *= kLeverSlidePixels / size;
    const Camera* cam = floor->OptionCamera();
    PlacePoint(hand.point1.get(), cam, knob->Position());
    PlacePoint(hand.point2.get(), cam, knob->Position(), Vec2{sideways, upwards});
}

void LevelGuide::PlaceButtonHand(DirectorControl& hand) {
    OptionFloor* floor = OptionFloor::Instance();
    if (!floor || !floor->buttonTrans) return;
    const Camera* cam = floor->OptionCamera();
    PlacePoint(hand.point1.get(), cam, floor->buttonTrans->Position(), Vec2{0, kPressLiftPixels});
    PlacePoint(hand.point2.get(), cam, floor->buttonTrans->Position());
}

// [SECTION] Lifecycle

void LevelGuide::Describe(Fields<LevelGuide>& f) {
    f.Field("text_processLabel", &LevelGuide::text_processLabel)
        .Field("trans_tip", &LevelGuide::trans_tip)
        .Field("text_tip", &LevelGuide::text_tip);
}
HOIST_COMPONENT(LevelGuide)

void LevelGuide::OnShown() {
    // May be null; the label then stays English and OnFrame places no hands.
    panel_ = gameObject().GetComponent<MainPanel>();
    shownTips_.clear();
    StopSequence("WaitHideTip");
    if (trans_tip) trans_tip->gameObject().SetActive(false);
    if (text_processLabel) text_processLabel->SetText("");
    // Guards against adding the handler twice if OnShown runs again without an OnHidden between.
    if (!subscribed_) {
        GameManager::GameStateChangeEvent.Add(this, &LevelGuide::HandleGameStateChange);
        subscribed_ = true;
    }
}

void LevelGuide::OnHidden() {
    if (subscribed_) GameManager::GameStateChangeEvent.Remove(this, &LevelGuide::HandleGameStateChange);
    subscribed_ = false;
    StopSequence("WaitHideTip");
}

void LevelGuide::OnFrame() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (text_processLabel) UpdateLabel(*gm);
    if (!panel_) return;
    // The order here must match the switch cases below, since the index alone chooses how a hand
    // is placed.
    const Ref<Transform>* hands[kHands] = {&panel_->trans_direct, &panel_->trans_direct_2, &panel_->trans_direct_3,
                                           &panel_->trans_direct_4};
    for (int i = 0; i < kHands; ++i) {
        DirectorControl* hand = ShownHand(*hands[i]);
        if (!hand) {
            // Clearing the flag makes the next showing count as new, so the hand's loop is started
            // again.
            handShown_[i] = false;
            continue;
        }
        switch (i) {
            case 0: PlaceToolHand(*gm, *hand); break;
            case 1: PlaceRopeLeverHand(*gm, *hand); break;
            case 2: PlaceCraneLeverHand(*gm, *hand); break;
            default: PlaceButtonHand(*hand); break;
        }
        // A hand just shown began its loop at the points it had: start it again from where it
        // now belongs, so the first slide is already the right one.
        if (!handShown_[i]) hand->OnClickDirect(2);
        handShown_[i] = true;
    }
}

}  // namespace hoist
