#pragma once
// Read-only XML documents for the content tables. Game code reads elements and attributes
// through these two classes and never sees the parser underneath.
//
//   auto doc = XmlDocument::Parse(*text, &error);
//   for (const XmlNode& row : doc->Root("LevelDatas").Children()) row.AttributeOr("ID", "");
//
// A node keeps its document alive, so nodes may outlive the XmlDocument they came from.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace hoist {

/// One element of a parsed document, or the empty node (false) when a lookup found nothing.
/// Every call on the empty node is safe and answers empty.
class XmlNode {
public:
    XmlNode() = default;

    /// True for a real element, false for the empty node.
    explicit operator bool() const { return node_ != nullptr; }
    /// Element name ("" for the empty node).
    std::string Name() const;
    /// Child elements in document order; text, comments and other nodes are skipped.
    std::vector<XmlNode> Children() const;
    /// True if the element has at least one child element (same as !Children().empty()).
    bool HasChildren() const;
    /// Value of the attribute `name` (exact, case-sensitive match), or nullopt if the element has none.
    std::optional<std::string> Attribute(std::string_view name) const;
    /// Value of the attribute `name`, or `fallback` if it is absent. A present empty value stays "".
    std::string AttributeOr(std::string_view name, std::string_view fallback) const;
    /// The element's own text: its direct text and CDATA children joined, entities decoded; "" if none.
    std::string Text() const;

private:
    friend class XmlDocument;
    XmlNode(std::shared_ptr<const pugi::xml_document> doc, pugi::xml_node_struct* node)
        : doc_(std::move(doc)), node_(node) {}

    std::shared_ptr<const pugi::xml_document> doc_;
    pugi::xml_node_struct* node_ = nullptr;
};

/// A parsed UTF-8 XML text. Copies share the same immutable document.
class XmlDocument {
public:
    /// Parses `text` (UTF-8, a leading BOM allowed). On malformed XML or a text without any
    /// element returns nullopt and, if `error` is given, sets it to a message with line and column.
    static std::optional<XmlDocument> Parse(std::string_view text, std::string* error = nullptr);

    /// The top-level element called `name`: the document element if it has that name, else the
    /// first other top-level element of that name, else the empty node.
    XmlNode Root(std::string_view name) const;

private:
    explicit XmlDocument(std::shared_ptr<const pugi::xml_document> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<const pugi::xml_document> doc_;
};

}  // namespace hoist
