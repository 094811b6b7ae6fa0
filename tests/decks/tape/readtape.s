* READTAPE: reads the records of tape unit 1 with their word marks into the print area and prints
* each with its word-mark line (W with a lozenge), until a record with * in its first position;
* then rewinds the tape. It reads no tape mark, so SimH's 1401 runs it the same way.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
READ     RTW  1,201
         BCE  DONE,201,*
         W
         W    o                   ; the word marks of the record
         CS   332
         CS
         A    +1,COUNT
         B    READ
DONE     CS   332
         CS
         MCW  @RECORDS READ@,212
         MCW  COUNT,216
         W
         RWD  1
         H    START
COUNT    DCW  000
         END  START
