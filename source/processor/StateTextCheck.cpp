#include "processor/StateTextCheck.h"

#include <cstring>
#include <initializer_list>

namespace vorlan
{

namespace
{
// The white space JUCE's parser skips, as far as ASCII goes. It takes some characters beyond ASCII for white
// space too, depending on the locale; those are refused wherever white space is allowed.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The characters of a tag or attribute name below 128 for JUCE's parser. Beyond ASCII it asks the locale.
bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool StateTextCheck::accepts(const char* text, std::size_t length)
{
    if (text == nullptr)
        return false;
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, length));
    StateTextCheck check(text, zero != nullptr ? zero : text + length);
    return check.document();
}

StateTextCheck::StateTextCheck(const char* begin, const char* end_) : at(begin), end(end_) {}

bool StateTextCheck::document()
{
    if (!prolog() || !openTag())
        return false;
    while (depth > 0 && !finished)
        if (!content())
            return false;
    return true;
}

bool StateTextCheck::prolog()
{
    for (;;)
    {
        skipSpace();
        if (startsWith("<!--"))
        {
            if (!skipPast("-->", 4))
                return false;
        }
        else if (startsWith("<?"))
        {
            if (!skipPast("?>", 2))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// One step inside an element: a run of text, a reference or one piece of markup.
bool StateTextCheck::content()
{
    if (at == end)
        return false;
    if (*at == '&')
        return reference();
    if (*at != '<')
    {
        while (at != end && *at != '<' && *at != '&')
            ++at;
        return true;
    }
    if (startsWith("</"))
        return closeTag();
    if (startsWith("<!--"))
        return skipPast("-->", 4);
    if (startsWith("<![CDATA["))
        return skipPast("]]>", 9);
    if (startsWith("<?"))
        return skipPast("?>", 2);
    return openTag();
}

bool StateTextCheck::openTag()
{
    if (at == end || *at != '<')
        return false;
    ++at;
    if (!name())
        return false;
    for (;;)
    {
        skipSpace();
        if (at == end)
            return false;
        if (*at == '>')
        {
            ++at;
            return ++depth <= maxDepth;
        }
        if (*at == '/')
        {
            ++at;
            if (at == end || *at != '>')
                return false;
            ++at;
            return true;
        }
        if (!name())
            return false;
        skipSpace();
        if (at == end || *at != '=')
            return false;
        ++at;
        skipSpace();
        if (!quotedValue())
            return false;
    }
}

// The parser ends a closing tag at the next '>', whatever lies between. Without one it closes every open element
// and stops, so nothing after it is read.
bool StateTextCheck::closeTag()
{
    const auto* close = static_cast<const char*>(std::memchr(at + 2, '>', static_cast<std::size_t>(end - at - 2)));
    if (close == nullptr)
    {
        finished = true;
        return true;
    }
    at = close + 1;
    --depth;
    return true;
}

bool StateTextCheck::quotedValue()
{
    if (at == end || (*at != '"' && *at != '\''))
        return false;
    const char quote = *at++;
    for (;;)
    {
        if (at == end)
            return false;
        if (*at == quote)
        {
            ++at;
            return true;
        }
        if (*at == '&')
        {
            if (!reference())
                return false;
        }
        else
        {
            ++at;
        }
    }
}

// The parser reads these as JUCE's writer escapes characters: a predefined entity in any letter case, or
// "&#" with up to 12 decimal digits or "&#x" with up to 8 hexadecimal ones, then ';'.
bool StateTextCheck::reference()
{
    ++at;
    for (const char* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWith(entity, true))
        {
            at += std::strlen(entity);
            return true;
        }
    if (at == end || *at != '#')
        return false;
    ++at;
    const bool hex = at != end && (*at == 'x' || *at == 'X');
    if (hex)
        ++at;
    const auto* digits = at;
    while (at != end && (hex ? isHexDigit(*at) : isDigit(*at)))
        ++at;
    const auto count = at - digits;
    if (count == 0 || count > (hex ? 8 : 12) || at == end || *at != ';')
        return false;
    ++at;
    return true;
}

bool StateTextCheck::name()
{
    const auto* start = at;
    while (at != end && isNameCharacter(*at))
        ++at;
    return at != start;
}

void StateTextCheck::skipSpace()
{
    while (at != end && isSpace(*at))
        ++at;
}

// Moves past the next `terminator`, looked for from `searchFrom` bytes on, as the parser looks for it.
bool StateTextCheck::skipPast(const char* terminator, std::size_t searchFrom)
{
    const auto length = std::strlen(terminator);
    for (const auto* p = at + searchFrom; p + length <= end; ++p)
        if (std::memcmp(p, terminator, length) == 0)
        {
            at = p + length;
            return true;
        }
    return false;
}

bool StateTextCheck::startsWith(const char* literal, bool ignoringCase) const
{
    const auto* p = at;
    for (; *literal != 0; ++literal, ++p)
        if (p == end || (ignoringCase ? lowerAscii(*p) != *literal : *p != *literal))
            return false;
    return true;
}

} // namespace vorlan
