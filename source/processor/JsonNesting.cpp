#include "processor/JsonNesting.h"

namespace vorlan
{

bool JsonNesting::isWithin(const juce::String& text, int depth)
{
    int level = 0;
    juce::juce_wchar quote = 0; // the quote of the string being read, 0 outside strings
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            // The character after a backslash is taken whatever it is, as the parser takes it.
            if (c == '\\' && !p.isEmpty())
                ++p;
            else if (c == quote)
                quote = 0;
            continue;
        }
        switch (c)
        {
        case '"':
        case '\'':
            quote = c;
            break;
        case '-':
            // The parser takes whatever follows a minus sign and its spaces as the number's first digit, a quote or a
            // bracket too; with nothing after it, it reads on past the end of the text.
            p = p.findEndOfWhitespace();
            if (p.isEmpty())
                return false;
            ++p;
            break;
        case '[':
        case '{':
            if (++level > depth)
                return false;
            break;
        case ']':
        case '}':
            // The parser stops once the first value closes; a closer that matches nothing makes it fail.
            if (--level <= 0)
                return true;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace vorlan
