# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers for the window libraries (src/ui, src/widgets): every one of their sources
# parses Qt Widgets again, a third or more of its compile, in the normal build and the package
# build alike. A library gets them only when it has two sources or more: building the header
# costs about one parse, which a one-source library would pay for nothing.
#
# The test programs have none: with gtest's header precompiled, GCC 12 no longer keeps its
# false -Warray-bounds and -Wstringop-overflow warnings inside the standard headers to itself
# (ten test sources failed under -Werror), and the fix is not the tests' to make.
#
# clang-tidy reads the sources without them (the compile commands are rewritten,
# cmake/CompileCommandsWithoutPch.cmake), so an include a source forgot still fails there.
option(RADARQUILL_PCH "Precompiled headers for the window libraries" ON)

set(RQ_PCH_WINDOW_HEADERS
    <QAbstractButton> <QApplication> <QCheckBox> <QComboBox> <QGroupBox> <QHBoxLayout>
    <QItemSelectionModel> <QLabel> <QLineEdit> <QListView> <QPainter> <QPushButton>
    <QRadioButton> <QTableView> <QTimer> <QVBoxLayout> <QWidget> <string> <vector>)

# The headers for every library below the folder that has the sources to gain from them.
function(rq_precompile_window_headers dir)
    if(NOT RADARQUILL_PCH)
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        if(count GREATER_EQUAL 2)
            target_precompile_headers(${target} PRIVATE ${RQ_PCH_WINDOW_HEADERS})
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
