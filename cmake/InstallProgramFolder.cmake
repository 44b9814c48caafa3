# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the shipped program folder (SOURCE) into the build's program folder (TARGET).
# A file that is already there is left alone: users' camera files and exports live in that tree.
file(GLOB_RECURSE shipped RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(rel IN LISTS shipped)
    get_filename_component(name ${rel} NAME)
    if(name STREQUAL ".gitkeep")
        continue()
    endif()
    if(NOT EXISTS ${TARGET}/${rel})
        get_filename_component(dir ${TARGET}/${rel} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(COPY_FILE ${SOURCE}/${rel} ${TARGET}/${rel})
    endif()
endforeach()
foreach(dir asc txt import/ov2 import/txt demo/asc_demo demo/txt_demo lang)
    file(MAKE_DIRECTORY ${TARGET}/${dir})
endforeach()
