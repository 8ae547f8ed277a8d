#pragma once

#include "HostedPlugin.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

namespace vorlan::host::testing
{

inline juce::File builtBundle()
{
    return juce::File(VORLAN_BUNDLE_PATH);
}

// Loads the freshly built bundle; fails the test when it cannot.
inline std::unique_ptr<HostedPlugin> loadBuiltBundle(double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto plugin = HostedPlugin::load(builtBundle(), rate, block, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

// A copy of the built bundle whose Resources folder the test fills itself.
class BundleCopy
{
public:
    BundleCopy()
    {
        folder.createDirectory();
        builtBundle().copyDirectoryTo(bundle());
        resources().deleteRecursively();
        resources().createDirectory();
        // JUCE's own manifest stays: only the instrument's files are the test's.
        builtBundle()
            .getChildFile("Contents/Resources/moduleinfo.json")
            .copyFileTo(resources().getChildFile("moduleinfo.json"));
    }
    ~BundleCopy()
    {
        folder.deleteRecursively();
    }

    juce::File bundle() const
    {
        return folder.getChildFile("VorlanLabEngine.vst3");
    }
    juce::File resources() const
    {
        return bundle().getChildFile("Contents/Resources");
    }

private:
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("vorlan-bundle-" + juce::Uuid().toDashedString());
};

} // namespace vorlan::host::testing

namespace vorlan::host::testing
{

// The host's state wraps the plug-in's component chunk (our block, then the wrapper's
// bypass block) as base64 text of an "IComponent" element.
inline juce::MemoryBlock componentChunk(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            chunk.fromBase64Encoding(component->getAllSubText());
    return chunk;
}

inline juce::MemoryBlock withComponentChunk(const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml == nullptr)
        return {};
    if (auto* component = xml->getChildByName("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement(chunk.toBase64Encoding());
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

// The plug-in's own state XML inside a component chunk.
inline std::unique_ptr<juce::XmlElement> pluginXml(const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
}

// The plug-in's own block at the start of a component chunk, without the wrapper's block after it.
inline juce::MemoryBlock pluginBlockIn(const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*>(chunk.getData());
    return juce::MemoryBlock(bytes, static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4)) + 9);
}

// A component chunk whose plug-in block is replaced by these bytes, keeping the wrapper's block.
inline juce::MemoryBlock chunkWithPluginBlock(const juce::MemoryBlock& chunk, const juce::MemoryBlock& pluginBlock)
{
    const auto ownSize = pluginBlockIn(chunk).getSize();
    juce::MemoryBlock result(pluginBlock);
    result.append(static_cast<const char*>(chunk.getData()) + ownSize, chunk.getSize() - ownSize);
    return result;
}

inline juce::MemoryBlock pluginBlockOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// Every host parameter's value, in the host's order.
inline std::vector<float> parameterValues(HostedPlugin& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.instance().getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// Restores a host state as a host restores a project on its UI thread, here a thread with a small stack, while
// this thread, which owns the host's message manager, serves the messages the restore waits for.
inline void loadStateOnSmallStack(HostedPlugin& plugin, const juce::MemoryBlock& hostState)
{
    test::runOnSmallStack([&] { plugin.loadState(hostState); }, test::smallStackBytes,
                          [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); });
}

} // namespace vorlan::host::testing
