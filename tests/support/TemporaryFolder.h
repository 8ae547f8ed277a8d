#pragma once

#include <juce_core/juce_core.h>

namespace vorlan::test
{

// A folder in the temp directory, removed again with the object. The name is unique across
// processes too: CTest runs many test processes at once.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const juce::String& prefix = "vorlan-test")
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile(prefix + "-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder()
    {
        folder.deleteRecursively();
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    juce::File file(const juce::String& relativePath) const
    {
        return folder.getChildFile(relativePath);
    }
    void write(const juce::String& relativePath, const juce::String& text) const
    {
        file(relativePath).getParentDirectory().createDirectory();
        file(relativePath).replaceWithText(text);
    }

    const juce::File folder;
};

} // namespace vorlan::test
