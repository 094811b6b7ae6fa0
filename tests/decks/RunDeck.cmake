# Runs one deck through `tavro --batch` in a fresh folder and compares its print file (and punch
# file, when one is expected) byte for byte with the expected ones.
#   cmake -DTAVRO=... -DDECK=... -DWORKDIR=... -DEXPECTED_PRN=... [-DEXPECTED_PUN=...] -P RunDeck.cmake
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(arguments --batch --timeout 120)
if(EXPECTED_PUN)
  list(APPEND arguments --punch PUNCH.PUN)
endif()
execute_process(COMMAND "${TAVRO}" ${arguments} "${DECK}"
  WORKING_DIRECTORY "${WORKDIR}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavro ended with status ${status}:\n${errors}")
endif()

function(compare actual expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${actual}" "${expected}"
    RESULT_VARIABLE different)
  if(different)
    find_program(DIFF diff)
    if(DIFF)
      execute_process(COMMAND "${DIFF}" -u "${expected}" "${actual}" OUTPUT_VARIABLE shown)
    endif()
    message(FATAL_ERROR "${actual} differs from ${expected}\n${shown}")
  endif()
endfunction()

compare("${WORKDIR}/TAVRO.PRN" "${EXPECTED_PRN}")
if(EXPECTED_PUN)
  compare("${WORKDIR}/PUNCH.PUN" "${EXPECTED_PUN}")
endif()
