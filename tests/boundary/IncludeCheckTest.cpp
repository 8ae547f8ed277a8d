/*
 * Tests the include check on a temporary source tree. IncludeCheckTree builds a fresh tree for
 * each test, with dsp and shared as the allowed folders and processor, editor and platform outside
 * them, and removes it afterwards. Each IncludeCase adds one probe file and names the single
 * finding it must produce, or none; the parameterized test runs checkIncludes and matches the
 * described finding. Two more tests drive runIncludeCheck as the command line would and check its
 * output and exit codes.
 */
#include "IncludeCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace vorlan::boundary
{
namespace
{
namespace fs = std::filesystem;

// A small source tree laid out as ours is: the two folders the check allows and the folders around them.
class IncludeCheckTree : public ::testing::Test
{
protected:
    fs::path root;
    IncludeRules rules;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (auto& c : name)
            if (c == '/')
                c = '-';
        // The name holds the suite and test, with the '/' of parameterized names replaced, plus a
        // random number, so parallel or repeated runs do not share a tree.
        root =
            fs::temp_directory_path() / ("vorlan-include-check-" + name + "-" + std::to_string(std::random_device{}()));
        write("processor/ParallelJobs.h", "#pragma once\n");
        write("processor/BlockEvents.h", "#pragma once\n");
        write("processor/AcceptedSample.h", "#pragma once\n");
        // This refused module lies outside the allowed folders and is never read unless something
        // includes it, so the clean tree has no finding.
        write("processor/Processor.h", "#pragma once\n#include <juce_audio_processors/juce_audio_processors.h>\n");
        write("editor/Theme.h", "#pragma once\n");
        write("platform/ModulePath.h", "#pragma once\n");
        // Engine.h's quoted "Table.h" is not beside it, so it resolves in shared, the second
        // folder.
        write("dsp/Engine.h", "#pragma once\n#include \"Table.h\"\n#include <juce_audio_basics/juce_audio_basics.h>\n");
        write("dsp/Engine.cpp", "#include \"Engine.h\"\n\n#include <cmath>\n");
        // Read only when something includes it, as the compiler would.
        write("dsp/Rows.def", "#include \"../processor/ParallelJobs.h\"\n");
        write("shared/Table.h", "#pragma once\n#include <array>\n#include <juce_core/juce_core.h>\n");
        // The naming base is root, the parent of dsp, so files are reported as "dsp/..." or
        // "shared/...".
        rules = { { root / "dsp", root / "shared" }, { "juce_core", "juce_audio_basics" } };
    }

    void TearDown() override
    {
        fs::remove_all(root);
    }

    void write(const fs::path& file, const std::string& content) const
    {
        fs::create_directories((root / file).parent_path());
        // Binary mode writes "\n" unchanged, so the line numbers the cases expect hold on every
        // platform.
        std::ofstream(root / file, std::ios::binary) << content;
    }
};

struct IncludeCase
{
    const char* name;
    const char* file;
    const char* content;
    // For an include that reaches outside: where it is reported, the directive and why; no line for one that does not.
    int line = 0;
    const char* reportedFile = nullptr;
    const char* directive = nullptr;
    const char* reason = nullptr;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const IncludeCase& c, std::ostream* out)
{
    *out << c.name;
}

class IncludeCheckCase : public IncludeCheckTree, public ::testing::WithParamInterface<IncludeCase>
{
};

TEST_P(IncludeCheckCase, NamesTheFileAndTheIncludeOfEveryIncludeReachingOutside)
{
    const auto& c = GetParam();
    write(c.file, c.content);
    const auto result = checkIncludes(rules);
    // Engine.h, Engine.cpp, Table.h and the probe make at least four files, so a walk that read
    // nothing fails here.
    EXPECT_GE(result.filesRead, 4);

    // For a case expecting nothing, each finding fails on its own with its description.
    if (c.line == 0)
    {
        for (const auto& finding : result.findings)
            ADD_FAILURE() << describe(finding, rules);
        return;
    }
    // Exactly one finding, so the base tree must stay clean and the probe may reach out only once.
    ASSERT_EQ(result.findings.size(), 1u);
    const auto text = describe(result.findings.front(), rules);
    // reportedFile covers a finding made in a file the probe includes, such as dsp/Rows.def.
    const auto where = std::string(c.reportedFile ? c.reportedFile : c.file) + ":" + std::to_string(c.line) + ": ";
    EXPECT_TRUE(text.starts_with(where)) << text;
    EXPECT_NE(text.find(c.directive), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
}

// The reason shared by every case that reaches processor/ParallelJobs.h.
constexpr const char* reachesJobs = "reaches processor/ParallelJobs.h, outside";

INSTANTIATE_TEST_SUITE_P(
    Includes, IncludeCheckCase,
    ::testing::Values(
        IncludeCase{ "ProcessorByRelativePath", "dsp/Probe.cpp",
                     "#include \"Engine.h\"\n#include \"../processor/ParallelJobs.h\"\n", 2, nullptr,
                     "#include \"../processor/ParallelJobs.h\"", reachesJobs },
        IncludeCase{ "GuiModule", "dsp/Probe.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n", 1, nullptr,
                     "#include <juce_gui_basics/juce_gui_basics.h>", "JUCE's juce_gui_basics, not one of the modules" },
        IncludeCase{ "ProcessorsModule", "dsp/Probe.cpp", "#include <juce_audio_processors/juce_audio_processors.h>\n",
                     1, nullptr, "<juce_audio_processors/juce_audio_processors.h>", "JUCE's juce_audio_processors" },
        IncludeCase{ "DspModule", "dsp/Probe.h", "#pragma once\n#include <juce_dsp/juce_dsp.h>\n", 2, nullptr,
                     "<juce_dsp/juce_dsp.h>", "JUCE's juce_dsp" },
        IncludeCase{ "SharedHeaderReachingOut", "shared/Probe.h", "#pragma once\n#include \"../editor/Theme.h\"\n", 2,
                     nullptr, "\"../editor/Theme.h\"", "reaches editor/Theme.h" },
        IncludeCase{ "SpacesInTheDirective", "dsp/Probe.cpp", "#  include   \"../processor/BlockEvents.h\"\n", 1,
                     nullptr, "\"../processor/BlockEvents.h\"", "reaches processor/BlockEvents.h" },
        IncludeCase{ "IndentedWithTabs", "dsp/Probe.cpp", "\t#\tinclude \"../processor/AcceptedSample.h\"\n", 1,
                     nullptr, "\"../processor/AcceptedSample.h\"", "reaches processor/AcceptedSample.h" },
        IncludeCase{ "CommentInsideTheDirective", "dsp/Probe.cpp", "#/* here */include \"../platform/ModulePath.h\"\n",
                     1, nullptr, "\"../platform/ModulePath.h\"", "reaches platform/ModulePath.h" },
        IncludeCase{ "SplicedDirective", "dsp/Probe.cpp", "\n#inc\\\nlude \"../processor/ParallelJobs.h\"\n", 2,
                     nullptr, "\"../processor/ParallelJobs.h\"", reachesJobs },
        IncludeCase{ "Digraph", "dsp/Probe.cpp", "%:include \"../editor/Theme.h\"\n", 1, nullptr,
                     "\"../editor/Theme.h\"", "reaches editor/Theme.h" },
        IncludeCase{ "IncludeNext", "dsp/Probe.cpp", "#include_next <juce_gui_basics/juce_gui_basics.h>\n", 1, nullptr,
                     "<juce_gui_basics/juce_gui_basics.h>", "JUCE's juce_gui_basics" },
        IncludeCase{ "InThroughDspAndOutAgain", "dsp/Probe.cpp", "#include \"../dsp/../processor/ParallelJobs.h\"\n", 1,
                     nullptr, "\"../dsp/../processor/ParallelJobs.h\"", reachesJobs },
        IncludeCase{ "AllowedModuleAndOutAgain", "dsp/Probe.cpp",
                     "#include <juce_core/../juce_gui_basics/juce_gui_basics.h>\n", 1, nullptr,
                     "<juce_core/../juce_gui_basics/juce_gui_basics.h>", "JUCE's juce_gui_basics" },
        IncludeCase{ "AngledRelativePath", "dsp/Probe.cpp", "#include <../processor/ParallelJobs.h>\n", 1, nullptr,
                     "<../processor/ParallelJobs.h>", reachesJobs },
        IncludeCase{ "ProcessorByFolder", "dsp/Probe.cpp", "#include \"processor/ParallelJobs.h\"\n", 1, nullptr,
                     "\"processor/ParallelJobs.h\"", "is found nowhere in the allowed folders" },
        IncludeCase{ "ProcessorByBareName", "dsp/Probe.cpp", "#include \"Processor.h\"\n", 1, nullptr,
                     "\"Processor.h\"", "is found nowhere in the allowed folders" },
        IncludeCase{ "SystemHeaderNotStandard", "dsp/Probe.cpp", "#include <windows.h>\n", 1, nullptr, "<windows.h>",
                     "is found nowhere in the allowed folders" },
        IncludeCase{ "ComputedName", "dsp/Probe.cpp", "#define WHERE \"../processor/ParallelJobs.h\"\n#include WHERE\n",
                     2, nullptr, "#include WHERE", "names no header" },
        IncludeCase{ "ThroughAFileTheFolderIncludes", "dsp/Probe.cpp", "#include \"Rows.def\"\n", 1, "dsp/Rows.def",
                     "\"../processor/ParallelJobs.h\"", reachesJobs },
        // A quote in a character literal or a raw string opens no string, so the "/*" after it opens no comment.
        IncludeCase{
            "AfterAQuoteCharacter", "dsp/Probe.cpp",
            "constexpr char quote = '\"'; constexpr auto a = \"/*\";\n#include \"../processor/ParallelJobs.h\"\n"
            "constexpr auto b = \"*/\";\n",
            2, nullptr, "\"../processor/ParallelJobs.h\"", reachesJobs },
        IncludeCase{ "AfterARawString", "dsp/Probe.cpp",
                     "constexpr auto a = R\"x(\")/*\")x\";\n#include \"../processor/ParallelJobs.h\"\n// */\n", 2,
                     nullptr, "\"../processor/ParallelJobs.h\"", reachesJobs },
        IncludeCase{
            "AfterADigitSeparator", "dsp/Probe.cpp",
            "constexpr int n = 1'0'0, m = 2'0; constexpr auto a = \"x'/*\";\n#include \"../processor/ParallelJobs.h\"\n"
            "constexpr auto b = \"*/\";\n",
            2, nullptr, "\"../processor/ParallelJobs.h\"", reachesJobs },

        IncludeCase{
            "OwnAndSharedHeaders", "dsp/Probe.cpp",
            "#include \"Engine.h\"\n#include \"Table.h\"\n#include \"../shared/Table.h\"\n#include <Engine.h>\n" },
        IncludeCase{ "OutAndBackIn", "shared/Probe.h",
                     "#include \"../dsp/../shared/Table.h\"\n#include \"../dsp/Engine.h\"\n" },
        IncludeCase{ "AllowedModulesAndStandardHeaders", "dsp/Probe.cpp",
                     "#include <juce_core/juce_core.h>\n#include <juce_audio_basics/buffers/juce_AudioSampleBuffer.h>\n"
                     "#include <vector>\n#include <cmath>\n#include <stdint.h>\n" },
        IncludeCase{
            "InCommentsAndStrings", "dsp/Probe.cpp",
            "// #include \"../processor/ParallelJobs.h\"\n/*\n#include <juce_gui_basics/juce_gui_basics.h>\n*/\n"
            "constexpr auto a = \"#include \\\"../editor/Theme.h\\\"\";\n"
            "constexpr auto b = R\"(\n#include \"../editor/Theme.h\"\n)\";\n" }),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(IncludeCheckTree, CommandLineNamesWhatReachesOutsideAndFailsOnlyThen)
{
    const std::vector<std::string> arguments{ (root / "dsp").string(), (root / "shared").string(), "--juce=juce_core",
                                              "--juce=juce_audio_basics" };
    std::ostringstream clean;
    EXPECT_EQ(runIncludeCheck(arguments, clean), 0) << clean.str();
    EXPECT_NE(clean.str().find(", 0 reaching outside"), std::string::npos) << clean.str();

    write("dsp/Voice.h", "#pragma once\n\n#include \"../processor/ParallelJobs.h\"\n");
    write("dsp/Voice.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n");
    std::ostringstream caught;
    EXPECT_EQ(runIncludeCheck(arguments, caught), 1);
    EXPECT_NE(caught.str().find("dsp/Voice.h:3: #include \"../processor/ParallelJobs.h\" reaches"), std::string::npos)
        << caught.str();
    EXPECT_NE(caught.str().find("dsp/Voice.cpp:1: #include <juce_gui_basics/juce_gui_basics.h> is from JUCE's"),
              std::string::npos)
        << caught.str();
    EXPECT_NE(caught.str().find(", 2 reaching outside"), std::string::npos) << caught.str();
}

// Each argument list must exit with 2: no folder, a missing folder, a folder without source files,
// and an unknown option.
TEST_F(IncludeCheckTree, CommandLineThatWouldReadNothingIsAnError)
{
    fs::create_directories(root / "empty");
    const std::vector<std::vector<std::string>> wrong{
        {},
        { (root / "missing").string() },
        { (root / "dsp").string(), (root / "empty").string() },
        { (root / "dsp").string(), "--modules=juce_core" },
    };
    for (const auto& arguments : wrong)
    {
        std::ostringstream out;
        EXPECT_EQ(runIncludeCheck(arguments, out), 2) << out.str();
    }
}

} // namespace
} // namespace vorlan::boundary
