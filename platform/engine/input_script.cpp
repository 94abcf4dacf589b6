/*
 * Turns a text of JSON lines into a list of events in frame order and plays them into the engine.
 * Text comes through a size-capped reader into the parser, which looks up each line's kind in a
 * shared table and checks its payload. At run time the same table supplies the function that
 * carries the event out. That table is one static map for all scripts, so a kind has to be
 * registered before a script using it is parsed. Problems are gathered as text, and one bad line
 * is enough to refuse the whole script.
 */
#include "platform/engine/input_script.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/core/text.h"

namespace hoist {
namespace {

// validate gets only the payload, during Parse; apply gets the whole line's object, during
// ApplyFrame, so a kind can read further keys beside its own.
struct Kind {
    InputScript::Validate validate;
    InputScript::Apply apply;
};

std::string ValidatePoint(const nlohmann::json& p) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        return "expected a pixel position [x, y]";
    return {};
}

// Does no checking of its own: it relies on ValidatePoint having accepted the payload at parse
// time.
Vec2 Point(const nlohmann::json& p) { return {p[0].get<float>(), p[1].get<float>()}; }

// Built on the first call, so a static initialiser in another source file can register a kind
// whatever order the files are initialised in.
std::map<std::string, Kind>& Kinds() {
    static std::map<std::string, Kind> kinds = [] {
        std::map<std::string, Kind> k;
        k["down"] = {ValidatePoint, [](Engine& e, const nlohmann::json& ev) {
                         e.input().FeedPointerDown(Point(ev["down"]));
                         return std::string();
                     }};
        k["move"] = {ValidatePoint, [](Engine& e, const nlohmann::json& ev) {
                         e.input().FeedPointerMove(Point(ev["move"]));
                         return std::string();
                     }};
        k["up"] = {ValidatePoint, [](Engine& e, const nlohmann::json& ev) {
                       e.input().FeedPointerUp(Point(ev["up"]));
                       return std::string();
                   }};
        // -1 is let through because FeedTouchCount takes a negative count as a return to the
        // pointer's own.
        k["touches"] = {[](const nlohmann::json& p) {
                            return p.is_number_integer() && p.get<int>() >= -1 && p.get<int>() <= 10
                                       ? std::string()
                                       : std::string("expected a touch count from -1 to 10");
                        },
                        [](Engine& e, const nlohmann::json& ev) {
                            e.input().FeedTouchCount(ev["touches"].get<int>());
                            return std::string();
                        }};
        k["back"] = {[](const nlohmann::json& p) {
                         return p.is_boolean() ? std::string() : std::string("expected true");
                     },
                     [](Engine& e, const nlohmann::json& ev) {
                         // false passes the check above and simply does nothing.
                         if (ev["back"].get<bool>()) e.input().FeedBackKey();
                         return std::string();
                     }};
        return k;
    }();
    return kinds;
}

}  // namespace

void InputScript::RegisterKind(std::string kind, Validate validate, Apply apply) {
    // A name that is already registered is replaced, the built-in kinds included.
    Kinds()[std::move(kind)] = {std::move(validate), std::move(apply)};
}

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& fileName,
                                              std::vector<std::string>& errors) {
    InputScript script;
    script.file_ = fileName;
    // The caller's list may already hold messages, so success is judged by whether it grew, not by
    // whether it is empty.
    std::size_t before = errors.size();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and '#' lines are skipped, so reported numbers match the
        // file.
        ++number;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string where = fileName + ":" + std::to_string(number) + ": ";
        // The last argument turns exceptions off; malformed text comes back as a discarded value,
        // tested next.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            errors.push_back(where + "not a JSON object");
            continue;
        }
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<std::int64_t>() < 1) {
            errors.push_back(where + "needs \"frame\": a frame number from 1");
            continue;
        }
        std::string kind;
        bool twoKinds = false;
        // Keys that name no kind are passed over, which lets a kind carry extra keys such as
        // "arg". A second key that does name a kind is an error.
        for (auto& [key, value] : j.items()) {
            if (key == "frame") continue;
            if (Kinds().count(key)) {
                if (!kind.empty()) {
                    errors.push_back(where + "one event per line ('" + kind + "' and '" + key + "')");
                    twoKinds = true;
                    break;
                }
                kind = key;
            }
        }
        // The break above leaves only the key loop; this drops the line itself.
        if (twoKinds) continue;
        if (kind.empty()) {
            std::string known;
            for (auto& [k, v] : Kinds()) known += (known.empty() ? "" : ", ") + k;
            errors.push_back(where + "no known event (one of: " + known + ")");
            continue;
        }
        // kind was found in the map above, so [] cannot insert an empty entry here.
        std::string problem = Kinds()[kind].validate(j[kind]);
        if (!problem.empty()) {
            errors.push_back(where + kind + ": " + problem);
            continue;
        }
        // Braced initialisers run left to right, so the frame is read out before j is moved from.
        script.events_.push_back({j["frame"].get<std::int64_t>(), kind, std::move(j), number});
    }
    if (errors.size() != before) return std::nullopt;
    // Stable, so events sharing a frame keep their file order; ApplyFrame's binary search needs
    // the list sorted.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& file, std::vector<std::string>& errors) {
    std::optional<std::string> text = ReadText(file, errors);
    if (!text) return std::nullopt;
    return Parse(*text, file, errors);
}

std::optional<std::string> InputScript::ReadText(const std::string& file, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code form does not throw. For a missing file the tests below are all false, and
    // the failed open reports it.
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status)) {
        errors.push_back(file + ": is a folder, not an input script");
        return std::nullopt;
    }
    // A pipe with no writer would keep the game waiting at the open, a device would never end:
    // scripts are files.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        errors.push_back(file + (fs::is_fifo(status) ? ": is a pipe" : fs::is_socket(status) ? ": is a socket" : ": is a device") +
                         ", not an input script: save the script to a file and pass that");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file + ": cannot be read");
        return std::nullopt;
    }
    // Line by line with caps, so that a file of one huge line, or one that grows without end, is
    // refused before it fills the memory.
    std::string text, line;
    int number = 0;
    while (true) {
        line.clear();
        char c;
        bool any = false;
        // Reads byte by byte so that the cap applies while a line is still growing. A lone newline
        // also sets any, so empty lines are kept and numbering stays true.
        while (in.get(c)) {
            any = true;
            if (c == '\n') break;
            // A line of exactly kMaxLineBytes passes; one byte more is refused. number counts
            // finished lines, hence the + 1 in the message.
            if (line.size() >= kMaxLineBytes) {
                errors.push_back(file + ":" + std::to_string(number + 1) + ": line longer than " +
                                 std::to_string(kMaxLineBytes) + " bytes");
                return std::nullopt;
            }
            line.push_back(c);
        }
        if (!any) break;
        ++number;
        // The extra 1 is the newline added below, which the last line gets even if the file lacks
        // it.
        if (text.size() + line.size() + 1 > kMaxFileBytes) {
            errors.push_back(file + ": longer than " + std::to_string(kMaxFileBytes) + " bytes");
            return std::nullopt;
        }
        text += line;
        text.push_back('\n');
    }
    // The read loop ends the same way at end of file and on a read error; bad() tells them apart.
    if (in.bad()) {
        errors.push_back(file + ": cannot be read");
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> InputScript::ApplyFrame(Engine& engine, std::int64_t frame) const {
    std::vector<std::string> errors;
    // With events at frames 5, 9, 9 and 30, frame 9 starts at the second and stops at 30. Frame 7
    // lands on the same second event, and the loop body never runs.
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const Event& e, std::int64_t f) { return e.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) {
        // A failed event is noted and the rest of the frame's events still run.
        std::string problem = Kinds()[it->kind].apply(engine, it->json);
        if (!problem.empty())
            errors.push_back(file_ + ":" + std::to_string(it->line) + ": " + it->kind + ": " + problem);
    }
    return errors;
}

// The list is sorted, so the last event has the highest frame. Parse accepts frames from 1, so 0
// cannot be mistaken for a real one.
std::int64_t InputScript::LastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

}  // namespace hoist
