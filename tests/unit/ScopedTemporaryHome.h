#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points the user's home folder, and with it the application-data folder, at a fresh temporary
// folder, so that nothing a test does, nor a name that escapes the preset folder, can reach the
// real ones. On Linux the framework finds the application-data folder as ~/.config.
class ScopedTemporaryHome final
{
public:
    ScopedTemporaryHome()
        : previousConfigHome (read ("XDG_CONFIG_HOME")),
          previousHome (read ("HOME"))
    {
        getConfigFolder().createDirectory();
        setenv ("HOME", getHomeFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", getConfigFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        restore ("XDG_CONFIG_HOME", previousConfigHome);
        restore ("HOME", previousHome);
        root.deleteRecursively();
    }

    juce::File getRoot() const { return root; }
    juce::File getHomeFolder() const { return root.getChildFile ("home"); }
    juce::File getConfigFolder() const { return getHomeFolder().getChildFile (".config"); }

    juce::File getPresetFolder() const
    {
        return getConfigFolder().getChildFile ("Quellory").getChildFile ("Korvane").getChildFile ("Presets");
    }

private:
    static std::optional<std::string> read (const char* name)
    {
        if (const auto* value = std::getenv (name))
            return value;

        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    // Unique per process: CTest runs the tests side by side.
    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("korvane-presets-" + juce::Uuid().toString()) };
    std::optional<std::string> previousConfigHome;
    std::optional<std::string> previousHome;
};
