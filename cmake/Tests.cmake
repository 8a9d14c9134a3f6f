# In-process tests: the engine and the editor, linked against the same shared-code library as the
# plug-in. The editor's tests need a display; the test script runs CTest under a virtual one.
find_package(GTest REQUIRED)
find_package(X11 REQUIRED)
include(GoogleTest)

file(GLOB korvaneTestSources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*.cpp")
# The real-time test replaces the program's allocation functions, which the address sanitizer's own
# replacements exclude.
if(KORVANE_SANITIZE)
    list(FILTER korvaneTestSources EXCLUDE REGEX "/RealtimeAllocationTest\\.cpp$")
endif()
add_executable(KorvaneTests ${korvaneTestSources})

# The shared-code library keeps the framework's modules private; the tests see the same headers
# and definitions as the plug-in's own sources.
target_include_directories(KorvaneTests PRIVATE
    "$<TARGET_PROPERTY:Korvane,INCLUDE_DIRECTORIES>"
    "${CMAKE_SOURCE_DIR}/tests/unit")
target_compile_definitions(KorvaneTests PRIVATE
    "$<TARGET_PROPERTY:Korvane,COMPILE_DEFINITIONS>")
target_link_libraries(KorvaneTests PRIVATE Korvane GTest::gtest GTest::gmock X11::X11)

gtest_discover_tests(KorvaneTests
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS unit)
