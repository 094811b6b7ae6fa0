# Runs one deck through `tavro --batch` in a fresh folder and compares its print file (and punch
# file, when one is expected) byte for byte with the expected ones.
#   cmake -DTAVRO=... -DDECK=... -DWORKDIR=... -DEXPECTED_PRN=... [-DEXPECTED_PUN=...]
#     [-DTAPES=N=FILE;...] [-DEXPECTED_TAPES=N=FILE;...] -P RunDeck.cmake
# TAPES are mounted with --tape: a FILE with a folder is copied into the run's folder first, a bare
# name is a blank tape made there. EXPECTED_TAPES: the tape saved from unit N (729IV-N.TAP).
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
set(arguments --batch --timeout 120)
if(EXPECTED_PUN)
  list(APPEND arguments --punch PUNCH.PUN)
endif()
foreach(tape ${TAPES})
  string(REGEX REPLACE "^([1-6])=(.*)$" "\\1" unit "${tape}")
  string(REGEX REPLACE "^([1-6])=(.*)$" "\\2" file "${tape}")
  get_filename_component(name "${file}" NAME)
  if(name STREQUAL file)
    file(WRITE "${WORKDIR}/${name}" "")
  else()
    file(COPY "${file}" DESTINATION "${WORKDIR}")
  endif()
  list(APPEND arguments --tape "${unit}=${name}")
endforeach()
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
foreach(tape ${EXPECTED_TAPES})
  string(REGEX REPLACE "^([1-6])=(.*)$" "\\1" unit "${tape}")
  string(REGEX REPLACE "^([1-6])=(.*)$" "\\2" file "${tape}")
  compare("${WORKDIR}/729IV-${unit}.TAP" "${file}")
endforeach()
