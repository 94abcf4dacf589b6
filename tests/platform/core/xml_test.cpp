/*
 * Pins down the XML reader: which texts it refuses, how a root is picked, and what nodes tell
 * about children, attributes and text. Each test parses a short literal into a document, takes a
 * root by name and walks on from there through XmlNode values. A failed parse gives an empty
 * optional, and a failed lookup gives a node that converts to false. The parse is therefore
 * asserted before the document is used, and list sizes are mostly asserted before indexing.
 */
#include "platform/core/xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hoist {
namespace {

// Reduces nodes to their names, so that order and count can be compared in one expectation.
std::vector<std::string> Names(const std::vector<XmlNode>& nodes) {
    std::vector<std::string> names;
    for (const XmlNode& n : nodes) names.push_back(n.Name());
    return names;
}

TEST(XmlParse, MalformedTextGivesNulloptAndALocatedMessage) {
    struct Case {
        const char* name;
        const char* text;
        const char* fragment;  // expected in the message
    };
    // Rows with "line " leave the number open and only require that the message gives some line.
    static const Case kCases[] = {
        {"unclosed element", "<LevelDatas>\n  <LevelData ID=\"1\">\n</LevelDatas>", "line "},
        {"mismatched close", "<a></b>", "line 1"},
        {"unquoted attribute", "<a ID=1/>", "line 1"},
        {"empty text", "", "line 1"},
        {"blank text", "   \n  ", "line "},
        {"comment only", "<!-- nothing -->", "line 1"},
    };
    for (const Case& c : kCases) {
        std::string error;
        EXPECT_FALSE(XmlDocument::Parse(c.text, &error).has_value()) << c.name;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
        EXPECT_GT(error.size(), std::string(c.fragment).size() + 8) << c.name << ": message names no cause";
    }
    // Without an error slot a bad text is still answered, not crashed on.
    EXPECT_FALSE(XmlDocument::Parse("<a>").has_value());
}

TEST(XmlParse, ErrorLineCountsNewlines) {
    std::string error;
    ASSERT_FALSE(XmlDocument::Parse("<a>\n<b>\n<c>\n</a>", &error));
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
}

TEST(XmlParse, LeadingBomAndDeclarationAreAccepted) {
    // The three bytes before the declaration are the UTF-8 byte order mark, which must not count
    // as text in front of the root.
    auto doc = XmlDocument::Parse("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root a=\"1\"/>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Root("Root").AttributeOr("a", ""), "1");
}

TEST(XmlRoot, PicksTheNamedTopLevelElement) {
    // Several top-level elements are accepted here, although standard XML allows just one; that is
    // why Root takes a name.
    auto doc = XmlDocument::Parse("<First><Inner/></First><Second id=\"2\"/><Second id=\"3\"/>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Root("First").Name(), "First");
    EXPECT_EQ(doc->Root("Second").AttributeOr("id", ""), "2");  // the first of that name
    EXPECT_FALSE(doc->Root("Inner"));                          // nested elements are no root
    EXPECT_FALSE(doc->Root("first"));                          // names are case-sensitive
    EXPECT_FALSE(doc->Root(""));
}

TEST(XmlChildren, ElementsOnlyInDocumentOrder) {
    // Puts a comment, loose text, CDATA and a processing instruction between the elements. None of
    // them may show up as a child or shift the indexes used below.
    auto doc = XmlDocument::Parse(
        "<LevelDatas>\n"
        "  <!-- first block -->\n"
        "  <LevelData ID=\"3\"/>\n"
        "  stray text\n"
        "  <Other/>\n"
        "  <![CDATA[ raw ]]>\n"
        "  <?pi data?>\n"
        "  <LevelData ID=\"1\"><Nested/></LevelData>\n"
        "</LevelDatas>");
    ASSERT_TRUE(doc);
    const XmlNode root = doc->Root("LevelDatas");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root.HasChildren());
    const std::vector<XmlNode> children = root.Children();
    EXPECT_EQ(Names(children), (std::vector<std::string>{"LevelData", "Other", "LevelData"}));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].AttributeOr("ID", ""), "3");
    EXPECT_EQ(children[2].AttributeOr("ID", ""), "1");
    // Nested belongs to the last row only and was missing from the root's list, so Children goes
    // down a single level.
    EXPECT_EQ(Names(children[2].Children()), (std::vector<std::string>{"Nested"}));
}

TEST(XmlChildren, TextOrCommentsAloneAreNoChildren) {
    auto doc = XmlDocument::Parse("<A><Empty/><Text>hello</Text><Comment><!-- c --></Comment></A>");
    ASSERT_TRUE(doc);
    // HasChildren has to agree with Children: content without any element counts as no children
    // for both.
    for (const XmlNode& n : doc->Root("A").Children()) {
        EXPECT_FALSE(n.HasChildren()) << n.Name();
        EXPECT_TRUE(n.Children().empty()) << n.Name();
    }
}

TEST(XmlAttribute, PresentEmptyAndAbsent) {
    auto doc = XmlDocument::Parse("<Row ID=\"12\" Name=\"\" Title=\"a &amp; b &lt;c&gt;\"/>");
    ASSERT_TRUE(doc);
    const XmlNode row = doc->Root("Row");
    EXPECT_EQ(row.Attribute("ID"), "12");
    // An absent attribute is nullopt, which never equals a string, so this passes only if Name was
    // found with an empty value.
    EXPECT_EQ(row.Attribute("Name"), "");                 // present but empty is not absent
    // The fallback stands in for a missing attribute, not for an empty one.
    EXPECT_EQ(row.AttributeOr("Name", "fallback"), "");
    EXPECT_EQ(row.Attribute("Title"), "a & b <c>");      // entities decoded
    EXPECT_EQ(row.Attribute("Price"), std::nullopt);
    EXPECT_EQ(row.Attribute("id"), std::nullopt);         // case-sensitive
    EXPECT_EQ(row.AttributeOr("Price", "0"), "0");
}

TEST(XmlAttribute, ChineseValuesRoundTrip) {
    // Non-ASCII text has to come back byte for byte, both from an attribute and from element text.
    const std::string title = "第一关：拯救汽车";
    auto doc = XmlDocument::Parse("<LevelDatas><LevelData ID=\"1\" levelName=\"" + title +
                                  "\">吸盘</LevelData></LevelDatas>");
    ASSERT_TRUE(doc);
    const std::vector<XmlNode> rows = doc->Root("LevelDatas").Children();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Attribute("levelName"), title);
    EXPECT_EQ(rows[0].Text(), "吸盘");
}

TEST(XmlText, JoinsDirectTextAndCdataOnly) {
    auto doc = XmlDocument::Parse("<A>one<B>inner</B> two <![CDATA[<three>]]></A>");
    ASSERT_TRUE(doc);
    // "one", " two " and the CDATA content are joined as they stand, spaces included. The text of
    // <B> is left out, and <three> stays text because CDATA is not read as markup.
    EXPECT_EQ(doc->Root("A").Text(), "one two <three>");
    EXPECT_EQ(doc->Root("A").Children().at(0).Text(), "inner");
}

TEST(XmlNode, EmptyNodeAnswersEmpty) {
    // A default-made node has no element behind it, yet every query must still give an empty
    // answer, so callers can chain lookups without checking each step.
    const XmlNode none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Name(), "");
    EXPECT_TRUE(none.Children().empty());
    EXPECT_FALSE(none.HasChildren());
    EXPECT_EQ(none.Attribute("ID"), std::nullopt);
    EXPECT_EQ(none.AttributeOr("ID", "x"), "x");
    EXPECT_EQ(none.Text(), "");
}

TEST(XmlNode, OutlivesItsDocument) {
    // Declared outside the block so that the nodes are still there after `doc` has been destroyed.
    std::vector<XmlNode> rows;
    {
        auto doc = XmlDocument::Parse("<R><Row ID=\"5\"/><Row ID=\"6\"/></R>");
        ASSERT_TRUE(doc);
        rows = doc->Root("R").Children();
    }  // the XmlDocument is gone; the nodes hold the parsed tree (ASan would flag a dangling one)
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].AttributeOr("ID", ""), "6");
}

}  // namespace
}  // namespace hoist
