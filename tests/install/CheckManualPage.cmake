# Renders a manual page with groff's warnings on; any warning fails. Argument: -DPAGE=...
find_program(GROFF groff)
if(NOT GROFF)
    message(STATUS "groff not found: skipped")
    return()
endif()
execute_process(COMMAND "${GROFF}" -ww -man -Tutf8 "${PAGE}" RESULT_VARIABLE result
    OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${PAGE}: ${result}\n${warnings}")
endif()
message(STATUS "${PAGE} renders without warnings")
