# The plug-in: one shared-code library of Korvane's own sources, linked by the VST3 bundle and by
# the in-process tests alike.
set(KORVANE_PRODUCT_NAME "Korvane")

juce_add_plugin(Korvane
    PRODUCT_NAME "${KORVANE_PRODUCT_NAME}"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Quellory"
    COMPANY_WEBSITE "https://quellory.example"
    COMPANY_EMAIL ""
    PLUGIN_MANUFACTURER_CODE QELS
    PLUGIN_CODE KVN1
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Distortion
    VST3_AUTO_MANIFEST TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB korvaneSources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp")
target_sources(Korvane PRIVATE ${korvaneSources})
target_include_directories(Korvane PUBLIC
    "${CMAKE_SOURCE_DIR}/engine"
    "${CMAKE_SOURCE_DIR}/editor")

include(Resources)
korvane_embed_resources(Korvane)

# Mono to mono, then stereo to stereo; the wrapper starts the plug-in with the first.
target_compile_definitions(Korvane PUBLIC
    ${KORVANE_JUCE_DEFINITIONS}
    "JucePlugin_PreferredChannelConfigurations={1, 1}, {2, 2}")

# Every a * b + c of the signal chain rounds twice, as written; a fused multiply-add on a machine
# that has one would change the sound in the last bits.
target_compile_options(Korvane PUBLIC -ffp-contract=off)

target_link_libraries(Korvane
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Debian's JUCE links the system codecs in place of its bundled copies.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(Korvane PRIVATE ZLIB::ZLIB PNG::PNG JPEG::JPEG)

include(Sleef)
target_link_libraries(Korvane PRIVATE PkgConfig::SLEEF)

set(KORVANE_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Korvane_artefacts/${CMAKE_BUILD_TYPE}/VST3/Korvane.vst3"
    CACHE INTERNAL "The built VST3 bundle")
