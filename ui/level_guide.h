#pragma once
// What the in-level overlay tells the player beyond the bare bar, beside MainPanel on its
// object:
//
//   the progress label   under the judgement bar, what the bar measures ("Hang it level",
//                        "Put-down 1 of 2: over the marker") and, while a lever is held, what it
//                        is doing ("Hauling in the red rope", "Turning right, arm fully out")
//   first-time hints     the level's LevelTip lines, each once per player, under the label
//   the guide hands      MainPanel decides when each hand shows; while one shows, this puts it
//                        on the step actually left: from the next tool not yet attached to the
//                        free right point nearest it, on the knob of the lever that needs
//                        working and in the direction it needs (hauling in the low side's rope;
//                        turning and telescoping the crane towards the marker), and on the
//                        put-down button
//
// Layout (on the MainPanel object):
//   {"type": "LevelGuide", "text_processLabel": "/MainPanel/ProcessFrame/LabelBg/Label",
//    "trans_tip": "/MainPanel/Tip", "text_tip": "/MainPanel/Tip/Text"}

#include <set>
#include <string>
#include <vector>

#include "level/game_manager.h"
#include "platform/engine/reflect.h"
#include "platform/render/render.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class DirectorControl;
class LevelTip;
class MainPanel;

class LevelGuide : public Component {
public:
    Ref<Text> text_processLabel;  ///< the line under the judgement bar
    Ref<Transform> trans_tip;     ///< the hint's box (hidden while no hint shows)
    Ref<Text> text_tip;           ///< the hint's line

    /// Pixels a guide hand slides to show a lever's direction.
    static constexpr float kLeverSlidePixels = 150;
    /// Pixels above the put-down button the pressing hand starts.
    static constexpr float kPressLiftPixels = 40;

    /// Everything the progress label's words depend on.
    struct LabelState {
        bool chinese = false;
        int putDownStage = 0, putDownStages = 0;
        bool hook = false;        ///< a hook level: brought up to the goal
        bool onPad = false;       ///< levelled and set on the pad
        bool crane = false;       ///< a crane's lever is held
        int turn = 0;             ///< crane: -1 turning left, +1 right, 0 not turning
        int reach = 0;            ///< crane: -1 pulling in, +1 reaching out, 0 neither
        bool armAtLimit = false;  ///< crane: the arm can go no further that way
        bool ropeLever = false;   ///< a rope's lever is held
        char ropeColour = 0;      ///< its lever's colour letter ('R', 'Y', 'B'), 0 for none
        int haul = 0;             ///< rope: -1 hauling in, +1 paying out, 0 the lever at rest
        bool operator==(const LabelState&) const = default;
    };
    /// What the label would say now, read off the level (no strings built).
    static LabelState ObserveLabel(const GameManager& gm, bool chinese);
    /// Adds to `out` what the bar measures in this level and step, in the game's language.
    static void ProcessLabel(const LabelState& s, std::string& out);
    /// Adds to `out` what the held lever is doing now (nothing when none is held).
    static void LeverLabel(const LabelState& s, std::string& out);
    /// `out` becomes the lever's words while one is held, else what the bar measures.
    static void Label(const LabelState& s, std::string& out);

    static void Describe(Fields<LevelGuide>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
    void OnFrame() override;

private:
    void HandleGameStateChange(GameManager::StateType state);
    void ShowTip(const LevelTip& tip);
    Co WaitHideTip(float seconds);
    bool Chinese() const;
    void UpdateLabel(const GameManager& gm);

    void PlaceToolHand(GameManager& gm, DirectorControl& hand);
    void PlaceRopeLeverHand(GameManager& gm, DirectorControl& hand);
    void PlaceCraneLeverHand(GameManager& gm, DirectorControl& hand);
    void PlaceButtonHand(DirectorControl& hand);

    static constexpr int kHands = 4;  ///< MainPanel's trans_direct ... trans_direct_4
    MainPanel* panel_ = nullptr;
    bool handShown_[kHands] = {};
    bool subscribed_ = false;
    bool labelBuilt_ = false;
    LabelState labelState_;   ///< what labelText_ was built from
    std::string labelText_;
    std::set<std::string> shownTips_;  ///< keys shown in this level (also before the profile write)
};

}  // namespace hoist
