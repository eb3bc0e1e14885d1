// Searching a scene reply for a model by name.
#include "livelink/find_model.h"
#include "base/xml_parse.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace {

// Checks the model search at two levels. The table test parses small documents itself and hands
// the root to find_model, telling the element found by its id attribute. The SceneReply tests pass
// raw reply text to SceneHoldsModel instead, which has to cope with null, malformed, very deep and
// oversized input and answers only yes or no. The tests share no state, so they can run in any
// order.
struct Case {
    const char* what;
    const char* xml;
    const char* name;
    // The root counts as level one: a model inside a, b and c is on level four, found with depth 4
    // and missed with depth 3.
    int depth;
    const char* found;  // the "id" attribute of the element expected, or null for no match
};

TEST(FindModel, TheFirstActiveModelOfTheExactNameWithinTheDepthIsFound) {
    // An element without a modelset attribute hides nothing, while any value other than exactly
    // "active" hides the element itself and its whole subtree, whatever is set further down.
    const Case cases[] = {
        {"root itself", R"(<m id="r" name="Dress"/>)", "Dress", 4, "r"},
        {"four levels: found", R"(<a><b><c><m id="4" name="Dress"/></c></b></a>)", "Dress", 4, "4"},
        {"five levels: too deep", R"(<a><b><c><d><m id="5" name="Dress"/></d></c></b></a>)", "Dress", 4, nullptr},
        {"depth 3 for old renderers", R"(<a><b><c><m id="4" name="Dress"/></c></b></a>)", "Dress", 3, nullptr},
        {"depth 0 finds nothing", R"(<m id="r" name="Dress"/>)", "Dress", 0, nullptr},
        {"negative depth", R"(<m id="r" name="Dress"/>)", "Dress", -1, nullptr},
        {"active model set", R"(<s><set modelset="active"><m id="a" name="Dress"/></set></s>)", "Dress", 4, "a"},
        {"inactive model set hides its subtree", R"(<s><set modelset="inactive"><m id="i" name="Dress"/></set></s>)",
         "Dress", 4, nullptr},
        {"inactive model on the element itself", R"(<s><m id="i" modelset="hidden" name="Dress"/></s>)", "Dress", 4,
         nullptr},
        {"modelset compared exactly", R"(<s><set modelset="Active"><m id="i" name="Dress"/></set></s>)", "Dress", 4,
         nullptr},
        {"inactive above, active below still hidden",
         R"(<s><set modelset="off"><set modelset="active"><m id="i" name="Dress"/></set></set></s>)", "Dress", 4,
         nullptr},
        {"first in document order, depth first",
         R"(<s><g><m id="deep" name="Dress"/></g><m id="shallow" name="Dress"/></s>)", "Dress", 4, "deep"},
        {"skips an inactive sibling",
         R"(<s><g modelset="x"><m id="no" name="Dress"/></g><m id="yes" name="Dress"/></s>)", "Dress", 4, "yes"},
        {"letter case differs", R"(<s><m id="c" name="dress"/></s>)", "Dress", 4, nullptr},
        {"prefix is no match", R"(<s><m id="p" name="Dress 2"/></s>)", "Dress", 4, nullptr},
        {"text nodes are skipped", R"(<s>text<!-- c --><m id="t" name="Dress"/>tail</s>)", "Dress", 4, "t"},
        {"UTF-8 names compared as bytes", "<s><m id=\"u\" name=\"Robe \xC3\xA9t\xC3\xA9\"/></s>",
         "Robe \xC3\xA9t\xC3\xA9", 4, "u"},
        {"entity in the attribute", R"(<s><m id="e" name="Tom &amp; Jerry"/></s>)", "Tom & Jerry", 4, "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(c.xml));
        const pugi::xml_node root = doc.document_element();
        EXPECT_TRUE(root);
        const pugi::xml_node hit = vx::find_model(root, c.name, c.depth);
        // A row that expects a match fails cleanly when there is none, since pugixml gives an
        // empty string for an attribute of an empty node.
        if (!c.found)
            EXPECT_TRUE(hit.empty());
        else
            EXPECT_STREQ(hit.attribute("id").value(), c.found);
    }
}

// The limit changes between versions 6 and 7; the result is meant as the depth argument of the
// search.
TEST(FindModel, SearchDepthByRendererVersion) {
    EXPECT_EQ(vx::model_search_depth(6), 3);
    EXPECT_EQ(vx::model_search_depth(7), 4);
    EXPECT_EQ(vx::model_search_depth(8), 4);
}

TEST(SceneReply, UnusableRepliesMeanNotArrived) {
    const std::string deep = std::string(100000, '<') + "m name=\"Dress\"/>";
    // Quoted "/>" does not close a tag: these still nest 100,000 deep.
    std::string quoted;
    for (int i = 0; i < 100000; ++i) quoted += "<a x=\"/>\">";
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "<a>";
    const char* replies[] = {nullptr,         "",           "   ",          "not xml at all", "<?xml version=\"1.0\"?>",
                             "<!-- only -->", deep.c_str(), nested.c_str(), quoted.c_str()};
    for (const char* reply : replies) EXPECT_FALSE(vx::SceneHoldsModel(reply, "Dress", 4)) << (reply ? reply : "null");
}

TEST(SceneReply, ManyModelsSideBySideAreSearched) {
    // The three shapes are a self-closing tag, a separate end tag, and a name that contains "/>"
    // inside its quotes.
    for (const char* model : {"<model name=\"m%d\"/>", "<model name=\"m%d\"></model>", "<model name=\"a/>%d\"/>"}) {
        std::string xml = "<scene><set modelset=\"active\">";
        // The longest text, the form with an end tag and a four-digit number, takes 28 characters
        // and a terminator.
        char buf[64];
        for (int i = 0; i < 5000; ++i) {
            std::snprintf(buf, sizeof buf, model, i);
            xml += buf;
        }
        // The wanted model comes last, so all 5,000 siblings must be passed over, yet it is only
        // on level three: breadth must not count as depth.
        xml += "<model name=\"Dress\"/></set></scene>";
        EXPECT_TRUE(vx::SceneHoldsModel(xml.c_str(), "Dress", 4)) << model;
    }
}

TEST(SceneReply, DeepNestingIsSearchedAsFarAsItParsed) {
    // Nested a million levels below the model, or with end tags hidden in
    // comments so that every level stays open: the parse neither recurses nor
    // slows down per level, and the model above is found.
    std::string plain = R"(<scene><m name="Dress"/>)";
    // No level is ever closed, so the text ends with a million elements open; Dress, on level two,
    // must be found all the same.
    for (int i = 0; i < 1000000; ++i) plain += "<a>";
    EXPECT_TRUE(vx::SceneHoldsModel(plain.c_str(), "Dress", 4));
    std::string hidden = R"(<scene><m name="Dress"/>)";
    for (int i = 0; i < 100000; ++i) hidden += "<a><!--</a>-->";
    EXPECT_TRUE(vx::SceneHoldsModel(hidden.c_str(), "Dress", 4));
    // The match last, below the deep part: not within four levels.
    EXPECT_FALSE(vx::SceneHoldsModel((plain + R"(<m name="Late"/>)").c_str(), "Late", 4));
}

TEST(SceneReply, AReplyOverTheCapCountsAsNotArrived) {
    const std::string head = R"(<scene><set modelset="active"><m name="Dress"/></set>)", tail = "</scene>";
    std::string atCap = head + "<!--";
    // Pads the comment so the whole reply is exactly at the cap: the 57 bytes so far, 3 for the
    // comment's end and 8 for the tail leave kMaxXmlBytes - 68 to fill.
    atCap.append(vx::kMaxXmlBytes - atCap.size() - 3 - tail.size(), 'x');
    atCap += "-->" + tail;
    ASSERT_EQ(atCap.size(), vx::kMaxXmlBytes);
    EXPECT_TRUE(vx::SceneHoldsModel(atCap.c_str(), "Dress", 4));
    EXPECT_TRUE(vx::CopyReply(atCap.c_str()));
    // One trailing blank leaves the XML well formed, so size alone makes the difference between
    // the two replies.
    const std::string over = atCap + " ";
    EXPECT_FALSE(vx::SceneHoldsModel(over.c_str(), "Dress", 4));
    EXPECT_FALSE(vx::CopyReply(over.c_str()));
    EXPECT_FALSE(vx::CopyReply(nullptr));
}

TEST(SceneReply, APartlyBrokenReplyIsSearchedAsFarAsItParsed) {
    // The text breaks off inside a tag, after the model was complete.
    EXPECT_TRUE(vx::SceneHoldsModel(R"(<scene><m name="Dress"/><broken)", "Dress", 4));
    // The declaration takes up no level and is not mistaken for the root.
    EXPECT_TRUE(vx::SceneHoldsModel(R"(<?xml version="1.0"?><scene><set><m name="Dress"/></set></scene>)", "Dress", 4));
}

}  // namespace
