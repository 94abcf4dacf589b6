#pragma once
// A first-time hint a level gives about one of its mechanics (the magnet, the countdown, the
// plane's two phases, a second crane): a short line the main panel shows under the progress bar when the level
// reaches the state it names, once per player (remembered under "TipSeen_" + tipKey).
//
//   {"name": "Tip_Magnet", "components": [{"type": "LevelTip", "tipKey": "magnet",
//     "text": "Put the magnet down on the scrap: it lifts the metal out.",
//     "text_zh": "把磁铁放到废料上：它会把金属吸起来。", "showOnState": "OptionFloor", "onStep": 1}]}

#include <string>

#include "level/game_manager.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace hoist {

class LevelTip : public Component {
public:
    std::string tipKey;        ///< names the hint in the profile; one line per key, ever
    std::string text;          ///< the line in English ("\n" breaks it)
    std::string text_zh;       ///< the line in Chinese
    GameManager::StateType showOnState = GameManager::StateType::Game;  ///< shown when the level enters this state
    int onStep = 0;            ///< crane levels: only in put-down step 1 or 2 (0: any)
    int onPass = 0;            ///< crane levels with a second pass (StepExpand): only in pass 1 or 2 (0: any)
    float seconds = 5;         ///< how long it stays up (s)

    /// Profile key that remembers the hint was shown.
    std::string SeenKey() const { return "TipSeen_" + tipKey; }

    static void Describe(Fields<LevelTip>& f);
};

}  // namespace hoist
