#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE runtime for the whole run: the message manager lives on this thread.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
