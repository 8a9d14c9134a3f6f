# The state-loading fuzzers. They need clang and its sanitizer runtimes, so they are built as a
# project of their own below this build folder by the tests themselves, then run briefly over their
# seed corpora, with every crashing input ever found replayed first: StateLoadingFuzz on the engine's
# restore and preset loading, HostStateLoadingFuzz on the whole state a host restores through the
# framework's VST3 wrapper. They share that build folder, so they run one after the other.
find_program(KORVANE_FUZZ_CC clang-14)
find_program(KORVANE_FUZZ_CXX clang++-14)

if(NOT KORVANE_FUZZ_CC OR NOT KORVANE_FUZZ_CXX)
    message(WARNING "clang-14 not found: the fuzz test is left out (scripts/setup.sh installs it)")
    return()
endif()

set(KORVANE_FUZZ_SECONDS 60 CACHE STRING "How long the state-loading fuzz test fuzzes, in seconds")

add_test(NAME StateLoadingFuzz
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh"
            "${KORVANE_FUZZ_CC}" "${KORVANE_FUZZ_CXX}" "${CMAKE_BINARY_DIR}/fuzz" "${KORVANE_FUZZ_SECONDS}")

set(KORVANE_HOST_FUZZ_SECONDS 30 CACHE STRING "How long the host-state fuzz test fuzzes, in seconds")

add_test(NAME HostStateLoadingFuzz
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh"
            "${KORVANE_FUZZ_CC}" "${KORVANE_FUZZ_CXX}" "${CMAKE_BINARY_DIR}/fuzz" "${KORVANE_HOST_FUZZ_SECONDS}"
            KorvaneHostStateFuzz "${CMAKE_SOURCE_DIR}/tests/fuzz/host-state")
set_tests_properties(StateLoadingFuzz HostStateLoadingFuzz PROPERTIES TIMEOUT 1800 LABELS fuzz RESOURCE_LOCK fuzzBuild)
