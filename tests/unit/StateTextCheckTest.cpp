/*
 * Tests that StateTextCheck::accepts, given a pointer and a byte count, takes state texts as JUCE
 * writes them and their hand-edited forms, and refuses DOCTYPE and ENTITY declarations, references
 * other than the predefined entities and bounded character references, malformed tags, and nesting
 * that is too deep or left open. Each accepted case is also given to juce::parseXML, so a case the
 * parser itself refuses fails the test instead of passing unnoticed. The depth test builds texts
 * whose quote, comment, CDATA or instruction delimiters could mislead a scanner. It confirms with
 * parsedDepth that JUCE really nests them beyond StateTextCheck::maxDepth, then expects refusal. A
 * last test checks that a zero byte ends the text and that no byte past the given length is read.
 */
#include "processor/StateTextCheck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>

namespace vorlan
{
namespace
{

// Concatenates piece the given number of times; a count of zero or below gives an empty string,
// since the loop never runs.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A root holding `levels - 1` elements nested inside it, with `inside` in the innermost one.
std::string nested(int levels, const std::string& inside = "")
{
    // For levels 3 this gives "<r><a><a>" + inside + "</a></a></r>", a depth of 3 counting the
    // root. Levels of 1 or less give "<r>" + inside + "</r>", because repeated returns an empty
    // string for counts of 0 or below.
    return "<r>" + repeated("<a>", levels - 1) + inside + repeated("</a>", levels - 1) + "</r>";
}

bool accepts(const std::string& text)
{
    // Passes exactly size bytes, so a zero byte inside the string is part of the text handed over,
    // and nothing beyond size is offered.
    return StateTextCheck::accepts(text.data(), text.size());
}

// Whether JUCE's own parser finds the elements nested deeper than the check's limit: it must, wherever the check
// refuses a text for its depth and the text parses.
int parsedDepth(const juce::XmlElement& element)
{
    // Counts the element as one level plus its deepest child element, so a root whose only child
    // holds text gives 2. Text children are skipped because JUCE stores text as child elements of
    // its own.
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = std::max(deepest, parsedDepth(*child));
    return deepest + 1;
}

TEST(StateTextCheck, StatesAsJuceWritesThemAndTheirHandEditedFormsAreAccepted)
{
    // Puts characters that need escaping, a newline and a tab into one attribute, a numeric value
    // into another and non-ASCII text into a third, so JUCE's own escaping is among the accepted
    // forms.
    juce::XmlElement state("VorlanLab");
    state.setAttribute("language", "he & <ar> \"x\" 'y'\n\t");
    state.createNewChildElement("PARAM")->setAttribute("id", "gain");
    state.getChildElement(0)->setAttribute("value", 0.25);
    state.createNewChildElement("PARAM")->setAttribute("id", juce::String::fromUTF8("\xd7\xa2\xd7\x91"));
    const auto written = state.toString().toStdString();

    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        { "written by JUCE", written },
        { "written by JUCE on one line", state.toString(juce::XmlElement::TextFormat().singleLine()).toStdString() },
        { "empty root", "<VorlanLab/>" },
        { "single quotes, white space around '='", "<r a = 'x\"y' b\n=\"1\"></r >" },
        { "predefined entities in any case and character references",
          "<r a=\"&amp;&LT;&Gt;&quot;&apos;&#38;&#x26;&#X1F600;&#000000000038;\">&amp;&#10;</r>" },
        { "markup in a quoted value is text", "<r a=\"" + repeated("<a>", 40) + "\" b='<!DOCTYPE'/>" },
        { "markup in a comment", "<r><!--" + repeated("<a>", 40) + "--></r>" },
        { "a comment does not end inside its own opening", "<r><!-->" + repeated("<a>", 40) + "--></r>" },
        { "markup in a CDATA section", "<r><![CDATA[" + repeated("<a>", 40) + "<!DOCTYPE]]></r>" },
        { "markup in a processing instruction", "<r><?pi " + repeated("<a>", 40) + "?></r>" },
        { "prolog of white space, declaration, comments and instructions",
          " \r\n<?xml version=\"1.0\"?><!-- a --><?x y?>\t<r/>" },
        { "a closing tag ends at its first '>', whatever its name", "<r><a></b c></r d=\"e\">" },
        { "a closing tag without '>' closes everything", "<r><a><a>x</" },
        { "nested to the limit", nested(StateTextCheck::maxDepth) },
        { "what follows the root is not parsed", "<r/>" + repeated("<a>", 100) + "<!DOCTYPE &bad;" },
        { "text in any script", "<r n=\"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\">\xd7\xa2\xd7\x91 > ] ]]</r>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(accepts(c.text));
        // Guards the cases themselves: a text JUCE cannot parse would prove nothing about the
        // check agreeing with the parser.
        EXPECT_NE(juce::parseXML(c.text), nullptr) << "the parser refuses it: the case is wrong";
    }
}

TEST(StateTextCheck, DeclarationsOtherReferencesAndDeepOrOpenNestingAreRefused)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        { "self-referring entity", R"(<!DOCTYPE a [<!ENTITY a "X&a;">]><a b="&a;"/>)" },
        { "DOCTYPE after the declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE r><r/>" },
        { "DOCTYPE in other letter case", "<!doctype r><r/>" },
        { "entity declaration inside the root", "<r><!ENTITY a \"b\"></r>" },
        { "CDATA in other letter case", "<r><![cdata[x]]></r>" },
        { "undefined entity in a value", "<r a=\"&a;\"/>" },
        { "undefined entity in text, which the parser would parse as markup", "<r>&<a><a>;</r>" },
        { "ampersand alone", "<r a=\"&\"/>" },
        { "character reference without digits", "<r a=\"&#;\"/>" },
        { "character reference without ';'", "<r a=\"&#38\"/>" },
        { "character reference with a letter", "<r>&#3a;</r>" },
        { "nine hexadecimal digits", "<r a=\"&#x000000026;\"/>" },
        { "thirteen decimal digits", "<r a=\"&#0000000000038;\"/>" },
        { "one level beyond the limit", nested(StateTextCheck::maxDepth + 1) },
        { "deep nesting", nested(100000) },
        { "unclosed root", "<r><a/>" },
        { "unclosed deep nesting", "<r>" + repeated("<a>", 100000) },
        { "unterminated comment", "<r><!-- </r>" },
        { "unterminated CDATA section", "<r><![CDATA[ </r>" },
        { "unterminated processing instruction", "<?xml version=\"1.0\"<r/>" },
        { "unterminated quote", "<r a=\"x/>" },
        { "white space after '<'", "< r/>" },
        { "comment inside a tag", "<r <!-- x --> a=\"1\"/>" },
        { "attribute without quotes", "<r a=1/>" },
        { "attribute without a value", "<r a/>" },
        { "name beyond ASCII", "<r \xc3\xa9=\"1\"/>" },
        { "white space beyond ASCII", "<r\xe3\x80\x80"
                                      "a=\"1\"/>" },
        { "text before the root", "x<r/>" },
        { "empty", "" },
        { "white space alone", " \n" },
        { "ends inside a tag", "<r a=\"1\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(accepts(c.text));
    }
}

// A text the parser nests deeper than the check sees would reach the parser with its recursion. Each case is
// markup that looks like a quote, comment or closing tag to a check that reads it differently from the parser.
TEST(StateTextCheck, CountsEveryLevelTheParserSees)
{
    // With maxDepth + 1 opening tags inside the root, the innermost element sits at depth maxDepth
    // + 2, so every case is past the limit whichever way its delimiters are read.
    const auto deep = repeated("<a>", StateTextCheck::maxDepth + 1);
    const std::string cases[] = {
        "<r>\"" + deep + "\"" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
        "<r>'" + deep + "'" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
        // A quote inside a closing tag is no quote to the parser: it closes at the first '>'.
        "<r><p></p \">" + deep + "\">" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
        // A comment ends at the first "-->", even inside what looks like a quoted value.
        "<r><!-- \"-->" + deep + "\" -->" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
        "<r><![CDATA[x]]>" + deep + "]]>" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
        "<r><?x?>" + deep + "?>" + repeated("</a>", StateTextCheck::maxDepth + 1) + "</r>",
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text);
        const auto parsed = juce::parseXML(text);
        ASSERT_NE(parsed, nullptr);
        // Proves that the parser really nests each case too deep. The refusal below then tests how
        // the check reads the delimiters, not a text that was shallow anyway.
        ASSERT_GT(parsedDepth(*parsed), StateTextCheck::maxDepth);
        EXPECT_FALSE(accepts(text));
    }
}

TEST(StateTextCheck, AZeroByteEndsTheTextAsItEndsTheParsersReading)
{
    const std::string closed = "<r/>";
    // The zero byte follows a closed root, so the "<!DOCTYPE" after it is never read and the text
    // is accepted.
    const std::string text = closed + std::string(1, '\0') + "<!DOCTYPE";
    EXPECT_TRUE(StateTextCheck::accepts(text.data(), text.size()));
    // Here the zero byte leaves the root open, so the closing tag after it is not seen and the
    // text is refused.
    const std::string open = std::string("<r>") + '\0' + "</r>";
    EXPECT_FALSE(StateTextCheck::accepts(open.data(), open.size()));
    // Only the bytes given are read.
    EXPECT_FALSE(StateTextCheck::accepts(closed.data(), closed.size() - 1));
}

} // namespace
} // namespace vorlan
