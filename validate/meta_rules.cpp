/*
 * Checks built scenes and the UI root template for layout mistakes: unset references, children
 * missing at fixed indices, wrong counts and settings that contradict each other. The two entry
 * points at the end flatten an object tree into a Meta and pick rule tables by scene name or by
 * the components found. Run then calls the rules of a table one after another, handing each a
 * RuleOut that carries its number, severity and file. Rules read the Meta and report findings
 * without changing the scene, so they do not depend on each other's order. The house table is the
 * one input from outside the tree and has to be read before the home rules run.
 */
#include "validate/meta_rules.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "ads/game_bridge.h"
#include "ads/native_ad_manger.h"
#include "ads/sdk_event.h"
#include "building/build_manager.h"
#include "building/build_panel.h"
#include "clawmachine/wwj_ball.h"
#include "clawmachine/wwj_manager.h"
#include "clawmachine/wwj_panel.h"
#include "home/home_manager.h"
#include "home/home_panel.h"
#include "home/house_item.h"
#include "level/option_floor.h"
#include "validate/rule_output.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/scene_names.h"
#include "props/activation_behaviours.h"
#include "profile/audio_manager.h"
#include "profile/game_data.h"
#include "skins/skin_change_manager.h"
#include "skins/skin_panel.h"
#include "skins/unlock_skin_panel.h"
#include "ui/award_panel.h"
#include "ui/level_progress_cal.h"
#include "ui/main_panel.h"
#include "ui/over_panel.h"
#include "ui/special_multi_coin.h"
#include "ui/ui_manager.h"

// Sections: [SECTION] What the rules see, [SECTION] Boot scene, [SECTION] Panels,
//           [SECTION] Home, [SECTION] Skins, [SECTION] Claw machine, [SECTION] Building,
//           [SECTION] Rule tables.

namespace hoist::validate {
namespace {

// [SECTION] What the rules see

/// One file's objects, depth first in file order, and the house table's items.
struct Meta {
    std::string sceneName;
    std::vector<GameObject*> objects;
    // Set by CheckMetaScene and left null for a UI root template, so the rules in kUiRootRules
    // must not read it.
    const Engine* engine = nullptr;
    std::map<std::string, int> houseStyles;  // KindsName -> number of styles
    // False when the house table could not be loaded; RuleHouseObjects then has nothing to compare
    // with and reports nothing.
    bool houseTable = false;

    template <class T>
    std::vector<T*> All() const {
        // Searches the whole object list again on each call. The pointers belong to the scene and
        // are valid as long as its objects live; an object with two matching components gives two
        // entries.
        std::vector<T*> out;
        for (GameObject* o : objects)
            for (T* c : o->GetComponents<T>()) out.push_back(c);
        return out;
    }
};

// Adds a parent before its children and does not look at the active flag, so panels and parts that
// start hidden are checked too.
void Collect(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (int i = 0; i < object.transform().ChildCount(); ++i) Collect(object.transform().GetChild(i)->gameObject(), out);
}

std::string PathOf(const Component& c) { return c.gameObject().Path(); }
std::string Field(const char* component, const char* field) { return std::string(component) + "." + field; }

// Null and an index out of range both give null, so calls can be nested: ChildOf(ChildOf(t, 0), 1)
// is null when either step is missing, and the caller needs a single test.
Transform* ChildOf(Transform* t, int i) { return t && i >= 0 && i < t->ChildCount() ? t->GetChild(i) : nullptr; }

// Gives the field tables one spelling for a set reference; AtlasRef has its own overload below
// because it is tested through its atlas pointer.
template <class R>
bool Set(const R& ref) {
    return static_cast<bool>(ref);
}
bool Set(const AtlasRef& ref) { return ref.atlas != nullptr; }

/// Reports every unset reference of `names` / `set` pairs on component `c`.
struct Required {
    const char* name;
    bool set;
};
// The caller works out the flags, so an entry may ask for more than a set reference, for example a
// parent as well; its name then says what is needed. Each failed entry becomes its own finding.
void RequireAll(const Component& c, const char* type, std::initializer_list<Required> fields, RuleOut& out) {
    for (const Required& f : fields)
        if (!f.set) out.Report(PathOf(c), Field(type, f.name), "not set");
}

/// Active as the file stands (nothing built without hooks is active in the hierarchy).
bool ActiveInFile(const GameObject& object) {
    // Climbs to the root, because one inactive ancestor is enough to keep the object inactive.
    for (const Transform* t = &object.transform(); t; t = t->Parent())
        if (!t->gameObject().ActiveSelf()) return false;
    return true;
}

// Counts the table's rows by KindsName: three rows with the same name make 3 styles. The found
// flag tells a file that did not load from one without rows, since both give an empty map.
std::map<std::string, int> ReadHouseStyles(const std::filesystem::path& assetsDir, bool& found) {
    std::map<std::string, int> styles;
    pugi::xml_document doc;
    // The path's c_str() has the platform's native character type; pugixml has a load_file for
    // char and for wchar_t paths.
    found = static_cast<bool>(doc.load_file((assetsDir / "Resources/Config/HouseData.xml").c_str()));
    if (!found) return styles;
    for (pugi::xml_node row : doc.child("HouseDatas").children("HouseData")) ++styles[row.attribute("KindsName").as_string()];
    return styles;
}

// [SECTION] Boot scene

void RuleSdkEvent(const Meta& m, RuleOut& out) {
    // A scene without a GameBridge gets no finding here; the rule judges the bridges that are
    // placed.
    for (GameBridge* bridge : m.All<GameBridge>()) {
        if (!bridge->sDK_Event) {
            out.Report(PathOf(*bridge), "GameBridge.sDK_Event", "not set: every panel reports its analytics through it");
            // The root comparison below goes through sDK_Event, so an unset one has to stop here.
            continue;
        }
        // Comparing the topmost objects lets the SDK_Event sit at any depth, as long as it shares
        // the bridge's tree.
        if (bridge->sDK_Event->transform().Root() != bridge->transform().Root())
            out.Report(PathOf(*bridge), "GameBridge.sDK_Event",
                       "the SDK_Event is not on the bridge's kept object tree, so the reference dies with the boot scene");
    }
}

void RuleAudioClips(const Meta& m, RuleOut& out) {
    for (AudioManager* audio : m.All<AudioManager>()) {
        const std::size_t n = audio->commonAudioClipList.size();
        // The count must match exactly, so 11 and 13 clips are both reported. The order of the
        // clips is not something this test can tell.
        if (n != 12)
            out.Report(PathOf(*audio), "AudioManager.commonAudioClipList",
                       std::to_string(n) + " clips; the effects need exactly 12, in SoundEffects order");
        if (!audio->bgm_MainPanel) out.Report(PathOf(*audio), "AudioManager.bgm_MainPanel", "not set");
    }
}

void RuleAdFacade(const Meta& m, RuleOut& out) {
    std::vector<NativeAdManger*> facades = m.All<NativeAdManger>();
    // A boot scene that places the profile places the game's services; it needs the facade too.
    if (facades.empty() && !m.All<GameData>().empty()) {
        // There is no facade object to name, so the finding goes to the scene's root path. A scene
        // with neither a facade nor a GameData passes: the loop below has nothing to visit.
        out.Report("/", "NativeAdManger", "the boot scene places no ad facade; a self-made one has no exit panel, debug panel or toast");
        return;
    }
    for (NativeAdManger* ads : facades)
        RequireAll(*ads, "NativeAdManger",
                   {{"exitPanel", Set(ads->exitPanel)}, {"GM", Set(ads->GM)}, {"p_tip", Set(ads->p_tip)},
                    {"tip_txt", Set(ads->tip_txt)}, {"ysPlane", Set(ads->ysPlane)}, {"m_push", Set(ads->m_push)}},
                   out);
}

// [SECTION] Panels

// "BuildPanel" is V15's own finding.
const char* const kRegisteredPanels[] = {"MainPanel", "OverPanel", "AwardPanel", "UnlockSkinPanel", "UnlockHomePanel",
                                          "SetPanel"};

void RuleUiRoot(const Meta& m, RuleOut& out) {
    for (UIManager* ui : m.All<UIManager>()) {
        if (!ui->isKeeppingExist)
            out.Report(PathOf(*ui), "UIManager.isKeeppingExist", "false: the panels would die with the first scene");
        // Counts the direct children, which is where UIManager looks panels up. Two children
        // called "OverPanel" make one finding that says 2 times, and the same map then answers
        // which of the expected panels are absent.
        std::map<std::string, int> names;
        Transform& root = ui->transform();
        for (int i = 0; i < root.ChildCount(); ++i) ++names[root.GetChild(i)->gameObject().Name()];
        for (const auto& [name, count] : names)
            if (count > 1) out.Report(PathOf(*ui), "children", "\"" + name + "\" " + std::to_string(count) + " times: panels are found by name");
        for (const char* panel : kRegisteredPanels)
            if (!names.count(panel)) out.Report(PathOf(*ui), "children", std::string("no panel \"") + panel + "\"");
    }
}

void RuleSoundToggles(const Meta& m, RuleOut& out) {
    for (MainPanel* p : m.All<MainPanel>()) {
        Transform* parent = p->soundParentTrans.get();
        if (!parent) {
            out.Report(PathOf(*p), "MainPanel.soundParentTrans", "not set");
            // Without the parent both toggles would be reported as well, on an object that does
            // not exist.
            continue;
        }
        // Child i is the toggle and its child 0 the off mark. A missing toggle and a toggle
        // without its mark end in the same finding, because ChildOf passes null on.
        for (int i = 0; i < 2; ++i)
            if (!ChildOf(ChildOf(parent, i), 0))
                out.Report(parent->gameObject().Path(), "child " + std::to_string(i),
                           "missing, or without its child 0 (the off mark): 0 sound, 1 vibration");
    }
}

void RuleNoticeDots(const Meta& m, RuleOut& out) {
    for (MainPanel* p : m.All<MainPanel>())
        for (auto [name, ref] : {std::pair{"homeBtnTrans", p->homeBtnTrans.get()}, std::pair{"skinBtnTrans", p->skinBtnTrans.get()}}) {
            // The dot sits at button / child 0 / child 1. An unset button makes the dot null too,
            // so the test of ref has to come first: the second branch takes the path from ref.
            Transform* dot = ChildOf(ChildOf(ref, 0), 1);
            if (!ref)
                out.Report(PathOf(*p), Field("MainPanel", name), "not set");
            else if (!dot || !dot->gameObject().GetComponent<Image>())
                out.Report(ref->gameObject().Path(), "child 0/child 1", "no notice dot (an Image) there");
        }
}

void RuleTextLists(const Meta& m, RuleOut& out) {
    // The cast picks out the components derived from UIBase, so a new panel class is covered
    // without being listed here. UIBase::ChangeLanguage swaps the indices both lists have: with 3
    // texts and 2 strings the third text would stay as laid out.
    for (GameObject* o : m.objects)
        for (const auto& c : o->Components())
            if (const auto* ui = dynamic_cast<const UIBase*>(c.get()); ui && ui->textList.size() != ui->textContentList.size())
                out.Report(o->Path(), std::string(c->TypeName()) + ".textContentList",
                           std::to_string(ui->textContentList.size()) + " strings for " + std::to_string(ui->textList.size()) +
                               " texts: entry i belongs to textList[i]");
}

// The same block serves two panels, and which one it pays for is decided by the panel above it.
// This rule checks that the callback type agrees with that place in the tree.
void RuleMultiCoin(const Meta& m, RuleOut& out) {
    for (SpecialMultiCoin* block : m.All<SpecialMultiCoin>()) {
        bool inOver = false, inAward = false;
        // Starts at the parent and climbs to the root, so the block may sit at any depth below its
        // panel.
        for (Transform* t = block->transform().Parent(); t; t = t->Parent()) {
            inOver = inOver || t->gameObject().GetComponent<OverPanel>();
            inAward = inAward || t->gameObject().GetComponent<RewardPanel>();
        }
        // An OverPanel above the block takes precedence over a RewardPanel. A block below neither
        // gets no finding.
        if (inOver) {
            if (block->videoCallBackType != CallBackType::VedioGetCoinSuccess)
                out.Report(PathOf(*block), "SpecialMultiCoin.videoCallBackType", "the result panel's block pays VedioGetCoinSuccess");
            if (!block->overPanel) out.Report(PathOf(*block), "SpecialMultiCoin.overPanel", "not set: the result panel loads the next scene through it");
        } else if (inAward) {
            if (block->videoCallBackType != CallBackType::VedioGetAwardCoin)
                out.Report(PathOf(*block), "SpecialMultiCoin.videoCallBackType", "the reward panel's block pays VedioGetAwardCoin");
            // inAward holds at any depth, while this asks for the direct parent: one wrapper
            // object between the block and the reward panel is enough for a finding.
            Transform* parent = block->transform().Parent();
            if (!parent || !parent->gameObject().GetComponent<RewardPanel>())
                out.Report(PathOf(*block), "parent", "not the reward panel, which the block hides when it is done");
        }
    }
}

void RuleProgressSlots(const Meta& m, RuleOut& out) {
    for (LevelProgressCal* row : m.All<LevelProgressCal>()) {
        Transform* slots = row->trans_awardLevelProgress.get();
        if (!slots) {
            out.Report(PathOf(*row), "LevelProgressCal.trans_awardLevelProgress", "not set");
        } else if (slots->ChildCount() != 6) {
            // More than six slots are reported just like fewer. What a slot contains is left to
            // RuleProgressSlotLayout, so a wrong count and a faulty slot appear under different
            // numbers.
            out.Report(slots->gameObject().Path(), "children", std::to_string(slots->ChildCount()) + " slots; the row lays out exactly 6");
        }
    }
}

void RuleProgressSlotLayout(const Meta& m, RuleOut& out) {
    for (LevelProgressCal* row : m.All<LevelProgressCal>()) {
        Transform* slots = row->trans_awardLevelProgress.get();
        // An unset row is reported by RuleProgressSlots, so the loop simply does not run for it. A
        // row with a wrong count still has the slots it does have examined.
        for (int i = 0; slots && i < slots->ChildCount(); ++i) {
            Transform* slot = slots->GetChild(i);
            Transform* connector = ChildOf(ChildOf(slot, 0), 0);
            Image* fill = connector ? connector->gameObject().GetComponent<Image>() : nullptr;
            // No connector, no Image on it and an Image of another type all arrive here and share
            // one finding.
            if (!fill || fill->Type() != ImageType::Filled)
                out.Report(slot->gameObject().Path(), "child 0/child 0", "no filled Image (the connector)");
            if (!ChildOf(slot, 1) || !ChildOf(slot, 2))
                out.Report(slot->gameObject().Path(), "children", "needs child 1 (current marker) and child 2 (reached marker)");
        }
    }
}

void RuleUnlockSkinMain(const Meta& m, RuleOut& out) {
    // Checks the popup's link only; that a popup of this kind hangs under the UI root is asked by
    // RuleUiRoot.
    for (UnlockSkinPanel* p : m.All<UnlockSkinPanel>())
        if (!p->mainPanel) out.Report(PathOf(*p), "UnlockSkinPanel.mainPanel", "not set: the level starts through it when the popup closes");
}

void RuleBuildPanel(const Meta& m, RuleOut& out) {
    for (UIManager* ui : m.All<UIManager>()) {
        Transform& root = ui->transform();
        BuildPanel* panel = nullptr;
        // The search goes on past a child with the right name but no BuildPanel component, and
        // stops at the first that has both. Duplicate names are left to RuleUiRoot.
        for (int i = 0; i < root.ChildCount() && !panel; ++i)
            if (root.GetChild(i)->gameObject().Name() == "BuildPanel") panel = root.GetChild(i)->gameObject().GetComponent<BuildPanel>();
        if (!panel) {
            out.Report(PathOf(*ui), "BuildPanel", "no child \"BuildPanel\" with a BuildPanel: the building scene shows it through this registry");
            continue;
        }
        // build_white needs a parent as well as being set. Set() stands first in that entry so
        // that an unset reference is not followed.
        RequireAll(*panel, "BuildPanel",
                   {{"build_white", Set(panel->build_white) && panel->build_white->Parent()}, {"text_money", Set(panel->text_money)},
                    {"money_white_trans", Set(panel->money_white_trans)}, {"loadingTrans", Set(panel->loadingTrans)},
                    {"videoTrans", Set(panel->videoTrans)}, {"text_allCoin", Set(panel->text_allCoin)}},
                   out);
    }
}

// [SECTION] Home

void RuleHomeManager(const Meta& m, RuleOut& out) {
    std::vector<HomeManager*> homes = m.All<HomeManager>();
    // The home rules also run for a scene that merely has the home scene's name, so zero managers
    // can occur and is reported. With two, the count gives one finding and both are still checked
    // below.
    if (homes.size() != 1) out.Report("/", "HomeManager", std::to_string(homes.size()) + " in the scene; the home needs exactly one");
    for (HomeManager* home : homes)
        if (!home->trans_pos_1) out.Report(PathOf(*home), "HomeManager.trans_pos_1", "not set (the camera's fly-in pose)");
}

void RuleHomeYaw(const Meta& m, RuleOut& out) {
    // The bounds are strict and may not wrap: 150 to 210 passes, 0 to 90 fails because y_min must
    // be above 0, and 300 to 60 fails because a range across 0 has y_min above y_max.
    for (HomeManager* home : m.All<HomeManager>())
        if (!(home->y_min > 0 && home->y_min < home->y_max && home->y_max < 360))
            out.Report(PathOf(*home), "HomeManager.y_min/y_max",
                       "the yaw range must lie inside 0 .. 360 with y_min < y_max: the engine reads yaw 0 .. 360");
}

void RuleHouseObjects(const Meta& m, RuleOut& out) {
    // Without the table there is no style count to hold the house against.
    if (!m.houseTable) return;
    for (HomeManager* home : m.All<HomeManager>()) {
        Transform& root = home->transform();
        std::set<std::string> seen;
        for (int i = 0; i < root.ChildCount(); ++i) seen.insert(root.GetChild(i)->gameObject().Name());
        // Goes from the table to the scene, so a child whose name the table lacks is not reported.
        // A name with 3 rows needs a direct child of that name with exactly 3 children; a fourth
        // child gives "4 children for 3 styles".
        for (const auto& [name, styles] : m.houseStyles) {
            Transform* item = nullptr;
            // Stops at the first child of that name, and that one alone is compared with the
            // table.
            for (int i = 0; i < root.ChildCount() && !item; ++i)
                if (root.GetChild(i)->gameObject().Name() == name) item = root.GetChild(i);
            if (!item) {
                out.Report(PathOf(*home), "children", "no house object named \"" + name + "\" (the house table's KindsName)");
            } else if (item->ChildCount() != styles) {
                out.Report(item->gameObject().Path(), "children",
                           std::to_string(item->ChildCount()) + " children for " + std::to_string(styles) + " styles: one per style, in style order");
            }
        }
    }
}

void RuleHomePresses(const Meta& m, RuleOut& out) {
    // A single collider satisfies this rule; whether each house object has its own is not asked.
    for (HomeManager* home : m.All<HomeManager>())
        if (home->gameObject().GetComponentsInChildren<Collider>(true).empty())
            out.Report(PathOf(*home), "colliders", "none below HomeManager: presses on the house never reach it");
}

void RuleRoleWatch(const Meta& m, RuleOut& out) {
    for (HomeManager* home : m.All<HomeManager>()) {
        Transform& root = home->transform();
        for (int i = 0; i < root.ChildCount(); ++i) {
            Transform* role = root.GetChild(i);
            if (role->gameObject().Name() != "1_Role") continue;
            // The children of the role are its styles, one for each look of the character, and
            // each is judged on its own.
            for (int s = 0; s < role->ChildCount(); ++s) {
                GameObject& style = role->GetChild(s)->gameObject();
                std::vector<WatchEvent*> watches = style.GetComponentsInChildren<WatchEvent>(true);
                // empty() has to come first, since front() on an empty list is undefined. The
                // first WatchEvent found decides: a second one with an animator does not make up
                // for a first one without.
                if (watches.empty() || !watches.front()->ani)
                    out.Report(style.Path(), "WatchEvent", "the character's style carries no WatchEvent with an animator");
            }
        }
    }
}

void RuleHomePanel(const Meta& m, RuleOut& out) {
    for (HomePanel* p : m.All<HomePanel>()) {
        // An unset reference and an object without the component both give null, so the table
        // below reports the two cases under the same entry.
        HouseStyleItem* style = p->houseStyleItemTrans ? p->houseStyleItemTrans->gameObject().GetComponent<HouseStyleItem>() : nullptr;
        HouseItem* item = p->houseItemTrans ? p->houseItemTrans->gameObject().GetComponent<HouseItem>() : nullptr;
        // The two item entries join several conditions, and the first null ends the chain. One
        // finding therefore stands for the whole group, and its name lists what the group needs.
        RequireAll(*p, "HomePanel",
                   {{"housePanelTrans", Set(p->housePanelTrans)}, {"atlas_house", Set(p->atlas_house)},
                    {"houseItemTrans (a HouseItem with iconImage)", item && item->iconImage},
                    {"houseStyleItemTrans (a HouseStyleItem with iconImage, SelectIamge, adsBtn_bgImage)",
                     style && style->iconImage && style->SelectIamge && style->adsBtn_bgImage},
                    {"coinNotEnoughPopTrans", Set(p->coinNotEnoughPopTrans)}, {"text_coinAllNum", Set(p->text_coinAllNum)},
                    {"upTrans", Set(p->upTrans)}},
                   out);
        // A missing style item is already reported above, so its price text is looked at only when
        // there is one. The text alone is not enough: its parent is the price tag.
        if (style && (!style->text_coinNum || !style->text_coinNum->transform().Parent()))
            out.Report(style->gameObject().Path(), "HouseStyleItem.text_coinNum", "not set or without a parent (the price tag)");
        if (!p->gameObject().GetComponent<AudioSource>()) out.Report(PathOf(*p), "AudioSource", "none: the home plays its own music");
    }
}

// [SECTION] Skins

void RuleSkinPanel(const Meta& m, RuleOut& out) {
    for (SkinPanel* p : m.All<SkinPanel>()) {
        // The button is two levels above its text, so the text needs a parent and a grandparent.
        // Each step guards the next, and an unset text gives false without being followed.
        auto grand = [](const Ref<Text>& t) { return t && t->transform().Parent() && t->transform().Parent()->Parent(); };
        RequireAll(*p, "SkinPanel",
                   {{"text_coinAllNum", Set(p->text_coinAllNum)}, {"text_unlockNum (with a grandparent: the buy button)", grand(p->text_unlockNum)},
                    {"text_video (with a grandparent: the video button)", grand(p->text_video)}, {"skinItem", Set(p->skinItem)},
                    {"atlas_skin", Set(p->atlas_skin)}, {"btnVideo", Set(p->btnVideo)}, {"im_blue", Set(p->im_blue)},
                    {"im_gray", Set(p->im_gray)}, {"coinIconTrans", Set(p->coinIconTrans)},
                    {"coinImage_BeCloned", Set(p->coinImage_BeCloned)}},
                   out);
    }
}

/// The stand / lever / button layout of a console (the option floor's transParent_180 and _360).
void CheckConsoleLayout(const OptionFloor& floor, RuleOut& out) {
    Transform* rope = floor.transParent_180.get();
    Transform* crane = floor.transParent_360.get();
    // An unset rope stand and one with too few children share this finding; the null test must
    // come first.
    if (!rope || rope->ChildCount() < 4) out.Report(PathOf(floor), "OptionFloor.transParent_180", "needs children 0 stand and 1-3 levers");
    // Levers are children 1 to 3. A missing one is covered by the count above, so this looks at
    // those present: with 3 children the count is reported and levers 1 and 2 are still checked.
    for (int i = 1; rope && i < 4; ++i)
        if (Transform* lever = ChildOf(rope, i); lever && lever->ChildCount() < 2)
            out.Report(lever->gameObject().Path(), "children", "a lever needs children 0 and 1");
    // Asking for the lever's child 1 also proves its child 0, because child indices have no gaps.
    if (!crane || !ChildOf(crane, 0) || ChildOf(ChildOf(crane, 1), 1) == nullptr)
        out.Report(PathOf(floor), "OptionFloor.transParent_360", "needs child 0 stand and child 1 lever with children 0 and 1");
    Transform* button = floor.buttonTrans.get();
    // The count is taken on the button's parent, so the button itself is one of the two children.
    if (!button || !button->Parent() || button->Parent()->ChildCount() < 2)
        out.Report(PathOf(floor), "OptionFloor.buttonTrans", "not set, or its parent lacks children 0 and 1");
}

void RuleSkinConsole(const Meta& m, RuleOut& out) {
    for (SkinChangeManager* shop : m.All<SkinChangeManager>()) {
        // The OptionFloor must sit on the template object itself; one further down is not looked
        // for here.
        OptionFloor* floor = shop->optionTemplate ? shop->optionTemplate->gameObject().GetComponent<OptionFloor>() : nullptr;
        if (!floor) {
            out.Report(PathOf(*shop), "SkinChangeManager.optionTemplate", "not set or without an OptionFloor");
            // The layout check takes a reference, so there must be a floor before it is called.
            continue;
        }
        CheckConsoleLayout(*floor, out);
    }
}

// [SECTION] Claw machine

void RuleClawManager(const Meta& m, RuleOut& out) {
    std::vector<WWJManager*> claws = m.All<WWJManager>();
    // Zero is possible because the claw rules also run by scene name alone. Several managers give
    // one finding for the count, and the fields of each are still checked.
    if (claws.size() != 1) out.Report("/", "WWJManager", std::to_string(claws.size()) + " in the scene; the claw machine needs exactly one");
    for (WWJManager* w : claws)
        RequireAll(*w, "WWJManager",
                   {{"trans_point_start", Set(w->trans_point_start)}, {"trans_point_start_another", Set(w->trans_point_start_another)},
                    {"trans_wwj_tarPos", Set(w->trans_wwj_tarPos)}, {"trans_moveTrans", Set(w->trans_moveTrans)},
                    {"trans_ballTargetPoint", Set(w->trans_ballTargetPoint)}, {"trans_camera_0", Set(w->trans_camera_0)},
                    {"trans_camera_1", Set(w->trans_camera_1)}, {"tans_perfectBall", Set(w->tans_perfectBall)},
                    {"trans_giftBox", Set(w->trans_giftBox) && w->trans_giftBox->Parent()}, {"option_beifen", Set(w->option_beifen)},
                    {"trans_obstacle", Set(w->trans_obstacle)}},
                   out);
}

void RuleClawCorners(const Meta& m, RuleOut& out) {
    for (WWJManager* w : m.All<WWJManager>()) {
        // Unset points are reported by RuleClawManager; without both there is nothing to compare.
        if (!w->trans_point_start || !w->trans_point_start_another) continue;
        const Vec3 a = w->trans_point_start->Position(), b = w->trans_point_start_another->Position();
        // With a at x = 2, z = -1 and b at x = -2, z = 1 the test passes, as -1 < 1 and 2 > -2.
        // Swapping the two points fails it, and so do equal values, because both comparisons are
        // strict.
        if (!(a.z < b.z && a.x > b.x))
            out.Report(PathOf(*w), "WWJManager.trans_point_start",
                       "must have a smaller z and a greater x than trans_point_start_another (the carriage's clamp)");
    }
}

void RuleClawHead(const Meta& m, RuleOut& out) {
    for (WWJManager* w : m.All<WWJManager>()) {
        Transform* grab = w->trans_ballTargetPoint.get();
        // The claw head is not a field of its own: it is whatever object the grab point hangs
        // under. An unset grab point is left to RuleClawManager.
        Transform* head = grab ? grab->Parent() : nullptr;
        if (!head) continue;
        if (!head->gameObject().GetComponent<Rigidbody>()) out.Report(head->gameObject().Path(), "Rigidbody", "the claw head needs one");
        // Finds the grab point's place among its siblings. The loop ends at the grab point, since
        // head is its parent.
        int index = 0;
        while (index < head->ChildCount() && head->GetChild(index) != grab) ++index;
        // With fingers at 0 to 3 and the grab point at 4 the head passes, which also proves that
        // four children come before it. A grab point at 2 is reported as child 2.
        if (index < 4)
            out.Report(head->gameObject().Path(), "children",
                       "children 0-3 are the four fingers; the grab point is child " + std::to_string(index) + " among them");
    }
}

void RuleClawBalls(const Meta& m, RuleOut& out) {
    for (WWJManager* w : m.All<WWJManager>())
        if (w->commonBallList.size() < 3)
            out.Report(PathOf(*w), "WWJManager.commonBallList", std::to_string(w->commonBallList.size()) + " templates; blue, yellow and red need 3");
}

void RuleClawFloor(const Meta& m, RuleOut& out) {
    // The claw rules may run for a scene without a manager, which RuleClawManager reports; the
    // floors are then left alone.
    if (m.All<WWJManager>().empty()) return;
    // Empty when no layer has that name. The collider test below then fails for each lever and
    // button, so a missing layer shows up as one finding per control.
    const std::optional<int> layer = m.engine->LayerIndex("OptionFloor");
    for (OptionFloor* floor : m.All<OptionFloor>()) {
        if (!ActiveInFile(floor->gameObject())) continue;  // the spare floor shows later
        std::vector<Transform*> picked;
        // The levers and the button are picked by the same ray, so they go through one check.
        // Unset entries join the list and are skipped in the loop.
        for (const Ref<Transform>& lever : floor->optionSelectTransList) picked.push_back(lever.get());
        picked.push_back(floor->buttonTrans.get());
        for (Transform* t : picked) {
            if (!t) continue;
            // One collider on the layer is enough; others below the same control may be on any
            // layer.
            bool ok = false;
            for (Collider* c : t->gameObject().GetComponentsInChildren<Collider>(true)) ok = ok || (layer && c->gameObject().Layer() == *layer);
            if (!ok) out.Report(t->gameObject().Path(), "collider", "none on layer \"OptionFloor\": the main camera's ray cannot pick it");
        }
    }
}

void RuleClawBallBodies(const Meta& m, RuleOut& out) {
    for (GameObject* o : m.objects) {
        // The tag decides what counts as a ball, so an object that has the tag by mistake is
        // reported as well.
        if (o->Tag() != "WWJ") continue;
        // Gathers what is lacking, so a ball gets at most one finding. Each part brings its own
        // leading space: a ball without collider and body reads "lacks collider rigid body".
        std::string missing;
        if (!o->GetComponent<WWJBall>()) missing += " WWJBall";
        if (!o->GetComponent<Collider>()) missing += " collider";
        if (!o->GetComponent<Rigidbody>()) missing += " rigid body";
        MeshRenderer* mesh = o->GetComponent<MeshRenderer>();
        // One material with the "_Outline" number suffices, and empty material slots are passed
        // over. A ball without a MeshRenderer keeps this false and is reported as lacking the
        // material.
        bool outline = false;
        if (mesh)
            for (const MaterialRef& mat : mesh->SharedMaterials()) outline = outline || (mat && mat->HasFloat("_Outline"));
        if (!outline) missing += " \"_Outline\" material";
        if (!missing.empty()) out.Report(o->Path(), "\"WWJ\" ball", "lacks" + missing);
    }
}

void RuleGiftBoxTip(const Meta& m, RuleOut& out) {
    for (WWJManager* w : m.All<WWJManager>()) {
        Transform* box = w->trans_giftBox.get();
        // The tip's texts are at box / child 2 / child 0. An unset box gives null here and is left
        // to RuleClawManager, which is why the test below asks for box first.
        Transform* texts = ChildOf(ChildOf(box, 2), 0);
        if (box && (!ChildOf(texts, 0) || !ChildOf(texts, 1)))
            out.Report(box->gameObject().Path(), "child 2/child 0", "the floating tip needs children 0 (other languages) and 1 (Chinese)");
    }
}

void RuleClawPanel(const Meta& m, RuleOut& out) {
    for (WWJPanel* p : m.All<WWJPanel>()) {
        // The null test comes first so that the count is not asked of an unset reference; both
        // cases share the finding.
        if (!p->coinBgTrans || p->coinBgTrans->ChildCount() < 3)
            out.Report(PathOf(*p), "WWJPanel.coinBgTrans", "not set or without children 0, 1, 2 (0, 1, 2 plays)");
        Transform* coin = p->trans_getCoinContainer.get();
        Transform* skin = p->trans_getSkinContainer.get();
        // Three children are not enough: the amount plate, child 1, must also hold its text at its
        // own child 1.
        if (!coin || coin->ChildCount() < 3 || !ChildOf(ChildOf(coin, 1), 1))
            out.Report(PathOf(*p), "WWJPanel.trans_getCoinContainer", "needs 0 ball picture, 1 amount plate (its child 1 the text), 2 double button");
        if (!skin || skin->ChildCount() < 3)
            out.Report(PathOf(*p), "WWJPanel.trans_getSkinContainer", "needs 0 skin picture, 1 collect, 2 give up");
        // Siblings have the same parent, so comparing the two parents is enough. This waits until
        // both containers are set, since an unset one is reported above.
        if (coin && skin && coin->Parent() != skin->Parent())
            out.Report(PathOf(*p), "WWJPanel.trans_getSkinContainer", "not beside trans_getCoinContainer: both live in the reward window");
    }
}

// [SECTION] Building

void RuleBuilding(const Meta& m, RuleOut& out) {
    for (BuildManager* b : m.All<BuildManager>()) {
        RequireAll(*b, "BuildManager",
                   {{"item_house_outParent", Set(b->item_house_outParent)}, {"item_house_inParent", Set(b->item_house_inParent)},
                    {"camera_main_trans", Set(b->camera_main_trans)}, {"camera_out_trans", Set(b->camera_out_trans)},
                    {"camera_in_trans", Set(b->camera_in_trans)}, {"carTrans", Set(b->carTrans)}},
                   out);
        if (b->unlockConditionList.empty())
            out.Report(PathOf(*b), "BuildManager.unlockConditionList", "empty: no upgrade can be priced");
        // An unset parent is already reported above; the loop condition makes it count as one
        // without children. The part's own flag is tested and not ActiveInFile, so an active part
        // below an inactive parent is still found before that parent brings it into view.
        for (Transform* parent : {b->item_house_outParent.get(), b->item_house_inParent.get()})
            for (int i = 0; parent && i < parent->ChildCount(); ++i)
                if (parent->GetChild(i)->gameObject().ActiveSelf())
                    out.Report(parent->GetChild(i)->gameObject().Path(), "active", "a part is shown when it is built: keep it inactive");
    }
}

// [SECTION] Rule tables

struct MetaRule {
    // The number a finding is reported under. It is distinct across the six tables below, so a new
    // rule needs one that none of them uses.
    int id;
    Severity severity;
    // A plain function without state: what a rule knows comes in through the Meta, and what it
    // finds goes out through the RuleOut.
    void (*check)(const Meta&, RuleOut&);
};

// The first scene of the build list.
const MetaRule kBootRules[] = {
    {4, Severity::Error, RuleSdkEvent},
    {5, Severity::Error, RuleAudioClips},
    {6, Severity::Error, RuleAdFacade},
};
// The kept UI root's template and its panels.
const MetaRule kUiRootRules[] = {
    {7, Severity::Error, RuleUiRoot},
    {8, Severity::Error, RuleSoundToggles},
    {9, Severity::Error, RuleNoticeDots},
    {10, Severity::Error, RuleTextLists},
    {11, Severity::Error, RuleMultiCoin},
    {12, Severity::Error, RuleProgressSlots},
    {13, Severity::Error, RuleProgressSlotLayout},
    {14, Severity::Error, RuleUnlockSkinMain},
    {15, Severity::Error, RuleBuildPanel},
};
// "Game_1", or a scene with a HomeManager.
const MetaRule kHomeRules[] = {
    {60, Severity::Error, RuleHomeManager},
    {61, Severity::Warning, RuleHomeYaw},
    {62, Severity::Error, RuleHouseObjects},
    {63, Severity::Error, RuleHomePresses},
    {64, Severity::Warning, RuleRoleWatch},
    {65, Severity::Error, RuleHomePanel},
};
// "Game_2", or a scene with a SkinPanel or SkinChangeManager.
const MetaRule kSkinRules[] = {
    {66, Severity::Error, RuleSkinPanel},
    {67, Severity::Error, RuleSkinConsole},
};
// "Game_wwj", or a scene with a WWJManager.
const MetaRule kClawRules[] = {
    {70, Severity::Error, RuleClawManager},
    {71, Severity::Error, RuleClawCorners},
    {72, Severity::Error, RuleClawHead},
    {73, Severity::Error, RuleClawBalls},
    {74, Severity::Error, RuleClawFloor},
    {75, Severity::Error, RuleClawBallBodies},
    {76, Severity::Error, RuleGiftBoxTip},
    {77, Severity::Error, RuleClawPanel},
};
// Any scene with a BuildManager.
const MetaRule kBuildRules[] = {
    {80, Severity::Error, RuleBuilding},
};

// The table's length is deduced from the array, so adding a row needs no change here. A new
// RuleOut for each rule ties the number, severity and file to its findings, and the rule functions
// need not know their own number.
template <std::size_t N>
void Run(const MetaRule (&rules)[N], const Meta& m, const std::string& file, std::vector<Finding>& out) {
    for (const MetaRule& rule : rules) {
        RuleOut sink(out, rule.id, rule.severity, file);
        rule.check(m, sink);
    }
}

}  // namespace

// Lists the rules of all six tables, whether or not a given scene would run them. A new table has
// to be added here as well as to one of the two entry points below.
std::vector<std::pair<int, Severity>> MetaRuleIds() {
    std::vector<std::pair<int, Severity>> ids;
    // Generic because tables of different lengths are arrays of different types.
    auto add = [&](const auto& rules) {
        for (const MetaRule& rule : rules) ids.emplace_back(rule.id, rule.severity);
    };
    add(kBootRules);
    add(kUiRootRules);
    add(kHomeRules);
    add(kSkinRules);
    add(kClawRules);
    add(kBuildRules);
    return ids;
}

// The groups are chosen independently, so one scene can run several: a boot scene that holds a
// BuildManager gets the boot and the building rules. Home, skin and claw scenes are matched by
// name or by component. The name catches a home scene whose HomeManager is missing, and the
// component catches a home under another name. New findings join those already in out.
void CheckMetaScene(const BuiltScene& scene, bool bootScene, const std::filesystem::path& assetsDir,
                    std::vector<Finding>& out) {
    Meta m;
    m.sceneName = scene.sceneName;
    m.engine = scene.engine;
    // The objects of all roots go into one list, so a demand such as exactly one HomeManager holds
    // for the whole scene and not for each root.
    for (GameObject* root : scene.roots) Collect(*root, m.objects);
    if (bootScene) Run(kBootRules, m, scene.file, out);
    if (scene.sceneName == SceneName::Home || !m.All<HomeManager>().empty()) {
        // Must come before Run, because RuleHouseObjects reads both the style counts and the flag
        // set by this call. Scenes without a home do not touch the file.
        m.houseStyles = ReadHouseStyles(assetsDir, m.houseTable);
        Run(kHomeRules, m, scene.file, out);
    }
    if (scene.sceneName == SceneName::SkinShop || !m.All<SkinPanel>().empty() || !m.All<SkinChangeManager>().empty())
        Run(kSkinRules, m, scene.file, out);
    if (scene.sceneName == SceneName::ClawMachine || !m.All<WWJManager>().empty()) Run(kClawRules, m, scene.file, out);
    if (!m.All<BuildManager>().empty()) Run(kBuildRules, m, scene.file, out);
}

// The UIManager has to be on the root object itself; a template without one is passed over with no
// finding. The engine and the house table keep their defaults here, which the UI root rules do not
// read.
void CheckUiRootTemplate(const std::string& file, GameObject& root, std::vector<Finding>& out) {
    if (!root.GetComponent<UIManager>()) return;
    Meta m;
    Collect(root, m.objects);
    Run(kUiRootRules, m, file, out);
}

}  // namespace hoist::validate
