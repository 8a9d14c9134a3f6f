# The headless VST3 host: a second, separate build of the framework with VST3 hosting switched on,
# loading the built bundle the way a DAW does. Its hosting code lives in one library shared by the
# host program and the host tests, so that framework build is compiled once for both.
find_package(X11 REQUIRED)

add_library(KorvaneHostCore STATIC
    "${CMAKE_SOURCE_DIR}/tools/host/Vst3Module.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/Vst3Instance.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/ChunkedMemoryStream.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/PluginLoader.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/DemoSignal.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/OfflineRenderer.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/WindowCapture.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/EditorSession.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/HostDisplay.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/ViewInput.cpp"
    "${CMAKE_SOURCE_DIR}/tools/host/HostReport.cpp")

target_include_directories(KorvaneHostCore PUBLIC
    "${CMAKE_SOURCE_DIR}/tools/host"
    "${CMAKE_SOURCE_DIR}/tools/common"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

# The host drives the message loop itself while a view is open, which needs the framework's
# dispatch loop.
set(korvaneHostJuceDefinitions ${KORVANE_JUCE_DEFINITIONS})
list(REMOVE_ITEM korvaneHostJuceDefinitions JUCE_MODAL_LOOPS_PERMITTED=0)

target_compile_definitions(KorvaneHostCore PUBLIC
    ${korvaneHostJuceDefinitions}
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1)

# The framework's modules are source libraries: linked privately they compile into this library
# alone, and the programs on top see their headers through the include directories below.
target_link_libraries(KorvaneHostCore
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        X11::X11
        ${CMAKE_DL_LIBS})

set(korvaneHostCoreIncludes "$<TARGET_PROPERTY:KorvaneHostCore,INCLUDE_DIRECTORIES>")
set(korvaneHostCoreDefinitions "$<TARGET_PROPERTY:KorvaneHostCore,COMPILE_DEFINITIONS>")

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(KorvaneHostCore PUBLIC ZLIB::ZLIB PNG::PNG JPEG::JPEG)

add_dependencies(KorvaneHostCore Korvane_VST3)

add_executable(KorvaneHost "${CMAKE_SOURCE_DIR}/tools/host/Main.cpp")
target_include_directories(KorvaneHost PRIVATE ${korvaneHostCoreIncludes})
target_compile_definitions(KorvaneHost PRIVATE ${korvaneHostCoreDefinitions})
target_link_libraries(KorvaneHost PRIVATE KorvaneHostCore)
set_target_properties(KorvaneHost PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/KorvaneHost_artefacts")

# The engine run in-process on a file, as the reference the hosted plug-in must match sample for
# sample. It links the plug-in's own shared-code library, never the hosting build.
add_executable(KorvaneReference "${CMAKE_SOURCE_DIR}/tools/reference/Main.cpp")
target_include_directories(KorvaneReference PRIVATE
    "$<TARGET_PROPERTY:Korvane,INCLUDE_DIRECTORIES>"
    "${CMAKE_SOURCE_DIR}/tools/common")
target_compile_definitions(KorvaneReference PRIVATE "$<TARGET_PROPERTY:Korvane,COMPILE_DEFINITIONS>")
target_link_libraries(KorvaneReference PRIVATE Korvane)
set_target_properties(KorvaneReference PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/KorvaneHost_artefacts")

# The view's fixed size is checked once the plug-in has an editor of its own; until then the
# framework's generic editor stands in and only the opening and closing are checked.
if(EXISTS "${CMAKE_SOURCE_DIR}/editor/PluginEditor.cpp")
    set(korvaneHasOwnEditor 1)
else()
    set(korvaneHasOwnEditor 0)
endif()

file(GLOB korvaneHostTestSources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/host/*.cpp")
add_executable(KorvaneHostTests ${korvaneHostTestSources})
target_include_directories(KorvaneHostTests PRIVATE ${korvaneHostCoreIncludes} "${CMAKE_SOURCE_DIR}/tests/host")
target_link_libraries(KorvaneHostTests PRIVATE KorvaneHostCore GTest::gtest)
target_compile_definitions(KorvaneHostTests PRIVATE
    ${korvaneHostCoreDefinitions}
    "KORVANE_TEST_BUNDLE=\"${KORVANE_VST3_BUNDLE}\""
    "KORVANE_TEST_OUTPUT_DIR=\"${CMAKE_BINARY_DIR}/test-output\""
    "KORVANE_REFERENCE_PATH=\"$<TARGET_FILE:KorvaneReference>\""
    "KORVANE_HAS_OWN_EDITOR=${korvaneHasOwnEditor}")
add_dependencies(KorvaneHostTests KorvaneReference)

# Tests that drive the real pointer need the virtual display to themselves, and the restores of
# crafted states of many megabytes are timed against a hang guard: these run alone.
set(korvaneSerialHostTests "HostViewInput.*:HostDamagedState.LargeCrafted*")
gtest_discover_tests(KorvaneHostTests
    TEST_FILTER "-${korvaneSerialHostTests}"
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS host)
gtest_discover_tests(KorvaneHostTests
    TEST_FILTER "${korvaneSerialHostTests}"
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS host RUN_SERIAL TRUE)
