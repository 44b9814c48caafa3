# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers where every source parses the same big headers again: gtest in every test
# program, Qt Widgets in the window libraries and the window tests. Parsing them was a third to
# a half of each such source's compile (gtest alone about 2.5 s of processor time, Qt Widgets
# more), in the normal build, the sanitizer build and the package build alike.
#
# A target gets one only when it has two sources or more: building the header costs about one
# parse, so a one-source program would pay it for nothing. The headers only ever come first in
# a source that already includes what it uses; clang-tidy reads the sources without them (the
# compile commands are rewritten, cmake/CompileCommandsWithoutPch.cmake), so an include a
# source forgot still fails there.
option(RADARQUILL_PCH "Precompiled headers for the test programs and the window libraries" ON)

set(RQ_PCH_TEST_HEADERS <gtest/gtest.h> <filesystem> <string> <vector>)
set(RQ_PCH_WINDOW_HEADERS
    <QAbstractButton> <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QHBoxLayout>
    <QItemSelectionModel> <QLabel> <QLineEdit> <QListView> <QPainter> <QPushButton>
    <QRadioButton> <QTableView> <QTimer> <QVBoxLayout> <QWidget> <string> <vector>)
set(RQ_PCH_WINDOW_TEST_HEADERS ${RQ_PCH_TEST_HEADERS} ${RQ_PCH_WINDOW_HEADERS} <QSignalSpy> <QTest>)

function(rq_pch_source_count target out)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    set(${out} ${count} PARENT_SCOPE)
endfunction()

# rq_precompile_headers(TARGET HEADERS...): the headers for the target, if it has the sources
# to gain from them.
function(rq_precompile_headers target)
    if(NOT RADARQUILL_PCH)
        return()
    endif()
    rq_pch_source_count(${target} count)
    if(count GREATER_EQUAL 2)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

# Every library below the folder (the window libraries: src/ui, src/widgets).
function(rq_precompile_window_headers dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "_LIBRARY$" AND NOT type STREQUAL "INTERFACE_LIBRARY")
            rq_precompile_headers(${target} ${RQ_PCH_WINDOW_HEADERS})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        rq_precompile_window_headers(${subdir})
    endforeach()
endfunction()

if(RADARQUILL_PCH AND CMAKE_EXPORT_COMPILE_COMMANDS)
    add_custom_target(compile_commands_without_pch ALL
        COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/CompileCommandsWithoutPch.cmake
        COMMENT "Compile commands for clang-tidy without the precompiled headers")
endif()
