// The nesting guard in front of JUCE's XML reader: documents that hide closing tags from a simple
// scan (inside what the reader takes for a comment or a DOCTYPE) and nest tens of thousands of
// levels behind them are refused before the reader recurses into them, in a state chunk and in
// "rolls.xml"; shallow documents with the same constructs still load.

#include "processor/InputSanitising.h"
#include "processor/RollStore.h"
#include "processor/ZaboAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace zabo;

namespace
{
    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (text, times);
    }

    /** Closing tags that the reader does not see (they sit where it reads a comment or a DOCTYPE
        on), then `levels` nested elements that it does see. */
    struct HiddenShape
    {
        const char* name;
        juce::String (*build) (const juce::String& root, int levels);
    };

    const HiddenShape hiddenShapes[] = {
        { "behind <!-->", [] (const juce::String& root, int levels)
          {
              return "<" + root + "><!-->" + repeated ("</x>", levels) + "-->"
                       + repeated ("<x>", levels) + repeated ("</x>", levels) + "</" + root + ">";
          } },
        { "behind a DOCTYPE subset", [] (const juce::String& root, int levels)
          {
              return "<?xml version=\"1.0\"?><!DOCTYPE z <" + repeated ("</x>", levels) + ">>"
                       + "<" + root + ">" + repeated ("<x>", levels) + repeated ("</x>", levels) + "</" + root + ">";
          } },
        { "behind an attribute value", [] (const juce::String& root, int levels)
          {
              return "<" + root + " a=\"" + repeated ("</x>", levels) + "\">"
                       + repeated ("<x>", levels) + "</" + root + ">";
          } },
        { "behind CDATA", [] (const juce::String& root, int levels)
          {
              return "<" + root + "><![CDATA[" + repeated ("</x>", levels) + "]]>"
                       + repeated ("<x>", levels) + "</" + root + ">";
          } },
        { "behind a comment", [] (const juce::String& root, int levels)
          {
              return "<" + root + "><!---" + repeated ("</x>", levels) + "-->"
                       + repeated ("<x b='>'>", levels) + "</" + root + ">";
          } },
    };

    /** The least depth the guard allows for the text (or -1 beyond 64). */
    int guardedDepth (const juce::String& text)
    {
        for (int depth = 0; depth <= 64; ++depth)
            if (xmlNestingWithin (text, depth))
                return depth;

        return -1;
    }

    /** Levels of elements holding children in a parsed tree. */
    int treeDepth (const juce::XmlElement& e)
    {
        int deepest = 0;

        for (auto* child : e.getChildIterator())
            if (! child->isTextElement())
                deepest = std::max (deepest, treeDepth (*child));

        return e.getNumChildElements() > 0 ? deepest + 1 : 0;
    }

    juce::File writeRollsFile (const juce::String& text)
    {
        const auto file = RollStore::getRollsFile();
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }
}

TEST (XmlGuard, HiddenClosingTagsDoNotHideDepth)
{
    for (const auto& shape : hiddenShapes)
    {
        const auto deep = shape.build ("ZABO", 70000);
        EXPECT_FALSE (xmlNestingWithin (deep, maxXmlNesting)) << shape.name;
        EXPECT_EQ (parseXmlSafely (deep), nullptr) << shape.name;

        // The same shapes a few levels deep are read, and read to the depth they have.
        const auto shallow = shape.build ("ZABO", 5);
        EXPECT_TRUE (xmlNestingWithin (shallow, maxXmlNesting)) << shape.name;
        EXPECT_GE (guardedDepth (shallow), 5) << shape.name;
        EXPECT_LE (guardedDepth (shallow), 7) << shape.name;
    }
}

TEST (XmlGuard, DepthCountedAsTheReaderReads)
{
    struct Case { const char* name; const char* text; int depth; };
    const Case cases[] = {
        { "empty",                        "",                                              0 },
        { "one empty element",            "<a/>",                                          0 },
        { "open and close",               "<a></a>",                                       1 },
        { "three levels",                 "<a><b><c/></b></a>",                            2 },
        { "comment <!--> reads on",       "<a><!--><b>--><b><c/></b></a>",                 2 },
        { "comment <!---> reads on",      "<a><!---><b>--><b><b/></b></a>",                2 },
        { "DOCTYPE counts its brackets",  "<!DOCTYPE a [<!ELEMENT a ANY>]><a><b></b></a>", 2 },
        { "DOCTYPE hiding a tag",         "<!DOCTYPE a <a>><a><b></b></a>",                2 },
        { "CDATA holding tags",           "<a><![CDATA[<b><b><b>]]><b/></a>",              1 },
        { "attribute holding tags",       "<a x='<b><b>' y=\"</a>\"><b/></a>",             1 },
        { "text holding >",               "<a>1 > 0<b>x</b></a>",                          2 },
        { "entity in a value",            "<a x=\"&quot;<b>\"><b></b></a>",                2 },
        { "header and instruction",       "<?xml version=\"1.0\"?><?pi x?><a><b/></a>",    1 },
        { "a gap after <",                "<a>< b><c/></b></a>",                           2 },
        { "a comment after <",            "<a><<!-- x -->b><c/></b></a>",                  2 },
        { "closing tag without >",        "<a><b></b",                                     2 },
        { "missing = ends the tag",       "<a><b c><d></d></a>",                           2 },
        { "no root after DOCTYPE",        "<!DOCTYPE a <<a>",                              0 },
        { "unterminated comment",         "<a><!-- <b><b><b>",                             1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (guardedDepth (c.text), c.depth) << c.name;

    // Texts the reader would mishandle are refused whatever their depth.
    for (const auto& text : { juce::String ("<a>&#x"), juce::String ("<a>&unknown;</a>"), juce::String ("<a><?x?>b</a>"),
                              juce::String ("<a b=\"&#;\"/>"), juce::String::fromUTF8 ("<a>\xdc</a>", 8) })
        EXPECT_FALSE (xmlNestingWithin (text, 64)) << text;
}

// Random documents from the constructs that differ between readings: wherever the reader
// parses a document, the guard's depth is the depth of the tree it built, or one more (an
// opened element with no children).
TEST (XmlGuard, AgreesWithTheReaderOnRandomDocuments)
{
    const char* pieces[] = { "<a>", "</a>", "<b x='>'>", "<c/>", "<!--", "-->", "<!-->", "<![CDATA[", "]]>",
                             "\"", "'", "<!DOCTYPE d <", ">", "<", " y=\"</a>\"", "text", "&amp;", "&#x3c;",
                             "<!-", "--", "/>", "</", " ", "\r\n", "=" };
    std::mt19937 random (1234);
    int parsed = 0;

    for (int i = 0; i < 20000; ++i)
    {
        juce::String text;
        const auto count = 1 + (int) (random() % 24);

        for (int n = 0; n < count; ++n)
            text << pieces[random() % std::size (pieces)];

        const auto depth = guardedDepth (text);
        ASSERT_GE (depth, 0) << text;

        if (! isSafeXmlText (text))
            continue;

        if (auto xml = juce::parseXML (text))
        {
            ++parsed;
            const auto levels = treeDepth (*xml);
            EXPECT_TRUE (depth == levels || depth == levels + 1) << text << " guard " << depth << " tree " << levels;
        }
    }

    EXPECT_GT (parsed, 500);
}

TEST (XmlGuard, DeepStateChunksAreRefusedAndShallowOnesRead)
{
    ZaboAudioProcessor p;
    juce::MemoryBlock before;
    p.getStateInformation (before);

    for (const auto& shape : hiddenShapes)
    {
        test::restore (p, test::chunkFromText (shape.build ("ZABO zaboSeed=\"77\"", 70000)));
        test::settle();

        juce::MemoryBlock after;
        p.getStateInformation (after);
        EXPECT_TRUE (after == before) << shape.name;
    }

    // A legitimately nested chunk, with the same constructs, restores.
    auto xml = test::savedXml (p);
    xml->setAttribute ("zaboSeed", 4321);
    auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    text = text.replace ("<PARAM ", "<!--> </PARAM> --><![CDATA[</ZABO>]]><PARAM note='</ZABO>' ");
    test::restore (p, test::chunkFromText (text));
    EXPECT_EQ (p.getSeed(), 4321);
}

TEST (XmlGuard, DeepRollsFilesAreNotReadAndShallowOnesAre)
{
    const auto roll = juce::String ("<Roll seed=\"4242\" density=\"0.5\" genre=\"techhouse\"/>");

    for (const auto& shape : hiddenShapes)
    {
        writeRollsFile (shape.build ("ZaboRolls version=\"1\"", 280000));
        RollStore store;
        EXPECT_TRUE (store.getSaved().empty()) << shape.name;
    }

    // Comments, a DOCTYPE subset, CDATA and a few levels of unknown elements around the rolls.
    writeRollsFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE ZaboRolls [<!ELEMENT Roll ANY>]>\r\n"
                    "<ZaboRolls version=\"1\"><!--> <Roll seed=\"1\"/> -->" + roll
                    + "<![CDATA[<Roll seed=\"2\"/>]]><Extra><Extra><Roll seed=\"3\"/></Extra></Extra></ZaboRolls>");
    RollStore store;
    ASSERT_EQ (store.getSaved().size(), 1u);
    EXPECT_EQ (store.getSaved()[0].seed, 4242);
    RollStore::getRollsFile().deleteFile();
}
