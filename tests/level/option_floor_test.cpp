// The option floor: the game's own template (layout and skins), the desk and button moves,
// the right/wrong mark and the skin dressing.
//
// Sections: [SECTION] The desk, its moves and its marks, [SECTION] Skins.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "props/level_effects.h"
#include "tests/level/rope_level_fixture.h"

namespace hoist::test {
namespace {

// [SECTION] The desk, its moves and its marks

using OptionFloorTest = RopeLevelTest;

// False when there is no renderer at all. It looks only at the renderer's own switch, so a part in
// an inactive layout still counts as shown.
bool RendererShown(Transform& t) {
    auto* r = t.gameObject().GetComponent<MeshRenderer>();
    return r && r->Enabled();
}

// Other code reaches these parts by child index and by layer, so a change in the template's order
// or depth breaks it without any compile error. This test pins those assumptions.
TEST_F(OptionFloorTest, TheRopeTemplateHasTheLayoutTheLevelsRelyOn) {
    StartLevel({}, Json::array(), false);
    Transform& root = floor->transform();
    ASSERT_GE(root.ChildCount(), 2);
    EXPECT_EQ(floor->Desk(), &T("/OptionFloor/Desk"));
    ASSERT_NE(floor->OptionCamera(), nullptr);
    EXPECT_NE(floor->OptionCamera(), Camera::Main());
    // The desk has a camera of its own, and that camera must include the floor's layer or the desk
    // would not be drawn.
    EXPECT_TRUE(floor->OptionCamera()->cullingMask.Contains(*engine->LayerIndex("OptionFloor")));
    ASSERT_NE(floor->SuccessEffect(), nullptr);
    EXPECT_FALSE(floor->SuccessEffect()->gameObject().ActiveSelf()) << "inactive until played";
    ASSERT_TRUE(floor->trans_wrong_right);
    // Child 0 is the wrong mark and child 1 the right one, which is how PlayRightWrongAni picks
    // between them.
    EXPECT_EQ(floor->trans_wrong_right->ChildCount(), 2);

    const int optionLayer = *engine->LayerIndex("OptionFloor");
    ASSERT_TRUE(floor->transParent_180 && floor->transParent_360);
    EXPECT_TRUE(floor->transParent_180->gameObject().ActiveInHierarchy());
    EXPECT_FALSE(floor->transParent_360->gameObject().ActiveInHierarchy()) << "crane layout off in rope levels";
    // Child 0 is the stand and children 1 to 3 are the levers, hence the loop below starting at 1.
    ASSERT_EQ(floor->transParent_180->ChildCount(), 4);
    for (int i = 1; i <= 3; ++i) {
        Transform& lever = *floor->transParent_180->GetChild(i);
        SCOPED_TRACE(lever.gameObject().Name());
        EXPECT_EQ(lever.gameObject().Layer(), optionLayer);
        // Picking a lever needs its collider as well as the layer checked above.
        EXPECT_NE(lever.gameObject().GetComponent<Collider>(), nullptr);
        // Child 1 is the knob. Skins dress these two parts by index, so both the count and the
        // order matter.
        ASSERT_EQ(lever.ChildCount(), 2);
        EXPECT_TRUE(RendererShown(*lever.GetChild(0)) && RendererShown(*lever.GetChild(1)));
    }
    // The put-down button: tagged, pickable on the floor's layer, but hidden in rope levels.
    ASSERT_TRUE(floor->buttonTrans);
    GameObject& button = floor->buttonTrans->gameObject();
    EXPECT_TRUE(button.CompareTag("Btn"));
    EXPECT_EQ(button.Layer(), optionLayer);
    EXPECT_NE(button.GetComponent<Collider>(), nullptr);
    EXPECT_FALSE(button.ActiveInHierarchy());
    // The button's two parts hang under its parent and are dressed by index like those of a lever,
    // so each needs a renderer that can be replaced.
    Transform* parts = floor->buttonTrans->Parent();
    ASSERT_GE(parts->ChildCount(), 2);
    EXPECT_NE(parts->GetChild(0)->gameObject().GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(parts->GetChild(1)->gameObject().GetComponent<MeshRenderer>(), nullptr);
}

// Takes the skin numbers from the shipped table, so a skin added there without its templates fails
// here.
TEST_F(OptionFloorTest, EverySkinOfTheSkinTableHasItsSixTemplatesWithTwoPartsEach) {
    std::ifstream file(std::string(HOIST_SOURCE_DIR) + "/assets/Resources/Config/SkinData.xml");
    std::stringstream text;
    // If the file can't be opened the text stays empty, no number is found, and the assert below
    // fails instead of the loop passing with nothing to check.
    text << file.rdbuf();
    std::set<int> numbers;
    // The raw string needs the re delimiter because the pattern itself contains a bracket followed
    // by a quote, which would end a plain raw string early.
    std::regex prefab(R"re(PrefabName="(\d+)")re");
    std::string xml = text.str();
    // Repeated numbers collapse in the set. Zero is skipped, because skin zero means the look of
    // the template itself and loads nothing.
    for (std::sregex_iterator it(xml.begin(), xml.end(), prefab), end; it != end; ++it)
        if (int n = std::stoi((*it)[1]); n > 0) numbers.insert(n);
    ASSERT_FALSE(numbers.empty());

    StartLevel({}, Json::array(), false);
    for (int n : numbers) {
        // For skin 2 the names are GZT_2, CZG_2_R, CZG_2_Y, CZG_2_B, CZG_360_2 and Button_2.
        std::string s = std::to_string(n);
        SCOPED_TRACE("skin " + s);
        GameObject* stand = engine->LoadTemplate("Prefab/GZT_" + s);
        ASSERT_NE(stand, nullptr);
        // The stand is placed as a whole, so a renderer anywhere below it will do, inactive ones
        // included. The five templates that follow are matched part by part and need exactly two
        // children.
        EXPECT_FALSE(stand->GetComponentsInChildren<MeshRenderer>(true).empty());
        for (std::string name : {"CZG_" + s + "_R", "CZG_" + s + "_Y", "CZG_" + s + "_B", "CZG_360_" + s, "Button_" + s}) {
            GameObject* t = engine->LoadTemplate("Prefab/" + name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(t->transform().ChildCount(), 2) << name;
        }
    }
}

// The index is the place in the level's own list of levers. The blue lever exists in the scene but
// isn't in this level's list, so it gets -1 like any foreign object, and so does null.
TEST_F(OptionFloorTest, GetOptionIndexKnowsOnlyTheListedLevers) {
    StartLevel({}, Json::array(), false);
    EXPECT_EQ(floor->GetOptionIndex(&T("/OptionFloor/Desk/Layout_180/Lever_R")), 0);
    EXPECT_EQ(floor->GetOptionIndex(&T("/OptionFloor/Desk/Layout_180/Lever_Y")), 1);
    EXPECT_EQ(floor->GetOptionIndex(&T("/OptionFloor/Desk/Layout_180/Lever_B")), -1) << "not listed here";
    EXPECT_EQ(floor->GetOptionIndex(floor->buttonTrans.get()), -1);
    EXPECT_EQ(floor->GetOptionIndex(&T("/Rig/Cup_0")), -1);
    EXPECT_EQ(floor->GetOptionIndex(nullptr), -1);
}

TEST_F(OptionFloorTest, DeskAndButtonMoves) {
    StartLevel({}, Json::array(), false);
    Transform& desk = *floor->Desk();
    EXPECT_NEAR(desk.LocalPosition().y, -5, 1e-5f) << "dropped out of sight at scene start";
    // The first argument chooses the direction, up for true.
    floor->UpDownOptionFloor(true, true);
    // One frame more than a second, so a move of one second has reached its end.
    Frames(61);
    EXPECT_NEAR(desk.LocalPosition().y, 0, 1e-5f);
    // The lowering is measured from this world height, while the drop at scene start was read as a
    // local position, so the 5 and the 3 are not the same measure.
    float top = desk.Position().y;
    floor->UpDownOptionFloor(false, true);
    Frames(30);
    // Half way through, the desk must have left the top without having arrived, which shows a
    // gradual move instead of a jump.
    EXPECT_LT(desk.Position().y, top - 0.5f);
    EXPECT_GT(desk.Position().y, top - 3);
    Frames(31);
    EXPECT_NEAR(desk.Position().y, top - 3, 1e-4f) << "a tweened lowering goes 3 units down";

    Transform& button = *floor->buttonTrans;
    // Taken before the press, so both button checks are relative to where the template puts it.
    Vec3 rest = button.LocalPosition();
    // False presses the button down by 0.06 and true lets it up again. Seven frames, about 0.12 s,
    // cover each move.
    floor->PlayBtnUpDown(false);
    Frames(7);
    EXPECT_NEAR(button.LocalPosition().y, rest.y - 0.06f, 1e-5f);
    floor->PlayBtnUpDown(true);
    Frames(7);
    EXPECT_NEAR(button.LocalPosition().y, rest.y, 1e-5f);
}

// Follows the scale through a whole showing: from nothing to above full size, back to full size,
// then to nothing again.
TEST_F(OptionFloorTest, RightAndWrongMarksPopUpAndAway) {
    StartLevel({}, Json::array(), false);
    Transform& mark = *floor->trans_wrong_right;
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right" : "wrong");
        floor->PlayRightWrongAni(right);
        EXPECT_EQ(mark.GetChild(0)->gameObject().ActiveSelf(), !right);
        EXPECT_EQ(mark.GetChild(1)->gameObject().ActiveSelf(), right);
        // Read before any frame has run, so the call itself must bring the scale to zero;
        // otherwise the mark would flash up at its old size.
        EXPECT_NEAR(mark.LocalScale().x, 0, 1e-6f);
        std::vector<float> scale;  // per frame, 1/60 s apart
        for (int f = 0; f < 60; ++f) {
            Frames(1);
            scale.push_back(mark.LocalScale().x);
        }
        // The first 24 samples cover 0.4 s. The peak of 1.2 is an overshoot, which is why the
        // settled size is checked on its own.
        float peak = *std::max_element(scale.begin(), scale.begin() + 24);
        EXPECT_NEAR(peak, 1.2f, 0.02f) << "grows past its size within 0.4 s";
        // Index 32 is the sample after 33 frames, which is 0.55 s.
        EXPECT_NEAR(scale[32], 1.0f, 1e-3f) << "settled at 0.55 s";
        EXPECT_NEAR(mark.LocalScale().x, 0, 1e-5f);
    }
}

TEST_F(OptionFloorTest, SuccessEffectAndCameraHandOver) {
    StartLevel({}, Json::array(), false);
    // Set by hand so that the clearing below can be seen. A press begun under one camera must not
    // go on under another.
    input->isMouseDown = true;
    floor->SetCamera();
    EXPECT_EQ(input->camera_option.get(), floor->OptionCamera());
    EXPECT_FALSE(input->isMouseDown) << "a handed-over camera ends any press";
    floor->PlaySucceddEffect();
    EXPECT_TRUE(floor->SuccessEffect()->gameObject().ActiveInHierarchy());
}

// The look of the outcome: a burst of confetti and stars with a short flash at a success, a
// shake at a wrong result, and both marks drawn over the desk, never over the scene.
TEST_F(OptionFloorTest, SuccessBurstIsConfettiStarsAndAShortFlash) {
    StartLevel({}, Json::array(), false);
    GameObject& effect = floor->SuccessEffect()->gameObject();
    // Sets, because only the different kinds and colours count, not how many systems share them.
    std::set<ParticleLook> looks;
    std::set<std::string> colours;
    // The effect is still inactive at this point, so inactive children are asked for explicitly.
    for (ParticleSystem* ps : effect.GetComponentsInChildren<ParticleSystem>(true)) {
        looks.insert(ps->look);
        // The colour is turned into text to serve as a key in the set. Alpha is left out, so two
        // systems that differ only in transparency count as one colour.
        std::ostringstream c;
        c << ps->startColor.r << "/" << ps->startColor.g << "/" << ps->startColor.b;
        colours.insert(c.str());
    }
    EXPECT_TRUE(looks.count(ParticleLook::Square) && looks.count(ParticleLook::Star)) << "confetti and stars";
    EXPECT_GE(colours.size(), 4u) << "confetti of several colours";
    EXPECT_FALSE(looks.count(ParticleLook::Soft)) << "no soft blobs";

    auto flashes = effect.GetComponentsInChildren<FlashFade>(true);
    ASSERT_EQ(flashes.size(), 1u);
    // Fetched before the effect plays and held by reference, so the checks below follow the fade
    // as it runs.
    Material& sheet = flashes[0]->gameObject().GetComponent<MeshRenderer>()->material();
    floor->PlaySucceddEffect();
    Frames(1);
    EXPECT_TRUE(sheet.transparent);
    EXPECT_GT(sheet.color.a, 0.2f) << "the flash shows at once";
    EXPECT_LT(sheet.color.a, 0.6f) << "and never hides the scene";
    // The wait comes from the component's own fade time plus 0.05 s of slack, rounded up to whole
    // frames. A fade of 0.33 s would give 22.8, so 23 frames.
    Frames(static_cast<int>(std::ceil((flashes[0]->time_fade + 0.05f) * 60)));
    EXPECT_NEAR(sheet.color.a, 0, 1e-4f) << "gone after its fade";
    Frames(10);
    int alive = 0;
    for (ParticleSystem* ps : effect.GetComponentsInChildren<ParticleSystem>()) alive += ps->ParticleCount();
    EXPECT_GT(alive, 100) << "the burst is flying";
}

// The shake moves the desk's camera and not the desk itself, so this test watches the camera's
// local position.
TEST_F(OptionFloorTest, WrongResultShakesTheDeskAndComesToRest) {
    StartLevel({}, Json::array(), false);
    Transform& cam = floor->OptionCamera()->transform();
    const Vec3 rest = cam.LocalPosition();
    // The right result goes first, while the camera is known to be at rest. Any movement in these
    // frames could only come from it.
    floor->PlayRightWrongAni(true);
    Frames(5);
    EXPECT_EQ(cam.LocalPosition(), rest) << "a right result does not shake";
    floor->PlayRightWrongAni(false);
    // The largest distance over 40 frames is kept, since a shake passes through its rest position
    // and a single sample could miss it.
    float largest = 0;
    for (int f = 0; f < 40; ++f) {
        Frames(1);
        largest = std::max(largest, (cam.LocalPosition() - rest).Length());
    }
    EXPECT_GT(largest, 0.03f) << "the desk visibly shakes";
    // The shake may go beyond its nominal travel by a fifth at most.
    EXPECT_LE(largest, OptionFloor::kShakeTravel * 1.2f);
    EXPECT_NEAR((cam.LocalPosition() - rest).Length(), 0, 1e-5f) << "back where it was";
}

TEST_F(OptionFloorTest, ALoweredDeskShowsNothingAtTheFootOfTheScreen) {
    StartLevel({}, Json::array(), false);
    const Camera& cam = *floor->OptionCamera();
    // Projects the eight corners of each mesh's bounding box and keeps the highest. The bits of i
    // choose the corner: 5 is binary 101, so it takes the high x, the low y and the high z.
    auto highest = [&] {  // top screen row of any part of the desk (pixels, y up)
        float top = -1e9f;
        for (MeshRenderer* r : floor->Desk()->gameObject().GetComponentsInChildren<MeshRenderer>()) {
            // A renderer without a mesh has no bounds to project.
            if (!r->mesh) continue;
            for (int i = 0; i < 8; ++i) {
                Vec3 lo = r->mesh->boundsMin, hi = r->mesh->boundsMax;
                top = std::max(top, cam.WorldToScreenPoint(r->transform().TransformPoint(
                                                                {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}))
                                        .y);
            }
        }
        return top;
    };
    // The scene starts with the desk dropped out of sight; a put-down's end lowers it by a tween.
    EXPECT_LT(highest(), 0) << "no knob peeks in at the bottom edge at the start";
    floor->UpDownOptionFloor(true, false);
    Frames(66);
    // This also guards the two checks for below zero: with no mesh found, the function would
    // return its huge negative start value and they would pass for nothing.
    EXPECT_GT(highest(), 0);
    floor->UpDownOptionFloor(false, true);
    Frames(66);
    EXPECT_LT(highest(), 0) << "nor after a tweened lowering";
}

// A crane load put down into the sea fails after the desk went down: the cross still shows
// where the raised desk would hold it, also while the desk is on its way down, and a later
// result with the desk up shows it on the desk.
TEST_F(OptionFloorTest, AResultWhileTheDeskIsLoweredStillShowsItsMark) {
    StartLevel({}, Json::array(), false);
    const Camera& cam = *floor->OptionCamera();
    Transform& mark = *floor->trans_wrong_right;
    // Moves the desk, waits `settle` frames, shows the mark and returns where it stands on screen
    // 20 frames later (popped up), then lets it go away.
    auto markAfter = [&](bool deskUp, int settle, bool right) {
        // The second argument is the opposite of the first, so raising uses the same call as the
        // test above and lowering is the tweened one.
        floor->UpDownOptionFloor(deskUp, !deskUp);
        Frames(settle);
        floor->PlayRightWrongAni(right);
        Frames(20);
        // Confirms that the mark is really up at this moment; a position alone would also be
        // returned for a mark scaled to nothing.
        EXPECT_GT(mark.LocalScale().x, 0.5f);
        const Vec3 at = cam.WorldToScreenPoint(mark.Position());
        // Together with the 20 frames before, this outlasts the whole showing, and it also lets a
        // desk that was still moving arrive before the next case.
        Frames(60);
        return at;
    };
    // The position on the raised desk is the yardstick for every case below.
    const Vec3 shown = markAfter(true, 66, true);
    struct Case {
        bool deskUp;
        int settle;
        const char* what;
    };
    // The order matters, because each case starts from where the last one left the desk. The third
    // needs a raised desk to catch it on its way down, and the second provides that. Its 5 frames
    // are only about 0.08 s into the move.
    static const Case kCases[] = {{false, 66, "the desk lowered"}, {true, 66, "back on the raised desk"},
                                  {false, 5, "the desk still going down"}};
    for (const Case& c : kCases) {
        // The right mark is shown with the desk up and the cross with it down, so both are
        // compared against the same spot.
        const Vec3 at = markAfter(c.deskUp, c.settle, c.deskUp);
        // The tolerance is one screen pixel in each direction.
        EXPECT_NEAR(at.x, shown.x, 1) << c.what;
        EXPECT_NEAR(at.y, shown.y, 1) << c.what << ": the cross stands where the desk shows its marks";
        EXPECT_GT(at.y, 0) << c.what << ": on screen";
    }
}

// A lever's knob goes where the finger goes, as the desk's camera shows it: up for a drag up,
// and on the crane lever also sideways with the finger.
TEST_F(OptionFloorTest, EveryLeverTiltsTheWayTheFingerMoves) {
    StartLevel({}, Json::array(), false);
    floor->UpDownOptionFloor(true, false);
    Frames(66);
    floor->transParent_360->gameObject().SetActive(true);  // the crane layout, to check its lever too
    const Camera& cam = *floor->OptionCamera();
    // The drag scale and the angle limit come from the input component, so the levers are tilted
    // as far as they would be in play.
    const float para = input->screenOffsetToAnglePara, most = input->maxRotateAngle;
    // A finger movement on screen, and whether it is meant for the lever that tilts on two axes.
    struct Drag {
        Vec2 finger;
        bool twoAxis;
    };
    // Rope levers get the two vertical drags. The crane lever gets four, with the sideways ones
    // added.
    const Drag kDrags[] = {{{0, 60}, false}, {{0, -60}, false}, {{0, 60}, true}, {{0, -60}, true},
                           {{60, 0}, true},  {{-60, 0}, true}};
    std::vector<Transform*> levers;  // every lever of both layouts (the stands are not levers)
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // test for the prefix, and the stand fails it.
    for (Transform* layout : {floor->transParent_180.get(), floor->transParent_360.get()})
        for (int i = 0; i < layout->ChildCount(); ++i)
            if (layout->GetChild(i)->gameObject().Name().rfind("Lever", 0) == 0) levers.push_back(layout->GetChild(i));
    ASSERT_EQ(levers.size(), 4u) << "three rope levers and the crane lever";
    for (Transform* lever : levers) {
        const bool crane = lever->Parent() == floor->transParent_360.get();
        Transform& knob = *lever->GetChild(1);
        for (const Drag& d : kDrags) {
            if (d.twoAxis != crane) continue;
            SCOPED_TRACE(lever->gameObject().Name() + " drag " + std::to_string(d.finger.x) + "," +
                         std::to_string(d.finger.y));
            // Every drag starts from an upright lever; without this the tilts would build on each
            // other and the comparison would start from the wrong place.
            lever->SetLocalRotation(Quat::Identity());
            Vec3 before = cam.WorldToScreenPoint(knob.Position());
            lever->SetLocalEulerAngles(TiltLeverEuler(Vec3::Zero(), d.finger, para, most, d.twoAxis));
            Vec3 after = cam.WorldToScreenPoint(knob.Position());
            const Vec2 moved{after.x - before.x, after.y - before.y};
            // A positive product means the knob and the finger went the same way: a finger at -60
            // and a knob that moved -8 give 480. A knob that stays put gives zero and fails too.
            if (d.finger.y != 0) { EXPECT_GT(moved.y * d.finger.y, 0) << "vertical: moved " << moved.y; }
            if (d.finger.x != 0) { EXPECT_GT(moved.x * d.finger.x, 0) << "sideways: moved " << moved.x; }
        }
        lever->SetLocalRotation(Quat::Identity());
    }
}

TEST_F(OptionFloorTest, MarksAreDrawnOnTheDesk) {
    StartLevel({}, Json::array(), false);
    ASSERT_EQ(floor->trans_wrong_right->Parent(), floor->Desk()) << "the mark sits on the desk";
    const Camera& cam = *floor->OptionCamera();
    // Returns the screen rectangle around all meshes below root as left, bottom, right, top. It is
    // widened on each side by grow times its own size, so 100 to 300 with 0.1 becomes 80 to 320.
    auto bounds = [&](Transform& root, float grow) {
        // The rectangle starts inside out, so the first corner sets all four edges.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (MeshRenderer* r : root.gameObject().GetComponentsInChildren<MeshRenderer>()) {
            if (!r->mesh) continue;
            for (int i = 0; i < 8; ++i) {
                Vec3 lo = r->mesh->boundsMin, hi = r->mesh->boundsMax;
                Vec3 s = cam.WorldToScreenPoint(
                    r->transform().TransformPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
                x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
            }
        }
        float gx = (x1 - x0) * grow, gy = (y1 - y0) * grow;
        return std::array<float, 4>{x0 - gx, y0 - gy, x1 + gx, y1 + gy};
    };
    floor->UpDownOptionFloor(true, false);
    Frames(66);
    // This is the peak of the pop-up. A mark that fits at this size fits at every moment of its
    // showing.
    floor->trans_wrong_right->SetLocalScale(1.2f);  // the mark at its largest
    for (int child = 0; child < 2; ++child) {
        // One mark at a time, as in play, so that each is measured alone.
        floor->trans_wrong_right->GetChild(0)->gameObject().SetActive(child == 0);
        floor->trans_wrong_right->GetChild(1)->gameObject().SetActive(child == 1);
        auto mark = bounds(*floor->trans_wrong_right, 0);
        // The stand serves as the desk's width, with a tenth of slack on either side.
        auto stand = bounds(*floor->transParent_180->GetChild(0), 0.1f);
        SCOPED_TRACE(child == 0 ? "wrong" : "right");
        EXPECT_GE(mark[0], stand[0]);
        EXPECT_LE(mark[2], stand[2]);
        // Index 3 is the top edge. Rows count upwards from the bottom, so this keeps the mark
        // within the lowest 30 percent of the screen.
        EXPECT_LE(mark[3], engine->device().screenHeight * 0.3f) << "in the lower part of the screen, with the desk";
    }
}

// [SECTION] Skins

class SkinDressingTest : public RopeLevelTest {
protected:
    // The name is a path below the desk, including the layout, such as Layout_180/Lever_R.
    Transform& Lever(const char* name) { return T((std::string("/OptionFloor/Desk/") + name).c_str()); }
    /// The look placed into a part: its only child, with a renderer of the template's colour.
    static Color LookColor(Transform& part) {
        EXPECT_EQ(part.ChildCount(), 1) << part.gameObject().Path();
        // Leaves early so that a missing child isn't read. An ASSERT can't be used here, because
        // it returns without a value and this function returns a colour.
        if (part.ChildCount() != 1) return {};
        auto* r = part.GetChild(0)->gameObject().GetComponent<MeshRenderer>();
        return r ? r->SharedMaterials().at(0)->color : Color{};
    }
    // Reads the colour from the template itself, not from a placed copy. There are no checks on
    // the way, so the template must have that child with a renderer and a material.
    static Color TemplateColor(GameObject& proto, int child) {
        return proto.transform().GetChild(child)->gameObject().GetComponent<MeshRenderer>()->SharedMaterials().at(0)->color;
    }
};

TEST_F(SkinDressingTest, SkinZeroChangesNothing) {
    StartLevel({}, Json::array(), false);
    int objectsBefore = 0;
    // Every transform in the scene is counted, inactive ones included, so a look placed into a
    // hidden layout would be noticed as well.
    for (const auto& r : engine->ActiveScene().Roots()) objectsBefore += static_cast<int>(r->GetComponentsInChildren<Transform>(true).size());
    floor->ChangeSkin(0);
    int objectsAfter = 0;
    for (const auto& r : engine->ActiveScene().Roots()) objectsAfter += static_cast<int>(r->GetComponentsInChildren<Transform>(true).size());
    EXPECT_EQ(objectsAfter, objectsBefore);
    EXPECT_TRUE(RendererShown(T("/OptionFloor/Desk/Layout_180/Stand")));
}

TEST_F(SkinDressingTest, RopeLayoutGetsTheStandAndThreeLeversOfTheSkin) {
    StartLevel({}, Json::array(), false);
    floor->ChangeSkin(2);
    Transform& stand = T("/OptionFloor/Desk/Layout_180/Stand");
    // Dressing switches off the part's own renderer and hangs the new look below it, so the
    // original object stays in place for everything that refers to it.
    EXPECT_FALSE(RendererShown(stand));
    ASSERT_EQ(stand.ChildCount(), 1);
    // The look must sit exactly on the part it replaces, with no offset or scale carried over from
    // its template.
    EXPECT_EQ(stand.GetChild(0)->LocalPosition(), Vec3::Zero());
    EXPECT_EQ(stand.GetChild(0)->LocalScale(), Vec3::One());
    for (const char* suffix : {"R", "Y", "B"}) {
        SCOPED_TRACE(suffix);
        Transform& lever = Lever((std::string("Layout_180/Lever_") + suffix).c_str());
        GameObject& proto = *engine->LoadTemplate(std::string("Prefab/CZG_2_") + suffix);
        for (int part = 0; part < 2; ++part) {
            Transform& p = *lever.GetChild(part);
            EXPECT_FALSE(RendererShown(p));
            // Parts are paired by index: part 0 of the template goes into child 0 of the lever,
            // part 1 into child 1.
            EXPECT_EQ(LookColor(p), TemplateColor(proto, part));
        }
        EXPECT_NE(lever.gameObject().GetComponent<Collider>(), nullptr) << "the lever keeps its collider";
    }
    EXPECT_TRUE(RendererShown(T("/OptionFloor/Desk/Layout_360/Stand"))) << "the crane layout is left alone";
    EXPECT_TRUE(RendererShown(*floor->buttonTrans));
}

TEST_F(SkinDressingTest, CraneLayoutGetsTheTwoAxisLeverAndTheButton) {
    StartLevel({}, Json::array(), false);
    // Turns the rope level's desk into the crane arrangement by hand. This has to come before
    // ChangeSkin, which dresses the layout that is active at the time of the call.
    floor->transParent_180->gameObject().SetActive(false);
    floor->transParent_360->gameObject().SetActive(true);
    floor->buttonTrans->Parent()->gameObject().SetActive(true);
    floor->ChangeSkin(1);
    EXPECT_FALSE(RendererShown(T("/OptionFloor/Desk/Layout_360/Stand")));
    // The rope layout is now the inactive one and must keep its own look, the mirror image of the
    // test above.
    EXPECT_TRUE(RendererShown(T("/OptionFloor/Desk/Layout_180/Stand")));
    GameObject& lever = *engine->LoadTemplate("Prefab/CZG_360_1");
    GameObject& button = *engine->LoadTemplate("Prefab/Button_1");
    Transform& twoAxis = T("/OptionFloor/Desk/Layout_360/Lever_360");
    Transform& buttonParts = *floor->buttonTrans->Parent();
    for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(LookColor(*twoAxis.GetChild(part)), TemplateColor(lever, part));
        EXPECT_EQ(LookColor(*buttonParts.GetChild(part)), TemplateColor(button, part));
    }
    // The button is recognised by its tag, so dressing must not replace the tagged object.
    EXPECT_TRUE(floor->buttonTrans->gameObject().CompareTag("Btn"));
}

TEST_F(SkinDressingTest, ATemplateShortOfPartsDressesWhatItCanAndAMissingOneLeavesTheLeverAsItWas) {
    // Registers a made-up skin 9 before the level starts. Here the stand's renderer is on the root
    // itself, with no children at all.
    Template("Prefab/GZT_9", R"({"root": {"name": "GZT_9", "components": [{"type": "MeshRenderer", "mesh": "box"}]}})");
    // Only one part where a lever has two, so the second part of the red lever has nothing to take
    // its look from.
    Template("Prefab/CZG_9_R", R"({"root": {"name": "CZG_9_R", "children": [
        {"name": "Only", "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": [{"color": "#00FF00"}]}]}]}})");
    // No CZG_9_Y, no CZG_9_B.
    StartLevel({}, Json::array(), false);
    // Clears what the start logged, so the messages checked below come from the skin change.
    logs.Clear();
    floor->ChangeSkin(9);
    Transform& red = Lever("Layout_180/Lever_R");
    // The part that does exist is still used, although the template is short.
    EXPECT_EQ(LookColor(*red.GetChild(0)), Color::Green());
    EXPECT_TRUE(RendererShown(*red.GetChild(1))) << "no part for it: it keeps its look";
    EXPECT_EQ(red.GetChild(1)->ChildCount(), 0);
    // The short template is named in the log, so the gap can be traced to its file.
    EXPECT_TRUE(logs.Contains("Prefab/CZG_9_R"));
    Transform& yellow = Lever("Layout_180/Lever_Y");
    // With no template at all, neither part may be switched off, or the lever would vanish from
    // the desk while still being usable.
    EXPECT_TRUE(RendererShown(*yellow.GetChild(0)) && RendererShown(*yellow.GetChild(1)));
    EXPECT_TRUE(logs.Contains("资源加载错误：Prefab/CZG_9_Y"));
}

}  // namespace
}  // namespace hoist::test
