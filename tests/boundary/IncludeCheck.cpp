/*
 * Checks that every include in a set of folders resolves inside them. checkIncludes walks the
 * folders for source files and queues them in a Checker, which reads each queued file once. For
 * each file, preprocessorLines turns the text into logical lines with comments blanked, and
 * readDirective picks out include-like directives. check then accepts a standard header or an
 * allowed JUCE module, or resolves the name against the folders and queues whatever it reaches, so
 * that header's own includes are checked too. Each finding carries the file, line, directive text
 * and reason, and runIncludeCheck wraps all of this as a command line.
 */
#include "IncludeCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace vorlan::boundary
{
namespace fs = std::filesystem;

namespace
{

// The C++ standard library's headers, C's included: the only angle-bracket names allowed besides JUCE's modules.
constexpr std::array standardHeaders{ "algorithm",
                                      "any",
                                      "array",
                                      "atomic",
                                      "barrier",
                                      "bit",
                                      "bitset",
                                      "cassert",
                                      "cctype",
                                      "cerrno",
                                      "cfenv",
                                      "cfloat",
                                      "charconv",
                                      "chrono",
                                      "cinttypes",
                                      "climits",
                                      "clocale",
                                      "cmath",
                                      "codecvt",
                                      "compare",
                                      "complex",
                                      "concepts",
                                      "condition_variable",
                                      "coroutine",
                                      "csetjmp",
                                      "csignal",
                                      "cstdarg",
                                      "cstddef",
                                      "cstdint",
                                      "cstdio",
                                      "cstdlib",
                                      "cstring",
                                      "ctime",
                                      "cuchar",
                                      "cwchar",
                                      "cwctype",
                                      "deque",
                                      "exception",
                                      "execution",
                                      "expected",
                                      "filesystem",
                                      "flat_map",
                                      "flat_set",
                                      "format",
                                      "forward_list",
                                      "fstream",
                                      "functional",
                                      "future",
                                      "generator",
                                      "initializer_list",
                                      "iomanip",
                                      "ios",
                                      "iosfwd",
                                      "iostream",
                                      "istream",
                                      "iterator",
                                      "latch",
                                      "limits",
                                      "list",
                                      "locale",
                                      "map",
                                      "mdspan",
                                      "memory",
                                      "memory_resource",
                                      "mutex",
                                      "new",
                                      "numbers",
                                      "numeric",
                                      "optional",
                                      "ostream",
                                      "print",
                                      "queue",
                                      "random",
                                      "ranges",
                                      "ratio",
                                      "regex",
                                      "scoped_allocator",
                                      "semaphore",
                                      "set",
                                      "shared_mutex",
                                      "source_location",
                                      "span",
                                      "spanstream",
                                      "sstream",
                                      "stack",
                                      "stacktrace",
                                      "stdexcept",
                                      "stdfloat",
                                      "stop_token",
                                      "streambuf",
                                      "string",
                                      "string_view",
                                      "syncstream",
                                      "system_error",
                                      "thread",
                                      "tuple",
                                      "type_traits",
                                      "typeindex",
                                      "typeinfo",
                                      "unordered_map",
                                      "unordered_set",
                                      "utility",
                                      "valarray",
                                      "variant",
                                      "vector",
                                      "version",
                                      "assert.h",
                                      "ctype.h",
                                      "errno.h",
                                      "fenv.h",
                                      "float.h",
                                      "inttypes.h",
                                      "limits.h",
                                      "locale.h",
                                      "math.h",
                                      "setjmp.h",
                                      "signal.h",
                                      "stdarg.h",
                                      "stddef.h",
                                      "stdint.h",
                                      "stdio.h",
                                      "stdlib.h",
                                      "string.h",
                                      "time.h",
                                      "uchar.h",
                                      "wchar.h",
                                      "wctype.h" };

// Files read without being included first; anything else of the folders is read once something includes it.
constexpr std::array sourceExtensions{ ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx" };

// Compares the whole final extension exactly, case included, so "Voice.H" or "Rows.def" is not a
// source file and is read only when an include reaches it.
bool isSourceFile(const fs::path& file)
{
    const auto extension = file.extension().string();
    return std::find(sourceExtensions.begin(), sourceExtensions.end(), extension) != sourceExtensions.end();
}

// Letters, digits and underscore as isalnum sees them; the cast keeps a char above 127 from
// reaching isalnum as a negative value, which it does not accept.
bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// One logical line of blanked source, with the physical line, counted from 1, on which its first
// character stands.
struct Line
{
    int number = 0;
    std::string text;
};

// The source's logical lines as the preprocessor sees them: backslash-newlines joined and comments blanked out
// (keeping their newlines), literals kept, so that "#/**/include", "#  include" and a spliced directive all read as
// directives, and text in comments, strings or character literals never does. Each line keeps the number of the
// physical line it starts on.
std::vector<Line> preprocessorLines(const std::string& source)
{
    // First pass: splices lines and records in lineOf, which stays as long as joined, the physical
    // line each kept character came from.
    std::string joined;
    std::vector<int> lineOf;
    int physical = 1;
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] == '\\')
        {
            // A backslash, blanks and a newline join two lines (gcc allows the blanks).
            auto j = i + 1;
            while (j < source.size() && (source[j] == ' ' || source[j] == '\t' || source[j] == '\r'))
                ++j;
            if (j < source.size() && source[j] == '\n')
            {
                ++physical;
                i = j;
                continue;
            }
        }
        joined.push_back(source[i]);
        lineOf.push_back(physical);
        if (source[i] == '\n')
            ++physical;
    }

    // Second pass: copies joined into code, dropping comments and the insides of raw strings, with
    // codeLineOf kept parallel to code through emit.
    std::string code;
    std::vector<int> codeLineOf;
    const auto emit = [&](char c, std::size_t at)
    {
        code.push_back(c);
        codeLineOf.push_back(lineOf[at]);
    };
    const auto n = joined.size();
    std::size_t i = 0;
    while (i < n)
    {
        const char c = joined[i];
        const char next = i + 1 < n ? joined[i + 1] : '\0';
        // Skips up to but not including the newline, which the next round emits, so the line count
        // holds.
        if (c == '/' && next == '/')
        {
            while (i < n && joined[i] != '\n')
                ++i;
        }
        else if (c == '/' && next == '*')
        {
            emit(' ', i);
            i += 2;
            while (i < n && !(joined[i] == '*' && i + 1 < n && joined[i + 1] == '/'))
            {
                if (joined[i] == '\n')
                    emit('\n', i);
                ++i;
            }
            // An unclosed comment runs to the end of the source; min keeps i from passing n.
            i = std::min(n, i + 2);
        }
        else if (c == '"' || c == '\'')
        {
            // Copied up to its closing quote or the end of the line, escapes skipped over.
            emit(c, i);
            ++i;
            // The line end also stops an unclosed literal, so one stray quote cannot hide the rest
            // of the file.
            while (i < n && joined[i] != c && joined[i] != '\n')
            {
                // An escape is copied as a pair, so an escaped quote does not close the literal; a
                // backslash before a newline is not paired, so that newline still ends it.
                if (joined[i] == '\\' && i + 1 < n && joined[i + 1] != '\n')
                {
                    emit(joined[i], i);
                    ++i;
                }
                emit(joined[i], i);
                ++i;
            }
            if (i < n && joined[i] == c)
            {
                emit(c, i);
                ++i;
            }
        }
        else if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(next)) != 0))
        {
            // A number, with its digit separators (1'000) and exponent signs.
            while (i < n)
            {
                const char d = joined[i];
                const bool separator = d == '\'' && i + 1 < n && isIdentifierChar(joined[i + 1]);
                // An exponent sign continues the number, as in 1e-5 or 0x1p+3; joined[i - 1] is
                // only read for a sign, which never starts a number, so i is above 0 there.
                const bool sign =
                    (d == '+' || d == '-') && std::string_view("eEpP").find(joined[i - 1]) != std::string_view::npos;
                if (!isIdentifierChar(d) && d != '.' && !separator && !sign)
                    break;
                emit(d, i);
                ++i;
            }
        }
        else if (isIdentifierChar(c))
        {
            const auto start = i;
            while (i < n && isIdentifierChar(joined[i]))
            {
                emit(joined[i], i);
                ++i;
            }
            const std::string_view word(joined.data() + start, i - start);
            // Prefixes are compared with the whole identifier, so u8R and LR count while a longer
            // word ending in R, such as xR, does not.
            const bool rawPrefix = word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
            if (rawPrefix && i < n && joined[i] == '"')
            {
                // A raw string: only its newlines are kept, so no line of it reads as a directive. One that is not
                // closed is read as an ordinary string instead, which ends at its line and hides nothing after it.
                const auto open = joined.find('(', i);
                const bool delimited =
                    open != std::string::npos && open - i - 1 <= 16 && joined.find_first_of(" \\)\t\n", i + 1) >= open;
                const auto delimiter = delimited ? ")" + joined.substr(i + 1, open - i - 1) + "\"" : std::string();
                const auto close = delimited ? joined.find(delimiter, open) : std::string::npos;
                // When unclosed, i stays on the quote, which the next round reads as an ordinary
                // string.
                if (close != std::string::npos)
                {
                    const auto end = close + delimiter.size();
                    emit('"', i);
                    for (auto k = i; k < end; ++k)
                        if (joined[k] == '\n')
                            emit('\n', k);
                    // Both quotes are kept so the text still holds a string literal, tied to the
                    // lines of its opening and closing quotes.
                    emit('"', end - 1);
                    i = end;
                }
            }
        }
        else
        {
            // Everything else, newlines included, is copied one character at a time.
            emit(c, i++);
        }
    }

    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= code.size())
    {
        auto end = code.find('\n', start);
        if (end == std::string::npos)
            end = code.size();
        if (end > start)
            lines.push_back({ codeLineOf[start], code.substr(start, end - start) });
        start = end + 1;
    }
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    // isspace covers tabs as well, so "\t#\tinclude" reads as a directive.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
        text.remove_suffix(1);
    return text;
}

// One include-like directive; angled is set only when a name is read.
struct Directive
{
    std::string text;
    std::string name; // the header's name, empty if the directive names none
    // True for <name>, false for "name"; it has meaning only when name is not empty.
    bool angled = false;
};

// #include, #include_next, #import and #embed, with "#" or "%:".
bool readDirective(std::string_view line, Directive& directive)
{
    // Both '#' and the "%:" digraph are accepted, with blanks before and after the sign.
    auto rest = trimmed(line);
    if (rest.starts_with('#'))
        rest.remove_prefix(1);
    else if (rest.starts_with("%:"))
        rest.remove_prefix(2);
    else
        return false;
    rest = trimmed(rest);
    std::size_t wordLength = 0;
    while (wordLength < rest.size() && isIdentifierChar(rest[wordLength]))
        ++wordLength;
    const auto word = rest.substr(0, wordLength);
    // The whole identifier is compared, so a word that merely starts with include, such as
    // "includes", returns false.
    if (word != "include" && word != "include_next" && word != "import" && word != "embed")
        return false;

    // Taken from the whole trimmed line, so a finding shows the directive as written, a macro name
    // in place of a header included.
    directive.text = std::string(trimmed(line));
    directive.name.clear();
    rest = trimmed(rest.substr(wordLength));
    // Only a name in quotes or angle brackets is read; a macro such as WHERE leaves name empty,
    // which check reports.
    const char open = rest.empty() ? '\0' : rest.front();
    const char close = open == '"' ? '"' : (open == '<' ? '>' : '\0');
    if (close != '\0')
    {
        const auto end = rest.find(close, 1);
        // end > 1 rejects an empty name, as in "" or <>, which also leaves name empty.
        if (end != std::string_view::npos && end > 1)
        {
            directive.name = std::string(rest.substr(1, end - 1));
            directive.angled = open == '<';
        }
    }
    return true;
}

bool isInside(const fs::path& file, const fs::path& folder)
{
    // An empty result means no relative path exists, as across roots; a leading ".." means file is
    // outside folder. A file equal to folder gives "." and counts as inside. Both callers pass
    // canonical paths.
    const auto relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

std::string listed(const std::vector<std::string>& names)
{
    // Joins the names with ", " for messages; no names give an empty string.
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Files are named from the folder above the first one: "dsp/Voice.h", "processor/Processor.h".
fs::path namingBase(const IncludeRules& rules)
{
    // Empty when no folders are given; canonical first, so a relative folder or "dsp/." still
    // names its real parent.
    return rules.folders.empty() ? fs::path() : fs::weakly_canonical(rules.folders.front()).parent_path();
}

// Holds one run's state. seen makes sure each canonical file is queued and read once, which also
// ends include cycles, and toRead is a stack of files waiting to be read.
class Checker
{
public:
    // Folders are made canonical so they compare equal to the canonical files that are found and
    // queued.
    explicit Checker(const IncludeRules& rules) : juceModules(rules.juceModules), base(namingBase(rules))
    {
        for (const auto& folder : rules.folders)
            folders.push_back(fs::weakly_canonical(folder));
    }

    IncludeCheckResult run()
    {
        // Every source file under the folders is queued before any is read; files of other
        // extensions enter only through resolveInFolders.
        for (const auto& folder : folders)
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && isSourceFile(entry.path()))
                    queue(fs::weakly_canonical(entry.path()));
        // Reading can queue more files, so the loop runs until no file reached by an include is
        // left unread.
        while (!toRead.empty())
        {
            const auto file = toRead.back();
            toRead.pop_back();
            read(file);
        }
        return std::move(result);
    }

private:
    std::vector<fs::path> folders;
    std::vector<std::string> juceModules;
    fs::path base;
    std::set<fs::path> seen;
    std::vector<fs::path> toRead;
    IncludeCheckResult result;

    void queue(const fs::path& file)
    {
        if (seen.insert(file).second)
            toRead.push_back(file);
    }

    bool insideFolders(const fs::path& file) const
    {
        return std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return isInside(file, f); });
    }

    void read(const fs::path& file)
    {
        // Binary mode keeps carriage returns; the splice skips them before a newline, and trimmed
        // removes them at line ends.
        std::ifstream in(file, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        ++result.filesRead;
        for (const auto& line : preprocessorLines(content.str()))
        {
            Directive directive;
            if (!readDirective(line.text, directive))
                continue;
            // Every directive is counted, passing or not, so the summary's total includes the
            // findings.
            ++result.includesRead;
            const auto reason = check(file, directive);
            if (!reason.empty())
                result.findings.push_back({ file, line.number, directive.text, reason });
        }
    }

    // Where the compiler would find it: a quoted name beside the including file first, then in the include folders.
    std::string resolveInFolders(const fs::path& file, const Directive& directive)
    {
        std::vector<fs::path> searched;
        // Angled names skip the including file's folder, as the compiler does for <...>;
        // <Engine.h> is found only because dsp is itself a rule folder.
        if (!directive.angled)
            searched.push_back(file.parent_path());
        searched.insert(searched.end(), folders.begin(), folders.end());
        for (const auto& folder : searched)
        {
            const auto candidate = folder / directive.name;
            // Only a regular file is a match, so a folder of the same name never stops the search.
            if (!fs::is_regular_file(candidate))
                continue;
            // weakly_canonical resolves every "..": "../dsp/../processor/ParallelJobs.h" from dsp
            // becomes processor/ParallelJobs.h, outside dsp and shared.
            const auto found = fs::weakly_canonical(candidate);
            // The first match decides, as for the compiler, so an outside hit is reported even if
            // a later folder holds a file of that name.
            if (!insideFolders(found))
                return "reaches " + found.lexically_relative(base).generic_string() + ", outside the allowed folders";
            // Queued so an inside header's own includes are checked too, which is how a header
            // that reaches out is caught.
            queue(found);
            return {};
        }
        return "is found nowhere in the allowed folders";
    }

    // Returns an empty string when the include is allowed, otherwise the reason it is reported.
    std::string check(const fs::path& file, const Directive& directive)
    {
        if (directive.name.empty())
            return "names no header in quotes or angle brackets, so it cannot be checked";
        if (directive.angled)
        {
            // Standard headers pass by name without any search for the file.
            if (std::find(standardHeaders.begin(), standardHeaders.end(), directive.name) != standardHeaders.end())
                return {};
            // lexically_normal folds "a/.." pairs, so
            // <juce_core/../juce_gui_basics/juce_gui_basics.h> is judged by juce_gui_basics, its
            // first part after folding.
            const auto normal = fs::path(directive.name).lexically_normal();
            const auto first = normal.begin()->string();
            const bool leaves = std::find(normal.begin(), normal.end(), "..") != normal.end();
            if (!leaves && std::find(juceModules.begin(), juceModules.end(), first) != juceModules.end())
                return {};
            // A juce_ name outside the allowed list is reported without a search; any other angled
            // name goes to the folder search, so <windows.h> is reported as found nowhere.
            if (first.starts_with("juce_"))
                return "is from JUCE's " + first + ", not one of the modules allowed (" + listed(juceModules) + ")";
        }
        return resolveInFolders(file, directive);
    }
};

} // namespace

IncludeCheckResult checkIncludes(const IncludeRules& rules)
{
    return Checker(rules).run();
}

std::string describe(const IncludeFinding& finding, const IncludeRules& rules)
{
    // generic_string gives forward slashes, so a report reads "dsp/Voice.h:3: #include ..." on
    // every platform.
    return finding.file.lexically_relative(namingBase(rules)).generic_string() + ":" + std::to_string(finding.line) +
           ": " + finding.directive + " " + finding.reason;
}

int runIncludeCheck(const std::vector<std::string>& arguments, std::ostream& out)
{
    IncludeRules rules;
    for (const auto& argument : arguments)
    {
        // substr(7) drops the seven characters of "--juce="; an empty module name is kept as
        // given.
        if (argument.starts_with("--juce="))
            rules.juceModules.push_back(argument.substr(7));
        else if (argument.starts_with("-"))
        {
            out << "unknown option " << argument << "\n";
            return 2;
        }
        else
            rules.folders.emplace_back(argument);
    }
    if (rules.folders.empty())
    {
        out << "usage: include-check <folder>... [--juce=<module>]...\n";
        return 2;
    }
    for (const auto& folder : rules.folders)
    {
        // A folder that is missing or holds no source would pass unread.
        const bool hasSource = fs::is_directory(folder) &&
                               std::any_of(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator(),
                                           [](const auto& entry) { return isSourceFile(entry.path()); });
        if (!hasSource)
        {
            out << folder.string() << " is not a folder with source files\n";
            return 2;
        }
    }

    // Findings are printed before the summary line, each on its own line.
    const auto result = checkIncludes(rules);
    for (const auto& finding : result.findings)
        out << describe(finding, rules) << "\n";
    out << result.includesRead << " includes read in " << result.filesRead << " files, " << result.findings.size()
        << " reaching outside\n";
    return result.findings.empty() ? 0 : 1;
}

} // namespace vorlan::boundary
