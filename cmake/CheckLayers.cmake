# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an include crosses the layers of cmake/Layers.cmake the wrong way, or when the
# logic includes a Qt header. Run as a test (label logic) and by scripts/check:
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
if(NOT ROOT)
    get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/src/*.h.in ${ROOT}/apps/*.h ${ROOT}/apps/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
    # Paths below src/ are written without it, as the includes are; programs keep "apps/".
    string(REGEX REPLACE "^src/" "" path "${source}")
    rq_layer_folder("${path}" folder)
    rq_layer_rank("${folder}" rank)
    if(rank STREQUAL "")
        list(APPEND faults "${source}: the folder ${folder} has no layer in cmake/Layers.cmake")
        continue()
    endif()
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
        if(rank LESS_EQUAL RQ_LOGIC_TOP AND line MATCHES "<Q")
            list(APPEND faults "${source}: the logic includes Qt (<${header}>)")
            continue()
        endif()
        if(NOT header MATCHES "/")
            continue() # a header of the same folder
        endif()
        rq_layer_folder("${header}" target)
        rq_layer_rank("${target}" target_rank)
        if(target_rank STREQUAL "" OR target STREQUAL folder)
            continue() # not a header of ours (gtest/gtest.h), or the same folder
        endif()
        if(target_rank LESS rank)
            continue()
        endif()
        if(rank EQUAL target_rank AND folder MATCHES "^ui/" AND target MATCHES "^ui/")
            continue() # window families open one another
        endif()
        list(APPEND faults "${source}: ${folder} (layer ${rank}) includes ${header} of ${target} (layer ${target_rank})")
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the layers (cmake/Layers.cmake):\n  ${text}")
endif()
list(LENGTH sources checked)
message(STATUS "Layers hold in ${checked} files of src/ and apps/")
