#pragma once

#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

namespace HostTestSupport
{
/** The bundle built in this build tree. */
inline juce::File bundle()
{
    return juce::File (KORVANE_TEST_BUNDLE);
}

/** Where the tests leave what a person may want to look at afterwards, such as screenshots. */
inline juce::File outputFolder()
{
    const juce::File folder (KORVANE_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

/** The bundle's module, loaded once for the whole run like a host keeps it. */
inline const Vst3Module& module()
{
    static const Vst3Module loaded (bundle());
    return loaded;
}
} // namespace HostTestSupport
