# SPDX-License-Identifier: GPL-3.0-or-later
# Runs cmake/CheckLayers.cmake (CHECK) over the planted tree (FIXTURE): every planted fault
# must be named, no allowed include may be.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")

set(faults
    "src/widgets/Up.cpp: widgets (layer 7) includes ui/common/WindowFont.h of ui/common (layer 8)"
    "src/core/WithQt.cpp: the logic includes Qt (<QString>)"
    "src/export/Sideways.cpp: export (layer 4) includes import/ImportRun.h of import (layer 4)"
    "src/newfolder/New.cpp: the folder newfolder has no layer in cmake/Layers.cmake"
    "src/platform/Up.cpp: platform (layer 0) includes core/AppState.h of core (layer 2)"
    "src/ui/common/UpToFamily.cpp: ui/common (layer 8) includes ui/main/frmMain.h of ui/main (layer 9)")
set(allowed
    src/formats/Down.cpp
    src/ui/map/Peer.cpp
    src/platform/qt/Adapter.cpp
    apps/tool/main.cpp)

# The edges of the allowed includes are listed, those of the faults are not.
set(edges
    "apps/tool (10) -> ui/main"
    "formats (3) -> core"
    "platform/qt (7) -> platform"
    "ui/map (9) -> ui/export")
set(not_edges "platform (0) ->" "export (4) ->" "widgets (7) ->" "ui/common (8) ->")

set(wrong "")
foreach(edge IN LISTS edges)
    string(FIND "${output}" "-- ${edge}" at)
    if(at EQUAL -1)
        list(APPEND wrong "edge not listed: ${edge}")
    endif()
endforeach()
foreach(edge IN LISTS not_edges)
    string(FIND "${output}" "-- ${edge}" at)
    if(NOT at EQUAL -1)
        list(APPEND wrong "a fault listed as an edge: ${edge}")
    endif()
endforeach()
if(status EQUAL 0)
    list(APPEND wrong "the check passed the planted tree")
endif()
foreach(fault IN LISTS faults)
    string(FIND "${output}" "${fault}" at)
    if(at EQUAL -1)
        list(APPEND wrong "not named: ${fault}")
    endif()
endforeach()
foreach(path IN LISTS allowed)
    string(FIND "${output}" "${path}:" at)
    if(NOT at EQUAL -1)
        list(APPEND wrong "named although allowed: ${path}")
    endif()
endforeach()
if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "${text}\nThe check said: ${output}")
endif()
