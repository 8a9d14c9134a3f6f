# Uses ccache when the machine has it; the build works the same without.
find_program(KORVANE_CCACHE ccache)
if(KORVANE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${KORVANE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KORVANE_CCACHE}")
endif()
