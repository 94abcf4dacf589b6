// The state hash in two parts: what moves the play hash, what moves the presentation hash,
// and the tracker that says which field changed.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/physics/physics.h"
#include "platform/physics/rope.h"
#include "platform/engine/state_hash.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_widgets.h"
#include "tests/support/engine_fixture.h"

namespace hoist::test {
namespace {

// A body, a plain object, a rope and a panel with an image and a text.
class StateHashTest : public EngineTest {
protected:
    // The scene is written after the engine starts but before the load that reads it. The objects
    // are then built in code, giving each part of the hash something to change: body and rope for
    // play, sign and panel for presentation.
    void SetUp() override {
        EngineTest::SetUp();
        Start(R"({"scenes": ["Empty"]})");
        Scene("Empty", R"({"objects": []})");
        ASSERT_TRUE(engine->LoadSceneNow(0));
        body = engine->CreateObject("Load")->AddComponent<Rigidbody>();
        body->gameObject().AddComponent<BoxCollider>();
        plain = engine->CreateObject("Sign");
        GameObject* hang = engine->CreateObject("Hang");
        hang->transform().SetPosition({0, 5, 0});
        rope = engine->CreateObject("Rope")->AddComponent<SimRope>();
        rope->hangPoint = Ref<Transform>(&hang->transform());
        GameObject* canvas = CreateUiObject(*engine, "UIRoot");
        canvas->AddComponent<Canvas>();
        image = CreateUiObject(*engine, "Button", &canvas->transform())->AddComponent<Image>();
        text = CreateUiObject(*engine, "Label", &canvas->transform())->AddComponent<Text>();
        // These are the last frames to run. The tests change values and hash without stepping, so
        // a difference between two hashes comes from the change alone.
        Frames(2);
    }

    // The engine owns what these point to; they are set anew for each test and are not cleared
    // when an object is destroyed.
    Rigidbody* body = nullptr;
    GameObject* plain = nullptr;
    SimRope* rope = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
};

TEST_F(StateHashTest, EachChangeMovesTheHashOfItsOwnPartOnly) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool play, presentation;  // which hashes it moves
    };
    // Changes pile up, as no row undoes its own. The button is already scaled to nothing when it
    // is coloured and filled, and both must still move the hash. A new row has to set a value that
    // the rows before it have not already set.
    const Case cases[] = {
        {"a body pushed", [&] { body->SetVelocity({1, 0, 0}); }, true, false},
        {"a body made kinematic", [&] { body->isKinematic = true; }, true, false},
        {"a rope lengthened", [&] { rope->SetRestLength(3); }, true, false},
        {"a collider switched off", [&] { body->gameObject().GetComponent<BoxCollider>()->SetEnabled(false); }, true,
         false},
        {"a stored record", [&] { engine->prefs().SetInt("LevelId", 7); }, true, false},
        {"an object without a body moved", [&] { plain->transform().SetLocalPosition({0, 1, 0}); }, false, true},
        {"a button scaled to nothing", [&] { image->transform().SetLocalScale(0); }, false, true},
        {"a button coloured", [&] { image->SetColor(Color::Red()); }, false, true},
        {"a button's fill", [&] { image->SetFillAmount(0.5f); }, false, true},
        {"a text", [&] { text->SetText("关卡 2"); }, false, true},
        {"a label hidden", [&] { text->gameObject().SetActive(false); }, false, true},
    };
    for (const Case& c : cases) {
        // Taken afresh for each row, so the earlier changes are in both hashes and cancel out.
        const StateHashes before = HashState(*engine);
        c.change();
        const StateHashes after = HashState(*engine);
        // Comparing the two truth values checks both directions: a change that should move this
        // part must, and one that should not must leave it alone.
        EXPECT_EQ(before.play != after.play, c.play) << c.what;
        EXPECT_EQ(before.presentation != after.presentation, c.presentation) << c.what;
        EXPECT_NE(before.Combined(), after.Combined()) << c.what;
    }
}

TEST_F(StateHashTest, TheSameStateHashesTheSame) {
    const StateHashes a = HashState(*engine), b = HashState(*engine);
    EXPECT_EQ(a.play, b.play);
    EXPECT_EQ(a.presentation, b.presentation);
    EXPECT_EQ(a.play.size(), 16u);
}

TEST_F(StateHashTest, TheTrackerNamesWhatChangedAndWhatIsGone) {
    // Remembers the fields from one look to the next. With nothing remembered, the first look has
    // to report them all.
    StateTracker tracker;
    std::vector<StateChange> changes;
    tracker.Look(*engine, changes);
    EXPECT_GT(changes.size(), 20u) << "the first look reports every field";

    text->SetText("Start");
    const StateHashes hashes = tracker.Look(*engine, changes);
    // The same vector held over 20 entries before, so a look replaces its contents instead of
    // adding to them.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].part, StatePart::Presentation);
    EXPECT_EQ(changes[0].object, "/UIRoot/Label");
    EXPECT_EQ(changes[0].field, "Text.text");
    EXPECT_EQ(changes[0].value, "Start");
    EXPECT_EQ(hashes.presentation, HashState(*engine).presentation) << "a look hashes as HashState does";

    tracker.Look(*engine, changes);
    EXPECT_TRUE(changes.empty());

    // The object goes at once, without a frame, and text must not be used after this.
    engine->DestroyImmediate(&text->gameObject());
    tracker.Look(*engine, changes);
    ASSERT_FALSE(changes.empty());
    for (const StateChange& c : changes) {
        EXPECT_EQ(c.object, "/UIRoot/Label");
        // A field that is gone has no value at all, which keeps it apart from a field whose text
        // is empty.
        EXPECT_FALSE(c.value.has_value()) << c.field << " is gone with its object";
    }
}

TEST_F(StateHashTest, SiblingsOfOneNameHaveAPathEach) {
    GameObject* row = engine->CreateObject("Row");
    engine->CreateObject("Coin", &row->transform());
    // Moved by 2 so that the two coins can be told apart by value: the first must keep the plain
    // path and the second get the #2.
    engine->CreateObject("Coin", &row->transform())->transform().SetLocalPosition({2, 0, 0});
    int first = 0, second = 0;
    for (const StateField& f : DumpState(*engine)) {
        if (f.field != "position") continue;
        if (f.object == "/Row/Coin") {
            ++first;
            EXPECT_EQ(f.value, "0 0 0");
        }
        if (f.object == "/Row/Coin#2") {
            ++second;
            EXPECT_EQ(f.value, "2 0 0");
        }
    }
    // Without the counts the loop would also pass if neither path appeared; exactly 1 also rules
    // out two coins sharing one path.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(StateFieldLine, IsOneJsonLineEvenForBytesThatAreNotText) {
    // A quote, a backslash and a line break need escaping in JSON, and the byte FF is not valid
    // UTF-8.
    const std::string value = "a\"b\\\n\xff";
    const std::string line = StateFieldLine(3, StatePart::Play, "profile", "Name", &value);
    // The last argument turns exceptions off, so bad text gives a discarded value that the next
    // check can report together with the line.
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    EXPECT_EQ(json["frame"], 3);
    EXPECT_EQ(json["part"], "play");
    // The stray byte comes back as the character with its number, U+00FF, so it is neither dropped
    // nor able to spoil the line.
    EXPECT_EQ(json["value"], "a\"b\\\n\u00ff");
    // A null pointer is written as JSON null, the form for a field that no longer exists.
    EXPECT_TRUE(nlohmann::json::parse(StateFieldLine(3, StatePart::Play, "/A", "B.c", nullptr))["value"].is_null());
}

}  // namespace
}  // namespace hoist::test
