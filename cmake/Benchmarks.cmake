# The speed of the engine's block against the floor of its design (the oversampler and the tangents
# alone); a separate program, never run by CTest.
find_package(benchmark REQUIRED)

add_executable(KorvaneBenchmarks "${CMAKE_SOURCE_DIR}/tools/benchmarks/ProcessorBenchmark.cpp")

target_include_directories(KorvaneBenchmarks PRIVATE "$<TARGET_PROPERTY:Korvane,INCLUDE_DIRECTORIES>")
target_compile_definitions(KorvaneBenchmarks PRIVATE "$<TARGET_PROPERTY:Korvane,COMPILE_DEFINITIONS>")
target_link_libraries(KorvaneBenchmarks PRIVATE Korvane benchmark::benchmark)
set_target_properties(KorvaneBenchmarks PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
