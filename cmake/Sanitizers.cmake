# KORVANE_SANITIZE=ON builds the whole tree (the plug-in, its bundle, the headless host and the tests)
# with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, for a test run of its own in a
# separate build folder. Include it after the framework's modules and before any target is made, so
# that every target is instrumented.
option(KORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer for a test run" OFF)

if(NOT KORVANE_SANITIZE)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "KORVANE_SANITIZE expects g++ and its sanitizer runtimes")
endif()

# -O1, as the sanitizers advise, and line tables, enough for reports with file and line: at -O3 the
# instrumented framework takes twice as long to build. Configure it as RelWithDebInfo: a Release
# configuration adds the framework's own -O3 after these options.
set(korvaneSanitizers "-fsanitize=address,undefined")
add_compile_options(${korvaneSanitizers} -O1 -g1 -fno-omit-frame-pointer)
add_link_options(${korvaneSanitizers})

# The framework's bundled copy of HarfBuzz shapes text for the editor and nothing else; instrumented,
# it alone would take a sixth of this build's time.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics_Harfbuzz.cpp"
    PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")

# Gives every program of the tree the run-time options and suppressions of tests/sanitizers, so that
# the test discovery at build time, the bundle's manifest helper and CTest all run alike; call it
# after every target has been made.
function(korvane_add_sanitizer_defaults)
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/sanitizers/SanitizerDefaults.cpp")
            target_compile_definitions(${target} PRIVATE
                "KORVANE_SANITIZER_SUPPRESSIONS=\"${CMAKE_SOURCE_DIR}/tests/sanitizers\"")
        endif()
    endforeach()
endfunction()
