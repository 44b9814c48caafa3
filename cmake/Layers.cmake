# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the house, lowest first. A file may include headers of its own folder and of
# folders of a lower layer, never of a higher one or of another folder on its own layer; the
# one exception is the window families of src/ui, which open one another (the main window
# opens them all). Everything below platform/qt is logic: standard C++ only, no Qt.
# A new folder of src/ goes into this table; until it does, cmake/CheckLayers.cmake fails
# and names it.
set(RQ_LAYERS
    platform 0
    settings 1
    localisation 1
    core 2
    formats 3
    export 4
    import 4
    map 5
    sources 5
    edit 5
    duplicates 5
    devices 6
    platform/qt 7
    widgets 7
    ui/common 8
    ui 9
    apps 10)
set(RQ_LOGIC_TOP 6)

# rq_layer_folder(PATH OUT): the layer folder of a path below src/ or apps/ (or of an include
# written by path from src/): "platform/qt" and "ui/common" stand alone, every other window
# family is "ui/<family>", every program "apps/<program>", else the first folder.
function(rq_layer_folder path out)
    string(REGEX MATCH "^[^/]+" first "${path}")
    if(path MATCHES "^platform/qt/")
        set(folder platform/qt)
    elseif(path MATCHES "^(ui|apps)/([^/]+)/")
        set(folder "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    else()
        set(folder "${first}")
    endif()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# rq_layer_rank(FOLDER OUT): the layer of a folder, or "" when the table does not know it.
function(rq_layer_rank folder out)
    set(key "${folder}")
    if(folder MATCHES "^ui/" AND NOT folder STREQUAL "ui/common")
        set(key ui)
    elseif(folder MATCHES "^apps/")
        set(key apps)
    endif()
    set(rank "")
    list(LENGTH RQ_LAYERS count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        list(GET RQ_LAYERS ${i} name)
        if(name STREQUAL key)
            math(EXPR j "${i} + 1")
            list(GET RQ_LAYERS ${j} rank)
            break()
        endif()
    endforeach()
    set(${out} "${rank}" PARENT_SCOPE)
endfunction()
