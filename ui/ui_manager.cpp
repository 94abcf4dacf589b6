#include "ui/ui_manager.h"

#include <algorithm>

#include "ads/game_bridge.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"

namespace hoist {

// [SECTION] UIBase

void UIBase::ChangeLanguage() {
    // A length mismatch is wrong in either language, so the designer hears of it in an English
    // run too; the swap itself only touches the indices both lists have.
    if (textList.size() != textContentList.size())
        log::Error(gameObject().Path() + ": " + std::string(TypeName()) + ": textList has " +
                   std::to_string(textList.size()) + " texts but textContentList " +
                   std::to_string(textContentList.size()) + " strings; make them the same length");

    if (!InChinese()) return;
    // The pictures need the UI root's atlas; the texts do not (the boot and loading screens and
    // the ad facade's dialogs have no UI root of their own).
    UIManager* manager = UIManager::Instance();
    if (manager && manager->atlas_local.atlas) {
        const SpriteAtlas& atlas = *manager->atlas_local.atlas;
        for (const Ref<Image>& ref : imageList) {
            Image* image = ref.get();
            if (!image || !image->GetSprite()) continue;
            if (const Sprite* zh = atlas.GetSprite(image->GetSprite()->name + "_zh")) {
                image->SetSprite(zh);
                image->SetNativeSize();
            }
        }
    }

    const std::size_t n = std::min(textList.size(), textContentList.size());
    for (std::size_t i = 0; i < n; ++i)
        if (Text* text = textList[i].get()) text->SetText(textContentList[i]);
}

bool UIBase::InChinese() const {
    // Before the bridge exists (the first screens) the device's language decides, as it will.
    GameBridge* bridge = GameBridge::Instance();
    return bridge ? bridge->IsChineseLanguage : engine().device().language == Language::Chinese;
}

HOIST_COMPONENT(UIBase)

// [SECTION] UIManager

void UIManager::Describe(Fields<UIManager>& f) {
    f.Field("isKeeppingExist", &UIManager::isKeeppingExist)
        .Field("atlas_local", &UIManager::atlas_local)
        .Field("_canvasGroup", &UIManager::_canvasGroup);
    f.Method("ShowHideUI", &UIManager::ShowHideUI);
}

void UIManager::OnCreated() {
    // The singleton registration already ran (OnRegister comes just before this hook).
    if (isKeeppingExist) engine().DontDestroyOnLoad(&gameObject());
    MakeDictionary();
}

void UIManager::MakeDictionary() {
    Transform& root = transform();
    for (int i = 0; i < root.ChildCount(); ++i) {
        GameObject& child = root.GetChild(i)->gameObject();
        if (!child.GetComponent<UIBase>()) continue;
        auto [it, added] = mPanleDic.try_emplace(child.Name(), Ref<GameObject>(&child));
        if (!added && it->second.get() != &child)
            log::Error(gameObject().Path() + ": two panels are named '" + child.Name() +
                       "'; panel names under the UI root must be unique (the first one is used)");
    }
}

GameObject* UIManager::FindPanel(std::string_view panelName) const {
    auto it = mPanleDic.find(panelName);
    return it == mPanleDic.end() ? nullptr : it->second.get();
}

GameObject* UIManager::Resolve(const std::string& panelName) {
    if (GameObject* panel = FindPanel(panelName)) return panel;
    // Not registered (or its object is gone): a child of that name is registered on first use,
    // which is how panels without a UIBase join the registry.
    Transform* child = transform().Find(panelName);
    if (!child) return nullptr;
    mPanleDic.insert_or_assign(panelName, Ref<GameObject>(&child->gameObject()));
    return &child->gameObject();
}

void UIManager::ShowHidePanel(const std::string& panelName, bool showOrHide, int tweenState) {
    GameObject* panel = Resolve(panelName);
    if (!panel) {
        log::Info("PANEL CanNot  Found:");
        return;
    }
    if (showOrHide) {
        panel->SetActive(true);
        return;
    }
    if (tweenState == 1 || tweenState == 2) return;  // reserved hide modes: the panel stays
    panel->SetActive(false);
}

bool UIManager::panelHaveShow(const std::string& panelName) const {
    const GameObject* panel = FindPanel(panelName);
    return panel && panel->ActiveSelf();
}

void UIManager::ShowHideUI() {
    CanvasGroup* group = _canvasGroup.get();
    if (!group) return;
    if (group->Alpha() == 0.0f)
        group->SetAlpha(1);
    else if (group->Alpha() == 1.0f)
        group->SetAlpha(0);
}

HOIST_COMPONENT(UIManager)

}  // namespace hoist
