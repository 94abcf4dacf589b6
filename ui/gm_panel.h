#pragma once
// The debug panel (template Prefab/Panel/GMPanel, a child of the ad facade's canvas, reached as
// NativeAdManger::GM and opened by NativeAdManger::OpenGM). Inactive at start. While it shows it
// holds the push view closed.
//
// Buttons (each plays ClickBtnUI first):
//   CleanUp    game speed 1; deletes <data folder>/Save/Save.save if present (logging
//              "<game time> Logic.DeleteFileSave"); deletes every key of the preferences store;
//              puts the profile in memory back to a new profile and writes its main and music
//              records as a first start does (so nothing of the old profile is written back
//              later); hides the panel.
//   SkipLevel  the typed level number must be a whole number of 1 or more, else the toast
//              "输入关卡数需要大于1" and the panel stays; when it is, game speed 1 and the panel
//              hides. The number is only checked, never applied to the profile.
//   AddCoin    does nothing.
//   OpenBuild  game speed 1; hides the panel and the level's menu and opens the building scene
//              "Game_3" (when it is in the build list; else a warning and the panel stays).
//
//   {"type": "GMPlanel", "level": "/GMPanel/Frame/Level"}

#include <filesystem>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class NativeAdManger;

class GMPlanel : public Component {
public:
    Ref<InputField> level;  ///< the typed level number

    /// Toast of a level number that is not a whole number of 1 or more.
    static constexpr const char* kBadLevelTip = "输入关卡数需要大于1";
    /// The old save file, relative to the data folder.
    static constexpr const char* kSaveFile = "Save/Save.save";

    static void Describe(Fields<GMPlanel>& f);

    void CleanUp();
    void SkipLevel();
    void AddCoin() {}
    void OpenBuild();

    /// The game's data folder: the engine's dataDir option, else the default one.
    std::filesystem::path DataFolder() const;

protected:
    void OnShown() override;
    void OnHidden() override;

private:
    Ref<NativeAdManger> pushHolder_;  ///< the facade whose push view this panel holds closed
};

}  // namespace hoist
