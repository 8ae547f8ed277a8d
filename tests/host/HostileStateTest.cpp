// States a host may hand the plug-in from a shared project that JUCE's readers, as released, would recurse
// through without limit, read outside the block for, or read as other numbers than they are: each is restored on
// a thread with a small stack, as a host restores a project on its UI thread.
#include "HostFixture.h"
#include "support/StateBlock.h"

#include <functional>
#include <string>

namespace vorlan::host::testing
{
namespace
{

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A plug-in block followed by the wrapper's trailer: a 64-bit zero, the bypass tree, the size the trailer claims
// for the tree, the wrapper's magic.
juce::MemoryBlock withTrailer(const juce::MemoryBlock& block, const juce::MemoryBlock& tree, juce::int64 claimedSize)
{
    juce::MemoryOutputStream out;
    out << block;
    out.writeInt64(0);
    out << tree;
    out.writeInt64(claimedSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock withTrailer(const juce::MemoryBlock& block, const juce::MemoryBlock& tree)
{
    return withTrailer(block, tree, static_cast<juce::int64>(tree.getSize()));
}

// A property holding arrays nested `levels` deep (the innermost empty), as var::writeToStream writes it: each
// array's byte count, JUCE's array marker, its element count, its elements. Written by hand from the innermost
// size outwards, since JUCE's writer, like its reader, recurses once a level.
void writeNestedArrays(juce::MemoryOutputStream& out, int levels)
{
    const auto compressedBytes = [](int value)
    {
        juce::MemoryOutputStream counted;
        counted.writeCompressedInt(value);
        return static_cast<int>(counted.getDataSize());
    };
    constexpr int arrayMarker = 7;
    std::vector<int> sizes; // the byte count each array declares, innermost first
    int inner = 0;
    for (int level = 0; level < levels; ++level)
    {
        sizes.push_back(1 + compressedBytes(level == 0 ? 0 : 1) + inner);
        inner = compressedBytes(sizes.back()) + sizes.back();
    }
    for (int level = levels; --level >= 0;)
    {
        out.writeCompressedInt(sizes[static_cast<size_t>(level)]);
        out.writeByte(arrayMarker);
        out.writeCompressedInt(level == 0 ? 0 : 1);
    }
}

// The wrapper's bypass tree as ValueTree::writeToStream writes it: the root with "Bypass", then, when asked, a
// property "a" of nested arrays and a chain of children "a" below the root, `levels` levels in all. Written by
// hand for the same reason.
juce::MemoryBlock bypassTree(bool bypass, int levels = 1, int arrayLevels = 0)
{
    juce::MemoryOutputStream out;
    out.writeString("JUCEPrivateData");
    out.writeCompressedInt(arrayLevels > 0 ? 2 : 1);
    out.writeString("Bypass");
    juce::var(bypass).writeToStream(out);
    if (arrayLevels > 0)
    {
        out.writeString("a");
        writeNestedArrays(out, arrayLevels);
    }
    for (int level = 1; level < levels; ++level)
    {
        out.writeCompressedInt(1);
        out.writeString("a");
        out.writeCompressedInt(0);
    }
    out.writeCompressedInt(0);
    return out.getMemoryBlock();
}

// A bypass tree whose root claims `children` children, and whose second property is an array claiming `elements`
// elements, none of which follow: JUCE's reader reserves room for the children and adds elements until the count.
juce::MemoryBlock bypassTreeClaiming(int children, int elements)
{
    juce::MemoryOutputStream out;
    out.writeString("JUCEPrivateData");
    out.writeCompressedInt(2);
    out.writeString("Bypass");
    juce::var(false).writeToStream(out);
    out.writeString("a");
    juce::MemoryOutputStream count;
    count.writeCompressedInt(elements);
    out.writeCompressedInt(1 + static_cast<int>(count.getDataSize()));
    out.writeByte(7); // JUCE's marker of an array
    out << count;
    out.writeCompressedInt(children);
    return out.getMemoryBlock();
}

// The same tree built and written by JUCE, for shallow trees only.
juce::MemoryBlock bypassTreeAsJuceWritesIt(bool bypass, int levels, int arrayLevels)
{
    juce::ValueTree root("JUCEPrivateData");
    root.setProperty("Bypass", bypass, nullptr);
    if (arrayLevels > 0)
    {
        juce::var array = juce::Array<juce::var>();
        for (int level = 1; level < arrayLevels; ++level)
            array = juce::Array<juce::var>{ array };
        root.setProperty("a", array, nullptr);
    }
    auto parent = root;
    for (int level = 1; level < levels; ++level)
    {
        juce::ValueTree child("a");
        parent.appendChild(child, nullptr);
        parent = child;
    }
    juce::MemoryOutputStream out;
    root.writeToStream(out);
    return out.getMemoryBlock();
}

void setParameters(HostedPlugin& plugin, const std::vector<std::pair<const char*, float>>& values)
{
    for (const auto& [name, value] : values)
    {
        auto* parameter = plugin.findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(value);
    }
    plugin.render({}, 512);
}

// Every host parameter against its expected value, naming the ones that differ.
void expectParameterValues(HostedPlugin& plugin, const std::vector<float>& expected)
{
    const auto values = parameterValues(plugin);
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], expected[i]) << plugin.instance().getParameters()[static_cast<int>(i)]->getName(64);
}

int indexOf(HostedPlugin& plugin, const char* name)
{
    auto* parameter = plugin.findParameter(name);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}

TEST(HostedState, TrailersWithinTheirLimitsRestoreTheBypass)
{
    constexpr int limit = 16; // levels of the bypass tree the wrapper reads, children and arrays alike
    for (const auto& [levels, arrayLevels] : std::vector<std::pair<int, int>>{ { 1, 0 }, { 3, 4 } })
        ASSERT_EQ(bypassTree(true, levels, arrayLevels), bypassTreeAsJuceWritesIt(true, levels, arrayLevels));

    struct Case
    {
        const char* what;
        bool bypass;
        int levels;
        int arrayLevels;
        bool read;
    };
    const Case cases[] = {
        { "as the wrapper writes it, on", true, 1, 0, true },
        { "as the wrapper writes it, off", false, 1, 0, true },
        { "children to the limit", true, limit, 0, true },
        { "children beyond the limit", true, limit + 1, 0, false },
        // The root is one level, its property the next: the outermost array.
        { "arrays to the limit", true, 1, limit - 1, true },
        { "arrays beyond the limit", true, 1, limit, false },
    };
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        setParameters(*plugin, { { "Bypass", c.bypass ? 0.0f : 1.0f } });
        const auto hostState = plugin->saveState();
        const auto block = pluginBlockIn(componentChunk(hostState));
        loadStateOnSmallStack(
            *plugin, withComponentChunk(hostState, withTrailer(block, bypassTree(c.bypass, c.levels, c.arrayLevels))));
        const bool bypassed = plugin->findParameter("Bypass")->getValue() > 0.5f;
        EXPECT_EQ(bypassed, c.read ? c.bypass : !c.bypass);
    }
}

// One instance's two states: the one it holds when a hostile state arrives, and a plain one it restores after.
struct Scene
{
    juce::MemoryBlock ownHostState, plainHostState;
    juce::MemoryBlock ownChunk, plainChunk;
    juce::MemoryBlock plainBlock; // the plug-in's block of plainChunk, without the trailer
    std::vector<float> own, plain;
};

// What restoring a hostile state leaves: the values held before; or the plain block's values with the bypass
// unchanged, when the block is read and the wrapper's trailer is not (with the output gain at its default when
// the block's gain is no number).
enum class Outcome
{
    unchanged,
    plainBlockAlone,
    plainBlockAloneGainAtDefault
};

struct HostileState
{
    const char* name;
    std::function<juce::MemoryBlock(const Scene&)> chunk;
    Outcome outcome;
};

void PrintTo(const HostileState& state, std::ostream* out)
{
    *out << state.name;
}

// The plug-in's block as text, with the trailer of the state held before.
std::function<juce::MemoryBlock(const Scene&)> text(std::function<std::string()> make)
{
    return [make](const Scene& scene)
    { return chunkWithPluginBlock(scene.ownChunk, test::stateBlockWithText(make())); };
}

std::string nestedState(int levels, bool closed = true)
{
    const int inner = levels - 1;
    return R"(<VorlanLab><PARAM id="gain" value="0.5"/>)" + repeated("<a>", inner) +
           (closed ? repeated("</a>", inner) + "</VorlanLab>" : "");
}

// The plain block with the output gain's value replaced by `value`, and the trailer of the state held before.
std::function<juce::MemoryBlock(const Scene&)> plainWithGain(const char* value)
{
    return [value](const Scene& scene)
    {
        auto xml = pluginXml(scene.plainChunk);
        xml->getChildByAttribute("id", "gain")->setAttribute("value", value);
        return chunkWithPluginBlock(scene.ownChunk, pluginBlockOf(*xml));
    };
}

juce::MemoryBlock trailerClaiming(juce::int64 size)
{
    return withTrailer({}, {}, size);
}

const HostileState hostileStates[] = {
    { "TrailerSizeBeyondTheBlock", [](const Scene&) { return trailerClaiming(100000000); }, Outcome::unchanged },
    { "TrailerSizeBeyondTheBlockAfterAPluginBlock",
      [](const Scene& scene)
      {
          juce::MemoryBlock chunk(scene.plainBlock);
          chunk.append(trailerClaiming(100000000).getData(), 31);
          return chunk;
      },
      Outcome::plainBlockAlone },
    { "TrailerSizeLeavingNoRoomForItsZero",
      [](const Scene& scene)
      {
          const auto tree = bypassTree(false);
          const auto whole = static_cast<juce::int64>(scene.plainBlock.getSize() + 8 + tree.getSize());
          return withTrailer(scene.plainBlock, tree, whole);
      },
      Outcome::plainBlockAlone },
    { "BypassTreeNested50000Levels",
      [](const Scene& scene) { return withTrailer(scene.plainBlock, bypassTree(false, 50000)); },
      Outcome::plainBlockAlone },
    { "BypassTreeWithArraysNested50000Levels",
      [](const Scene& scene) { return withTrailer(scene.plainBlock, bypassTree(false, 1, 50000)); },
      Outcome::plainBlockAlone },
    { "BypassTreeClaimingChildrenItLacks",
      [](const Scene& scene) { return withTrailer(scene.plainBlock, bypassTreeClaiming(0x7fffffff, 0)); },
      Outcome::plainBlockAlone },
    { "BypassTreeClaimingArrayElementsItLacks",
      [](const Scene& scene) { return withTrailer(scene.plainBlock, bypassTreeClaiming(0, 0x7fffffff)); },
      Outcome::plainBlockAlone },
    { "SelfReferringEntity", text([] { return std::string(R"(<!DOCTYPE a [<!ENTITY a "X&a;">]><a b="&a;"/>)"); }),
      Outcome::unchanged },
    { "EntityExpandingToALargeText",
      text(
          []
          {
              return R"(<!DOCTYPE VorlanLab [<!ENTITY a ")" + repeated("x", 65536) + R"(">]><VorlanLab language=")" +
                     repeated("&a;", 100) + R"("><PARAM id="gain" value="0.5"/></VorlanLab>)";
          }),
      Outcome::unchanged },
    { "Nested20Levels", text([] { return nestedState(20); }), Outcome::unchanged },
    { "Nested5000Levels", text([] { return nestedState(5000); }), Outcome::unchanged },
    { "Nested30000Levels", text([] { return nestedState(30000); }), Outcome::unchanged },
    { "Nested1000000Levels", text([] { return nestedState(1000000); }), Outcome::unchanged },
    { "UnclosedNesting", text([] { return nestedState(100000, false); }), Outcome::unchanged },
    { "ValueThatIsText", plainWithGain("abc"), Outcome::plainBlockAloneGainAtDefault },
    { "ValueThatIsEmpty", plainWithGain(""), Outcome::plainBlockAloneGainAtDefault },
    { "ValueInHexadecimal", plainWithGain("0x10"), Outcome::plainBlockAloneGainAtDefault },
};

class HostileStateTest : public ::testing::TestWithParam<HostileState>
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltBundle();
        ASSERT_NE(plugin, nullptr);
        setParameters(*plugin, { { "0_dB", 0.25f },
                                 { "Feedback", 0.9f },
                                 { "Space", 0.3f },
                                 { "Tone", 0.6f },
                                 { "Output gain", 0.3f },
                                 { "Bypass", 0.0f } });
        scene.plainHostState = plugin->saveState();
        scene.plain = parameterValues(*plugin);
        setParameters(*plugin, { { "0_dB", 0.75f },
                                 { "Feedback", 0.1f },
                                 { "Space", 0.8f },
                                 { "Tone", 0.2f },
                                 { "Output gain", 0.7f },
                                 { "Bypass", 1.0f } });
        scene.ownHostState = plugin->saveState();
        scene.own = parameterValues(*plugin);
        scene.ownChunk = componentChunk(scene.ownHostState);
        scene.plainChunk = componentChunk(scene.plainHostState);
        scene.plainBlock = pluginBlockIn(scene.plainChunk);
        ASSERT_NE(scene.own, scene.plain);
    }

    std::vector<float> expected(Outcome outcome) const
    {
        if (outcome == Outcome::unchanged)
            return scene.own;
        auto values = scene.plain;
        const auto bypass = static_cast<size_t>(indexOf(*plugin, "Bypass"));
        values[bypass] = scene.own[bypass];
        if (outcome == Outcome::plainBlockAloneGainAtDefault)
            values[static_cast<size_t>(indexOf(*plugin, "Output gain"))] =
                plugin->findParameter("Output gain")->getDefaultValue();
        return values;
    }

    std::unique_ptr<HostedPlugin> plugin;
    Scene scene;
};

// A host restores a project's state on its UI thread, which often has a small stack: whatever the state holds,
// the restore returns, reads no more of it than it can take, and the instance restores a plain state afterwards.
TEST_P(HostileStateTest, IsReadWithinItsLimitsOnASmallStack)
{
    const auto& hostile = GetParam();
    loadStateOnSmallStack(*plugin, withComponentChunk(scene.ownHostState, hostile.chunk(scene)));
    expectParameterValues(*plugin, expected(hostile.outcome));
    if (hostile.outcome == Outcome::unchanged)
    {
        EXPECT_TRUE(componentChunk(plugin->saveState()) == scene.ownChunk) << "the saved state is not the one held";
    }

    loadStateOnSmallStack(*plugin, scene.plainHostState);
    expectParameterValues(*plugin, scene.plain);
}

INSTANTIATE_TEST_SUITE_P(HostedState, HostileStateTest, ::testing::ValuesIn(hostileStates),
                         [](const ::testing::TestParamInfo<HostileState>& row) { return row.param.name; });

} // namespace
} // namespace vorlan::host::testing
