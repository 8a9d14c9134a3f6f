#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager and the leak detector live for the whole test run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
