# The state-loading fuzzer. It needs clang and its sanitizer runtimes, so it is built as a project
# of its own below this build folder by the test itself, then run briefly over its seed corpus,
# with every crashing input ever found replayed first.
find_program(KORVANE_FUZZ_CC clang-14)
find_program(KORVANE_FUZZ_CXX clang++-14)

if(NOT KORVANE_FUZZ_CC OR NOT KORVANE_FUZZ_CXX)
    message(WARNING "clang-14 not found: the fuzz test is left out (scripts/setup.sh installs it)")
    return()
endif()

set(KORVANE_FUZZ_SECONDS 60 CACHE STRING "How long each test run fuzzes, in seconds")

add_test(NAME StateLoadingFuzz
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh"
            "${KORVANE_FUZZ_CC}" "${KORVANE_FUZZ_CXX}" "${CMAKE_BINARY_DIR}/fuzz" "${KORVANE_FUZZ_SECONDS}")
set_tests_properties(StateLoadingFuzz PROPERTIES TIMEOUT 1800 LABELS fuzz)
