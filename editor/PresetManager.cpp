#include "PresetManager.h"
#include "ParameterIds.h"

#include <algorithm>

namespace
{
constexpr const char* companyFolderName = "Quellory";
constexpr const char* presetFolderName = "Presets";

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The listing takes every entry that does not lead to a folder for a file: a symbolic link too,
// also when it leads nowhere.
bool isListedAsFile (const juce::File& file)
{
    return (file.exists() || file.isSymbolicLink()) && ! file.isDirectory();
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& productName)
    : apvts (parameterTree)
{
    presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile (companyFolderName)
                       .getChildFile (productName)
                       .getChildFile (presetFolderName);
    presetFolder.createDirectory();

    const auto add = [this] (const char* name, float trim, float ironValue, float driveValue, float characterValue,
                             float toneValue, float mixValue, float outputValue, float toneCustomValue)
    {
        addFactory (name, { { ParameterIds::inputTrim, trim },
                            { ParameterIds::iron, ironValue },
                            { ParameterIds::drive, driveValue },
                            { ParameterIds::character, characterValue },
                            { ParameterIds::tone, toneValue },
                            { ParameterIds::mix, mixValue },
                            { ParameterIds::output, outputValue },
                            { ParameterIds::toneCustom, toneCustomValue } });
    };

    add ("General / Analog Texture",        0.0f, 35.0f, 1.0f, 0.28f, 0.57f, 100.0f,  0.0f, 0.0f);
    add ("Vocal / Edge Pop",                0.0f, 15.0f, 6.0f, 0.7f,  0.7f,  100.0f, -1.0f, 1.0f);
    add ("Vocal / Warm Tube",               0.0f, 30.0f, 4.0f, 0.3f,  0.4f,  100.0f,  0.0f, 0.0f);
    add ("Vocal / Rap Edge",                0.0f, 22.0f, 4.0f, 0.58f, 0.62f,  90.0f, -0.5f, 1.0f);
    add ("Guitar / Acoustic Shine",         0.0f, 20.0f, 5.0f, 0.5f,  0.8f,   80.0f, -1.0f, 1.0f);
    add ("Guitar / Acoustic Air Strum",     0.0f, 18.0f, 2.5f, 0.48f, 0.78f,  85.0f, -0.5f, 1.0f);
    add ("Guitar / Electric Bite",          0.0f, 40.0f, 8.0f, 0.6f,  0.6f,  100.0f, -2.0f, 0.0f);
    add ("Guitar Mic / SM58 Amp Polish",   -3.0f, 25.0f, 2.0f, 0.52f, 0.6f,  100.0f,  0.0f, 1.0f);
    add ("Bass / Punch Finger",             0.0f, 38.0f, 7.5f, 0.62f, 0.42f,  78.0f,  0.0f, 1.0f);
    add ("Drums / Punchy Kit",              0.0f, 25.0f, 7.0f, 0.8f,  0.8f,   70.0f, -1.0f, 0.0f);
    add ("Drums / Overhead Glow",           0.0f, 10.0f, 3.0f, 0.4f,  0.9f,   90.0f, -2.0f, 1.0f);
    add ("Strings / Cinematic Warmth",      0.0f, 35.0f, 5.0f, 0.4f,  0.4f,  100.0f, -1.0f, 0.0f);
    add ("Strings / Airy Strings",          0.0f, 15.0f, 4.0f, 0.5f,  0.85f, 100.0f, -2.0f, 1.0f);
    add ("Horns / Brassy Shine",            0.0f, 35.0f, 3.0f, 0.55f, 0.66f, 100.0f,  0.0f, 1.0f);
    add ("Master / Glue & Shine",           0.0f, 25.0f, 4.0f, 0.5f,  0.6f,  100.0f,  0.0f, 0.0f);
    add ("Master / Tape-ish Warmth",        0.0f, 20.0f, 5.0f, 0.4f,  0.45f, 100.0f, -0.5f, 0.0f);
    add ("Master / Glue Satin",             0.0f, 28.0f, 3.0f, 0.45f, 0.58f, 100.0f,  0.0f, 0.0f);

    refreshUserList();
}

void PresetManager::addFactory (const juce::String& name, std::initializer_list<std::pair<const char*, float>> values)
{
    factoryNames.add (name);

    juce::NamedValueSet set;
    for (const auto& [parameterId, value] : values)
        set.set (juce::Identifier (parameterId), static_cast<double> (value));

    factoryValues.push_back (set);
}

void PresetManager::refreshUserList()
{
    userNames.clear();

    auto files = presetFolder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension);

    // By path ignoring case, on every platform (the framework's own File ordering heeds case where
    // the file system does); names that differ in case alone keep a fixed order.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto byUpperCase = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return byUpperCase != 0 ? byUpperCase < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });

    // A file that its listed name would not lead back to (".korvane" listed as itself, "..korvane"
    // as ".") could be neither loaded nor deleted from the menu.
    for (const auto& file : files)
        if (const auto name = file.getFileNameWithoutExtension(); fileInFolder (name) == file)
            userNames.add (name);
}

void PresetManager::loadFactoryPreset (const juce::String& name)
{
    const auto index = factoryNames.indexOf (name);

    if (index < 0)
        return;

    for (const auto& entry : factoryValues[static_cast<size_t> (index)])
    {
        const auto parameterId = entry.name.toString();
        auto* parameter = apvts.getParameter (parameterId);

        if (parameter == nullptr)
            continue;

        const auto value = static_cast<float> (static_cast<double> (entry.value));
        const auto normalised = juce::jlimit (0.0f, 1.0f, apvts.getParameterRange (parameterId).convertTo0to1 (value));

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}

void PresetManager::loadUserPreset (const juce::String& name)
{
    const auto file = fileInFolder (name);

    if (file == juce::File())
        return;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return;

    juce::MemoryBlock content;
    stream.readIntoMemoryBlock (content, maxPresetFileBytes);

    // A preset restores exactly like a state from the host: the same bounded reader, and the
    // parameters that the file does not name keep their values.
    apvts.processor.setStateInformation (content.getData(), static_cast<int> (content.getSize()));
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    // A typed name must also be safe and portable as a file name; a listed one need only name a
    // file in the folder.
    const auto file = isSafeNewPresetName (name) ? fileInFolder (name) : juce::File();

    if (file == juce::File())
        return false;

    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    stream.setPosition (0);
    stream.truncate();

    apvts.copyState().writeToStream (stream);
    refreshUserList();
    return true;
}

bool PresetManager::deleteUserPreset (const juce::String& name)
{
    const auto file = fileInFolder (name);

    if (file == juce::File() || ! isListedAsFile (file))
        return false;

    // On a symbolic link this removes the link itself, never what it leads to.
    const auto deleted = file.deleteFile();
    refreshUserList();
    return deleted;
}

bool PresetManager::isSafeNewPresetName (const juce::String& name)
{
    if (name.startsWithChar ('~'))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || isControlCharacter (c))
            return false;
    }

    return true;
}

juce::File PresetManager::fileInFolder (const juce::String& name) const
{
    // No name may reach a file outside the preset folder. The name is taken literally, as the
    // listing made it from a file name (getChildFile would read a leading "~" as another home
    // folder), and must come out as exactly that file name directly in the folder.
    if (name.isEmpty() || name == "." || name == "..")
        return {};

    const auto fileName = name + fileExtension;
    const juce::File file { presetFolder.getFullPathName() + juce::File::getSeparatorString() + fileName };

    return file.getParentDirectory() == presetFolder && file.getFileName() == fileName ? file : juce::File();
}
