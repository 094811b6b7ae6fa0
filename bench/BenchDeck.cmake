# Makes a benchmark's two decks from its assembled program:
#   cmake -DPROGRAM=<deck> [-DCARDS=<n>] -DOUTPUT=<deck> -DSIMH_OUTPUT=<deck> -P BenchDeck.cmake
# OUTPUT is the program followed, when CARDS is given, by n generated data cards and a card with
# * in column 1 that ends them. SIMH_OUTPUT holds the same cards in SimH's card code.
foreach(arg PROGRAM OUTPUT SIMH_OUTPUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "BenchDeck.cmake needs -D${arg}=...")
  endif()
endforeach()

configure_file("${PROGRAM}" "${OUTPUT}" COPYONLY)

if(CARDS)
  # Every card but the blank-free number in columns 1-5 cycles through all the characters a card
  # can carry, shifted by one per card, so every character turns up in every column.
  set(chars "1234567890#@:>/STUVWXYZr,%=\\-JKLMNOPQR!$*);+&ABCDEFGHI?.o(<g")
  string(LENGTH "${chars}" count)
  string(REPEAT "${chars}" 3 ring)
  set(cards "")
  foreach(i RANGE 1 ${CARDS})
    math(EXPR start "${i} % ${count}")
    string(SUBSTRING "${ring}" ${start} 74 text)
    math(EXPR number "100000 + ${i}")
    string(SUBSTRING "${number}" 1 5 number)
    string(APPEND cards "${number} ${text}\n")
    # Appending to one long string gets slow: write it out in pieces.
    math(EXPR piece "${i} % 500")
    if(piece EQUAL 0)
      file(APPEND "${OUTPUT}" "${cards}")
      set(cards "")
    endif()
  endforeach()
  file(APPEND "${OUTPUT}" "${cards}*END OF DATA\n")
endif()

# SimH's default character differs from ours for seven codes. The right parenthesis goes first:
# the lozenge becomes one.
file(READ "${OUTPUT}" deck)
foreach(pair ")=]" "(=[" "o=)" "r=|" "==~" "+=_" "g=}")
  string(SUBSTRING "${pair}" 0 1 ours)
  string(SUBSTRING "${pair}" 2 1 theirs)
  string(REPLACE "${ours}" "${theirs}" deck "${deck}")
endforeach()
file(WRITE "${SIMH_OUTPUT}" "${deck}")
