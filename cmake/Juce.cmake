# Locates the JUCE 8 module tree that scripts/setup.sh unpacked and loads JUCE's CMake helpers
# without JUCEConfig.cmake, which imports a juceaide binary that cannot run on this platform.
set(KORVANE_JUCE_PREFIX "${CMAKE_SOURCE_DIR}/.deps/juce" CACHE PATH "Unpacked JUCE packages")
set(JUCE_MODULES_DIR "${KORVANE_JUCE_PREFIX}/usr/share/juce/modules" CACHE INTERNAL "JUCE modules")

file(GLOB korvaneJuceCmakeDir LIST_DIRECTORIES true "${KORVANE_JUCE_PREFIX}/usr/lib/*/cmake/JUCE-8.*")
if(NOT korvaneJuceCmakeDir OR NOT EXISTS "${JUCE_MODULES_DIR}/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE 8 not found under ${KORVANE_JUCE_PREFIX}: run scripts/setup.sh first")
endif()
list(GET korvaneJuceCmakeDir 0 korvaneJuceCmakeDir)

include("${korvaneJuceCmakeDir}/JUCEModuleSupport.cmake")
include("${korvaneJuceCmakeDir}/JUCEUtils.cmake")

set(KORVANE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils
    juce_audio_plugin_client juce_dsp)

foreach(module IN LISTS KORVANE_JUCE_MODULES)
    juce_add_module("${JUCE_MODULES_DIR}/${module}" ALIAS_NAMESPACE juce)
endforeach()

# Debian strips JUCE's bundled codecs; the system libraries stand in for zlib, libpng and libjpeg.
set(KORVANE_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
