#pragma once
// The names of the scenes the game loads by name, one each (the build list in
// assets/project.json holds them). Levels are "Scene_" + N and bonus levels "Bonus_" + N, where N
// is a scene number of the level order tables (flow/load_scene_manager.h).
//
//   if (engine().BuildIndexOf(SceneName::Home)) loader->LoadSceneDirect(SceneName::Home);

namespace hoist::SceneName {

inline constexpr const char* Home = "Game_1";         ///< the home with its house
inline constexpr const char* SkinShop = "Game_2";     ///< the skin shop
inline constexpr const char* Building = "Game_3";     ///< the building screen
inline constexpr const char* ClawMachine = "Game_wwj";  ///< the claw machine
inline constexpr const char* LevelPrefix = "Scene_";  ///< + a scene number: a level
inline constexpr const char* BonusPrefix = "Bonus_";  ///< + a scene number: a bonus level

}  // namespace hoist::SceneName
