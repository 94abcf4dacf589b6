// Recording input as a script: what the file holds while the run is still going, how moves
// are merged, and how a recording's header is read back (and refused when malformed).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/host/input_record.h"
#include "platform/engine/input_script.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Checks that an input recorder leaves a readable script on disk after each ended frame, and that
// the header of a recording can be read back. The tests feed events with their frame numbers to
// InputRecorder, end the frame and compare the file's exact text while the recorder is still open;
// Contents reads in binary mode, so line ends are compared as written. ReadRecordingHeader takes
// the header and closing line from comment lines, and InputScript parses the same file as an
// ordinary script, so both lines have to stay comments to it.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class InputRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::MakeScratchDir("record");
        // Scene, seed, language and size differ from what the reader fills in by default (seed 1,
        // English, width 1080), so a field that was not read back would show.
        header.scene = "Scene_1";
        header.seed = 7;
        header.language = Language::Chinese;
        header.screenWidth = 270;
        header.screenHeight = 480;
    }
    std::filesystem::path dir;
    RecordingHeader header;
};

TEST_F(InputRecordTest, EveryFrameIsOnDiskBeforeTheNextOneAndTheHeaderReadsBack) {
    auto file = dir / "rec.jsonl";
    std::string error;
    auto recorder = InputRecorder::Open(file, header, error);
    ASSERT_TRUE(recorder) << error;
    recorder->Feed(3, {FedInput::Kind::Down, {10, 20}});
    recorder->Feed(3, {FedInput::Kind::Move, {11, 21}});
    // The recorder stays open, so the text compared next got to the file through EndFrame and not
    // through closing it.
    ASSERT_TRUE(recorder->EndFrame());
    // Still recording: a crash now would leave exactly this.
    EXPECT_EQ(Contents(file),
              "# record: {\"scene\":\"Scene_1\",\"seed\":7,\"lang\":\"zh\",\"screen\":[270,480]}\n"
              "{\"frame\":3,\"down\":[10,20]}\n{\"frame\":3,\"move\":[11,21]}\n");
    auto cut = ReadRecordingHeader(file, error);
    ASSERT_TRUE(cut) << error;
    EXPECT_EQ(cut->scene, "Scene_1");
    EXPECT_EQ(cut->seed, 7u);
    EXPECT_EQ(cut->language, Language::Chinese);
    EXPECT_EQ(cut->screenWidth, 270);
    EXPECT_EQ(cut->screenHeight, 480);
    // The frame count comes from the closing line that Finish writes, so a recording cut short has
    // a good header and no count.
    EXPECT_FALSE(cut->frames) << "no closing line yet";

    // Whole coordinates are written without a decimal part and others keep it: 22 stays 22 while
    // 12.5 stays 12.5.
    recorder->Feed(9, {FedInput::Kind::Up, {12.5f, 22}});
    // The position is left empty because this kind is written as its count alone.
    recorder->Feed(9, {FedInput::Kind::Touches, {}, 2});
    ASSERT_TRUE(recorder->EndFrame());
    EXPECT_NE(Contents(file).find("{\"frame\":9,\"up\":[12.5,22]}\n{\"frame\":9,\"touches\":2}\n"), std::string::npos)
        << "the next frame is on disk too";
    recorder->Feed(10, {FedInput::Kind::Back, {}});
    ASSERT_TRUE(recorder->EndFrame());
    EXPECT_NE(Contents(file).find("{\"frame\":10,\"back\":true}\n"), std::string::npos) << "and the one after";
    // The run's length is separate from its last event: the header reports 12 frames while the
    // script's last event is at frame 10.
    recorder->Finish(12);
    auto whole = ReadRecordingHeader(file, error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(whole->frames, 12);
    // The events are an ordinary script.
    std::vector<std::string> errors;
    auto script = InputScript::Parse(Contents(file), "rec.jsonl", errors);
    ASSERT_TRUE(script) << testing::PrintToString(errors);
    EXPECT_EQ(script->LastFrame(), 10);
    EXPECT_NE(Contents(file).find("{\"frame\":9,\"up\":[12.5,22]}\n{\"frame\":9,\"touches\":2}\n"
                                  "{\"frame\":10,\"back\":true}\n# end: {\"frames\":12}\n"),
              std::string::npos)
        << Contents(file);
}

TEST_F(InputRecordTest, MovesMergeWithinAFrameButKeepTheirPlaceAroundPressesAndReleases) {
    auto file = dir / "moves.jsonl";
    std::string error;
    auto recorder = InputRecorder::Open(file, header, error);
    ASSERT_TRUE(recorder) << error;
    // A move is held back until something other than a move, or a new frame, follows it. So (2,2)
    // replaces (1,1), the press pushes (2,2) out ahead of itself, and (4,4) starts afresh after
    // the press.
    recorder->Feed(5, {FedInput::Kind::Move, {1, 1}});
    recorder->Feed(5, {FedInput::Kind::Move, {2, 2}});  // only where the pointer ends up counts
    recorder->Feed(5, {FedInput::Kind::Down, {3, 3}});
    recorder->Feed(5, {FedInput::Kind::Move, {4, 4}});
    recorder->Feed(5, {FedInput::Kind::Up, {5, 5}});
    recorder->Feed(6, {FedInput::Kind::Move, {6, 6}});
    recorder->Feed(7, {FedInput::Kind::Move, {7, 7}});  // a new frame writes the last one's move
    // No later event pushes out the move to (7,7), so ending the frame has to write it.
    recorder->EndFrame();
    std::string text = Contents(file);
    // Cuts off the header line, which the first test already compares in full.
    text = text.substr(text.find('\n') + 1);
    EXPECT_EQ(text,
              "{\"frame\":5,\"move\":[2,2]}\n{\"frame\":5,\"down\":[3,3]}\n{\"frame\":5,\"move\":[4,4]}\n"
              "{\"frame\":5,\"up\":[5,5]}\n{\"frame\":6,\"move\":[6,6]}\n{\"frame\":7,\"move\":[7,7]}\n");
}

TEST_F(InputRecordTest, OrdinaryScriptsHaveNoHeaderAndMalformedHeadersAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* error;  // "" for no header and no error
    };
    const Case kCases[] = {
        {"plain script", "# expect: Success\n{\"frame\": 1, \"down\": [1, 2]}\n", ""},
        {"not JSON", "# record: {scene\n", "bad.jsonl:1: record header: not JSON"},
        {"no scene", "#\n# record: {\"seed\": 1}\n", "bad.jsonl:2: record header: needs \"scene\""},
        {"bad language", "# record: {\"scene\": \"S\", \"lang\": \"fr\"}\n", "\"lang\" is \"zh\" or \"en\""},
        {"bad screen", "# record: {\"scene\": \"S\", \"screen\": [0, 10]}\n", "\"screen\" is [width, height]"},
        {"negative seed", "# record: {\"scene\": \"S\", \"seed\": -1}\n", "\"seed\" is a whole number"},
        {"two headers", "# record: {\"scene\": \"S\"}\n# record: {\"scene\": \"T\"}\n", ":2: record header: a second"},
        {"bad end", "# record: {\"scene\": \"S\"}\n# end: {\"frames\": \"many\"}\n", ":2: record end: expected"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto file = dir / "bad.jsonl";
        test::WriteFile(file, c.text);
        std::string error;
        auto h = ReadRecordingHeader(file, error);
        // No header and an empty error together mean an ordinary script. A refused header gives no
        // result either, so only the error text tells the two apart.
        if (*c.error == 0) {
            EXPECT_FALSE(h);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_FALSE(h);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Defaults for what a header leaves out.
    test::WriteFile(dir / "short.jsonl", "# record: {\"scene\": \"Sandbox\"}\r\n");
    std::string error;
    // The line ends in a carriage return and a line feed, so the reader must accept the extra
    // character after the JSON.
    auto h = ReadRecordingHeader(dir / "short.jsonl", error);
    ASSERT_TRUE(h) << error;
    EXPECT_EQ(h->seed, 1u);
    EXPECT_EQ(h->screenWidth, 1080);
    EXPECT_EQ(h->language, Language::English);
}

TEST_F(InputRecordTest, AFileThatCannotBeWrittenIsRefusedAtOnce) {
    std::string error;
    // Open does not create the missing parent folder, and the failure comes from Open itself,
    // before any input is fed.
    EXPECT_FALSE(InputRecorder::Open(dir / "no-such-folder" / "rec.jsonl", header, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

}  // namespace
}  // namespace hoist
