#pragma once

#include "HostedPlugin.h"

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
    juce::File folder = juce::File::createTempFile("vorlan-bundle");
};

} // namespace vorlan::host::testing
