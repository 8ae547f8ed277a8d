#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Reads every include directive of a set of folders and resolves it as the compiler would, so that an include
// reaching outside those folders is named whatever path it takes there ("../processor/...", a ".." that leaves
// and comes back, a header of the folders that itself reaches out).
namespace vorlan::boundary
{

struct IncludeRules
{
    // The only folders an include may resolve into; the first holds the files' own headers as well.
    std::vector<std::filesystem::path> folders;
    // The JUCE modules that may be included by angle brackets (<juce_core/...>).
    std::vector<std::string> juceModules;
};

struct IncludeFinding
{
    std::filesystem::path file;
    int line = 0;
    std::string directive; // as written, comments taken out
    std::string reason;
};

struct IncludeCheckResult
{
    std::vector<IncludeFinding> findings;
    int filesRead = 0;
    int includesRead = 0;
};

// Every directive of the folders' source files, and of any other file of the folders that they include.
IncludeCheckResult checkIncludes(const IncludeRules& rules);

// `dsp/Voice.h:4: #include "../processor/X.h" reaches processor/X.h, ...`: files are named from the folder above
// the first of the rules' folders.
std::string describe(const IncludeFinding& finding, const IncludeRules& rules);

// The command line: folders, then --juce=<module> for each module allowed. Prints a line per finding and a summary;
// returns 0 when every include stays inside, 1 when one does not, 2 when the command line or a folder is wrong.
int runIncludeCheck(const std::vector<std::string>& arguments, std::ostream& out);

} // namespace vorlan::boundary
