#pragma once

#include <cstddef>

namespace vorlan
{

// Checks a saved state's XML text in one pass, before JUCE's XML parser reads it, against the shape this
// plug-in's states have. That parser recurses once an element level, and once an entity that a DOCTYPE declares
// refers to another, with no limit; a text that fails here is never handed to it.
//
// Accepted: an optional prolog of white space, comments and processing instructions (the XML declaration), then
// one root element whose elements nest at most maxDepth levels, the root included. A tag is a name, then
// attributes as name="value" or name='value', with white space alone between them. Content is text, comments,
// processing instructions and CDATA sections. A reference (`&...;`) is one of XML's five predefined entities or a
// character reference, which the parser reads in place. Refused: a DOCTYPE or any other declaration, every other
// reference (the parser would look it up in a DTD, or parse its name as markup), anything else the parser reads
// in its own way (comments inside a tag, an attribute without quotes, bytes beyond ASCII in tag or attribute
// names), and a text that ends inside an element or a quote. The check follows the parser's view of where a tag,
// a quoted value, a comment, a CDATA section or a processing instruction ends, so it never sees fewer levels than
// the parser; what follows the root element is never parsed and not looked at.
class StateTextCheck
{
public:
    // States are two levels deep: the root and its PARAM entries.
    static constexpr int maxDepth = 16;

    // The text is UTF-8, `length` bytes long; a zero byte ends it earlier, as it ends the parser's reading.
    static bool accepts(const char* text, std::size_t length);

private:
    StateTextCheck(const char* begin, const char* end);

    bool document();
    bool prolog();
    bool content();
    bool openTag();
    bool closeTag();
    bool quotedValue();
    bool reference();
    bool name();
    void skipSpace();
    bool skipPast(const char* terminator, std::size_t searchFrom);
    bool startsWith(const char* literal, bool ignoringCase = false) const;

    const char* at;
    const char* const end;
    int depth = 0;
    bool finished = false;
};

} // namespace vorlan
