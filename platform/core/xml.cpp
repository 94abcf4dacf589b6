#include "platform/core/xml.h"

#include <pugixml.hpp>

namespace hoist {

namespace {
pugi::xml_node Wrap(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// pugixml reports a byte offset; people fixing a table want a line and a column.
void LineAndColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}
}  // namespace

std::string XmlNode::Name() const { return node_ ? Wrap(node_).name() : std::string(); }

std::vector<XmlNode> XmlNode::Children() const {
    std::vector<XmlNode> children;
    if (!node_) return children;
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) children.push_back(XmlNode(doc_, child.internal_object()));
    }
    return children;
}

bool XmlNode::HasChildren() const {
    if (!node_) return false;
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) return true;
    }
    return false;
}

std::optional<std::string> XmlNode::Attribute(std::string_view name) const {
    if (!node_) return std::nullopt;
    // pugixml looks attributes up by C string; a name with an embedded NUL cannot match anything.
    const std::string key(name);
    if (key.find('\0') != std::string::npos) return std::nullopt;
    const pugi::xml_attribute attr = Wrap(node_).attribute(key.c_str());
    if (!attr) return std::nullopt;
    return std::string(attr.value());
}

std::string XmlNode::AttributeOr(std::string_view name, std::string_view fallback) const {
    std::optional<std::string> value = Attribute(name);
    return value ? std::move(*value) : std::string(fallback);
}

std::string XmlNode::Text() const {
    std::string text;
    if (!node_) return text;
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, std::string* error) {
    auto doc = std::make_shared<pugi::xml_document>();
    // parse_default already decodes entities and drops blank-only text; the content tables need
    // nothing more. load_buffer copies the text, so the caller's buffer may go away afterwards.
    const pugi::xml_parse_result result =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        if (error) {
            size_t line = 0, column = 0;
            LineAndColumn(text, static_cast<size_t>(result.offset), line, column);
            *error = "XML error at line " + std::to_string(line) + ", column " + std::to_string(column) +
                     ": " + result.description();
        }
        return std::nullopt;
    }
    return XmlDocument(std::move(doc));
}

XmlNode XmlDocument::Root(std::string_view name) const {
    const std::string key(name);
    // The parser accepts several top-level elements; the first one is the document element.
    for (pugi::xml_node top = doc_->first_child(); top; top = top.next_sibling()) {
        if (top.type() == pugi::node_element && key == top.name()) return XmlNode(doc_, top.internal_object());
    }
    return XmlNode();
}

}  // namespace hoist
