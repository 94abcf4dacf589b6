#pragma once
// Shared by the rule files of the level checker: where one rule writes its findings.

#include <string>
#include <utility>
#include <vector>

#include "validate/validate.h"

namespace hoist::validate {

/// What rule `id` asks of the content, in a designer's words (rule_summaries.cpp); null for an
/// id without a line there.
const char* RuleSummary(int id);

/// The findings sink of one rule on one file: knows the rule id, its usual severity and the file.
class RuleOut {
public:
    RuleOut(std::vector<Finding>& out, int rule, Severity severity, std::string file)
        : out_(out), rule_(rule), severity_(severity), file_(std::move(file)) {}

    /// A finding at the rule's own severity.
    void Report(std::string path, std::string field, std::string message) {
        Add(severity_, std::move(path), std::move(field), std::move(message));
    }
    /// A finding at warning level (rules that are errors in part and warnings in part).
    void Warn(std::string path, std::string field, std::string message) {
        Add(Severity::Warning, std::move(path), std::move(field), std::move(message));
    }
    const std::string& File() const { return file_; }

private:
    void Add(Severity severity, std::string path, std::string field, std::string message) {
        out_.push_back({rule_, severity, file_, std::move(path), std::move(field), std::move(message)});
    }
    std::vector<Finding>& out_;
    int rule_;
    Severity severity_;
    std::string file_;
};

}  // namespace hoist::validate
