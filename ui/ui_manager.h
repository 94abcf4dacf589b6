#pragma once
// The panel registry and the base of every panel.
//
// The panels other code opens by name hang as direct children of the UI root, the object that
// carries UIManager. Showing a panel makes its object active (its own show-time logic runs),
// hiding makes it inactive:
//
//   UIManager::Instance()->ShowHidePanel("OverPanel", true, 3);
//   if (UIManager::Instance()->panelHaveShow("UnlockHomePanel")) ...
//
// UIBase is the base component of the panels. On the panel's first frame it swaps the sprites of
// imageList to their "_zh" variants from UIManager's atlas_local and the strings of textList to
// textContentList, when the game runs in Chinese. Panels that derive from it call
// UIBase::OnFirstFrame() first in their own OnFirstFrame; the two unlock popups skip it on purpose
// and keep their laid-out sprites and texts.
//
// Scene file:
//   {"name": "UIRoot", "components": [{"type": "Canvas"},
//       {"type": "UIManager", "isKeeppingExist": true, "atlas_local": "UI/atlas_local",
//        "_canvasGroup": "/UIRoot"}, {"type": "CanvasGroup"}],
//    "children": [{"name": "MainPanel", "components": [{"type": "MainPanel",
//        "imageList": ["/UIRoot/MainPanel/StartBtn"], "textList": ["/UIRoot/MainPanel/Title"],
//        "textContentList": ["开始"]}]}]}

#include <functional>  // std::less<>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widgets.h"
#include "profile/singleton.h"

namespace hoist {

// [SECTION] UIBase

class UIBase : public Component {
public:
    // Designer fields (empty unless the layout fills them)
    std::vector<Ref<Image>> imageList;        ///< images whose sprite has a Chinese "_zh" variant
    std::vector<Ref<Text>> textList;          ///< texts replaced in Chinese
    std::vector<std::string> textContentList;  ///< the Chinese strings; entry i belongs to textList[i]

    /// The language swap: nothing unless GameBridge reports Chinese and UIManager has an
    /// atlas_local. Each image of imageList whose sprite has a "<name>_zh" entry in the atlas takes
    /// it at its native size (others keep sprite and size); text i becomes textContentList[i] for the
    /// indices both lists have. Lists of unequal length are logged as a layout error.
    void ChangeLanguage();
    /// The game speaks Chinese: GameBridge's flag, or the device's language before the bridge exists.
    bool InChinese() const;

    /// Declares the three base fields on a derived panel: call from its Describe.
    template <class T>
    static void DescribeBase(Fields<T>& f) {
        f.Field("imageList", &UIBase::imageList)
            .Field("textList", &UIBase::textList)
            .Field("textContentList", &UIBase::textContentList);
    }
    static void Describe(Fields<UIBase>& f) { DescribeBase(f); }

protected:
    /// Runs ChangeLanguage(). Derived panels call it first in their own OnFirstFrame.
    void OnFirstFrame() override { ChangeLanguage(); }
};

// [SECTION] UIManager

class UIManager : public Singleton<UIManager> {
public:
    /// The show mode every caller passes to ShowHidePanel.
    static constexpr int kTweenStateDefault = 3;

    // Designer fields
    bool isKeeppingExist = false;  ///< keep the UI root (and so every panel) across scene loads
    AtlasRef atlas_local;          ///< the "_zh" sprites of the panels; may be absent
    Ref<CanvasGroup> _canvasGroup;  ///< group whose opacity ShowHideUI toggles

    /// Registered panels: panel name -> the panel's object. Entries are never removed.
    std::map<std::string, Ref<GameObject>, std::less<>> mPanleDic;

    /// Shows (`showOrHide` true) or hides the panel of that name. An unregistered name is looked up
    /// among the root's direct children and registered on first use; if there is no such child the
    /// line "PANEL CanNot  Found:" is logged and nothing else happens. A hide with `tweenState` 1 or
    /// 2 leaves the panel as it is (those modes are reserved); a show ignores the mode. Showing a
    /// shown panel or hiding a hidden one does nothing (its show-time logic does not run again).
    void ShowHidePanel(const std::string& panelName, bool showOrHide, int tweenState);
    /// True when `panelName` is registered and the panel's own active flag is set (whatever its
    /// parents are). Never registers anything.
    bool panelHaveShow(const std::string& panelName) const;
    /// Toggles the whole UI: _canvasGroup's opacity 0 becomes 1 and 1 becomes 0; any other value
    /// (or no group) is left as it is. For a control in the layout.
    void ShowHideUI();
    /// Registers each direct child of the root that carries a UIBase (in order, under its name).
    /// A second child of a name already registered is a layout error (logged; the first stays).
    void MakeDictionary();

    /// The registered panel of that name, or null (not registered, or its object is gone).
    GameObject* FindPanel(std::string_view panelName) const;

    static void Describe(Fields<UIManager>& f);

protected:
    void OnCreated() override;

private:
    /// The registered panel, or the root's child of that name registered now; null if neither.
    GameObject* Resolve(const std::string& panelName);
};

}  // namespace hoist
