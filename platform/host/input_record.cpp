/*
 * Writes fed input events to a text script and reads the start settings back out of one. On the
 * writing side Open creates the file with its header line, Feed takes events, EndFrame closes a
 * frame and Finish comes last. Lines go through Write, which drops them once error_ is set, so a
 * failure ends the file instead of leaving a gap. A move waits in pendingMove_ until another kind
 * of event, a different frame, EndFrame or Finish pushes it out. Reading is separate and parses
 * just the two tagged comment lines.
 */
#include "platform/host/input_record.h"

#include <cmath>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/input_script.h"

namespace hoist {
namespace {

constexpr const char* kHeaderTag = "# record: ";
constexpr const char* kEndTag = "# end: ";

const char* LanguageCode(Language l) { return l == Language::Chinese ? "zh" : "en"; }

// Whole pixels as integers (the usual case); anything finer keeps every bit of the float.
nlohmann::ordered_json Coordinate(float v) {
    // 270.0 goes out as 270 and 12.5 as 12.5. The size test comes first, so NaN, infinities and
    // huge values never reach the integer cast, which is undefined outside its range.
    if (std::fabs(v) < 1e7f && v == std::floor(v)) return static_cast<long long>(v);
    return static_cast<double>(v);
}

// ordered_json keeps insertion order; plain json sorts its keys and would put "down" before
// "frame".
std::string EventLine(std::int64_t frame, const FedInput& e) {
    nlohmann::ordered_json j;  // the frame first, as hand-written scripts have it
    j["frame"] = frame;
    switch (e.kind) {
        case FedInput::Kind::Down: j["down"] = {Coordinate(e.position.x), Coordinate(e.position.y)}; break;
        case FedInput::Kind::Move: j["move"] = {Coordinate(e.position.x), Coordinate(e.position.y)}; break;
        case FedInput::Kind::Up: j["up"] = {Coordinate(e.position.x), Coordinate(e.position.y)}; break;
        case FedInput::Kind::Touches: j["touches"] = e.touches; break;
        case FedInput::Kind::Back: j["back"] = true; break;
    }
    return j.dump();
}

// The header's fields; an error text when one is missing or of the wrong kind.
std::string ReadHeaderFields(const nlohmann::json& j, RecordingHeader& h) {
    if (!j.is_object()) return "expected a JSON object";
    // Only the scene is required; a field that is absent keeps its RecordingHeader default, such
    // as seed 1.
    if (!j.contains("scene") || !j["scene"].is_string()) return "needs \"scene\": a scene name";
    h.scene = j["scene"].get<std::string>();
    if (j.contains("seed")) {
        if (!j["seed"].is_number_unsigned()) return "\"seed\" is a whole number from 0";
        h.seed = j["seed"].get<std::uint64_t>();
    }
    if (j.contains("lang")) {
        auto lang = j["lang"].is_string() ? ParseLanguage(j["lang"].get<std::string>()) : std::nullopt;
        if (!lang) return "\"lang\" is \"zh\" or \"en\"";
        h.language = *lang;
    }
    if (j.contains("screen")) {
        const auto& s = j["screen"];
        // The checks run left to right, so the elements are read only once there are two integers.
        // Comparing as long long keeps 4294967297 from wrapping to 1 and passing.
        if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
            s[0].get<long long>() < 1 || s[1].get<long long>() < 1 || s[0].get<long long>() > 16384 ||
            s[1].get<long long>() > 16384)
            return "\"screen\" is [width, height] in pixels, 1 to 16384";
        h.screenWidth = s[0].get<int>();
        h.screenHeight = s[1].get<int>();
    }
    return {};
}

}  // namespace

std::optional<RecordingHeader> ReadRecordingHeader(const std::filesystem::path& file, std::string& error) {
    std::vector<std::string> unreadable;
    std::optional<std::string> text = InputScript::ReadText(file.string(), unreadable);
    if (!text) return std::nullopt;  // the script loader says why the file cannot be read
    std::istringstream in(*text);
    std::optional<RecordingHeader> header;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool isHeader = line.rfind(kHeaderTag, 0) == 0, isEnd = line.rfind(kEndTag, 0) == 0;
        if (!isHeader && !isEnd) continue;
        std::string where = file.string() + ":" + std::to_string(number) + ": ";
        // With exceptions off, bad JSON comes back as a discarded value, which both branches test
        // before using it.
        auto j = nlohmann::json::parse(line.substr(isHeader ? std::string(kHeaderTag).size() : std::string(kEndTag).size()),
                                       nullptr, false);
        if (isHeader) {
            if (header) {
                error = where + "record header: a second one";
                return std::nullopt;
            }
            header.emplace();
            if (std::string problem = j.is_discarded() ? "not JSON" : ReadHeaderFields(j, *header); !problem.empty()) {
                error = where + "record header: " + problem;
                return std::nullopt;
            }
        } else if (header) {
            // An end line ahead of the header is ignored. The scan runs through the whole file
            // because this line is written last.
            if (j.is_discarded() || !j.is_object() || !j.contains("frames") || !j["frames"].is_number_unsigned()) {
                error = where + "record end: expected {\"frames\": N}";
                return std::nullopt;
            }
            header->frames = j["frames"].get<std::int64_t>();
        }
    }
    return header;
}

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::filesystem::path& file, const RecordingHeader& header,
                                                   std::string& error) {
    std::unique_ptr<InputRecorder> r(new InputRecorder());
    r->file_ = file.string();
    r->out_.open(file, std::ios::binary | std::ios::trunc);
    if (!r->out_) {
        error = file.string() + ": cannot be written";
        return nullptr;
    }
    nlohmann::ordered_json h = {{"scene", header.scene},
                        {"seed", header.seed},
                        {"lang", LanguageCode(header.language)},
                        {"screen", {header.screenWidth, header.screenHeight}}};
    r->Write(kHeaderTag + h.dump());
    // Flushing at once makes an unwritable file fail here and not in the first frame.
    if (!r->EndFrame()) {
        error = r->error_;
        return nullptr;
    }
    return r;
}

void InputRecorder::Write(const std::string& line) {
    if (error_.empty()) out_ << line << '\n';
}

void InputRecorder::WriteMove() {
    if (!pendingMove_) return;
    Write(EventLine(pendingMove_->first, {FedInput::Kind::Move, pendingMove_->second}));
    pendingMove_.reset();
}

// Moves to (10,10) and (12,10) in frame 5, then an up, give one move line at (12,10) followed by
// the up. A move held from another frame is written first, under its own frame number, or the new
// one would overwrite it.
void InputRecorder::Feed(std::int64_t frame, const FedInput& event) {
    if (finished_) return;
    if (pendingMove_ && pendingMove_->first != frame) WriteMove();
    if (event.kind == FedInput::Kind::Move) {
        pendingMove_ = {frame, event.position};
        return;
    }
    WriteMove();
    Write(EventLine(frame, event));
}

bool InputRecorder::EndFrame() {
    if (!error_.empty()) return false;
    WriteMove();
    // The stream buffers, so a write error may show only after the flush; the test must follow it.
    out_.flush();
    if (!out_) error_ = file_ + ": cannot be written (disk full?); the recording stops here";
    return error_.empty();
}

// The held move has to go out before the closing line. A failure here is visible only through
// Error(), and afterwards Feed and Finish do nothing.
void InputRecorder::Finish(std::int64_t frames) {
    if (finished_) return;
    WriteMove();
    Write(kEndTag + nlohmann::json{{"frames", frames}}.dump());
    EndFrame();
    finished_ = true;
}

}  // namespace hoist
