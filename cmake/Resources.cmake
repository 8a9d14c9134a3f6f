# Embeds the SVG artwork from resources/ as BinaryData without juceaide: each file becomes a byte
# array in a generated source, named in the order of KORVANE_RESOURCE_FILES.
set(KORVANE_RESOURCE_FILES
    "${CMAKE_SOURCE_DIR}/resources/wordmark.svg"
    "${CMAKE_SOURCE_DIR}/resources/logo.svg")

function(korvane_embed_resources target)
    set(outDir "${CMAKE_BINARY_DIR}/generated/BinaryData")
    set(existing)
    foreach(resource IN LISTS KORVANE_RESOURCE_FILES)
        if(EXISTS "${resource}")
            list(APPEND existing "${resource}")
        endif()
    endforeach()
    add_custom_command(
        OUTPUT "${outDir}/BinaryData.h" "${outDir}/BinaryData.cpp"
        COMMAND "${CMAKE_COMMAND}" -DOUT_DIR=${outDir} "-DFILES=${existing}"
                -P "${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        DEPENDS ${existing} "${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake"
        VERBATIM)
    target_sources(${target} PRIVATE "${outDir}/BinaryData.cpp")
    target_include_directories(${target} PUBLIC "${outDir}")
endfunction()
