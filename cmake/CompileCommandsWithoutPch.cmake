# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the precompiled header out of the compile commands of the sources:
#   cmake -DBUILD=<build folder> -P cmake/CompileCommandsWithoutPch.cmake
# clang-tidy, given GCC's `-include .../cmake_pch.hxx`, finds the cmake_pch.hxx.gch beside it
# and stops at it ("not a PCH file"); without the option it reads each source as written, so
# an include the source forgot is found there too. Every build runs it (target
# compile_commands_without_pch) after CMake writes compile_commands.json; scripts/check runs it
# before clang-tidy. The commands that build the headers themselves keep theirs.
if(NOT EXISTS "${BUILD}/compile_commands.json")
    return()
endif()
file(READ "${BUILD}/compile_commands.json" commands)
string(REGEX REPLACE " -Winvalid-pch -include [^ \"]*/cmake_pch\\.hxx" "" plain "${commands}")
if(NOT plain STREQUAL commands)
    file(WRITE "${BUILD}/compile_commands.json" "${plain}")
endif()
