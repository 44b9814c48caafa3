# SPDX-License-Identifier: GPL-3.0-or-later
# Runs PROGRAM with ARGUMENTS (a ;-list) and fails unless it exits with 0 and its standard
# output matches EXPECT: PASS_REGULAR_EXPRESSION alone would pass a program that printed the
# text and then failed.
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "exit status ${status}, not 0\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "stdout does not match ${EXPECT}:\n${out}")
endif()
