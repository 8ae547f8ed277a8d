#include "EditorWindow.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The hosted plug-in is created and driven on this thread, which owns the message manager.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Before JUCE touches Xlib: the window tests open real X windows.
    vorlan::host::prepareXlib();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
