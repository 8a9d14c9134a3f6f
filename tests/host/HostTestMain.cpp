#include "HostDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The hosting side's message manager lives for the whole run, as in a DAW.
int main (int argc, char** argv)
{
    HostDisplay::initialise();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
