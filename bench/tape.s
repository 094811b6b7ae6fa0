* TAPE: writes 10,000 records of 100 characters to tape unit 1 (the record number in the last five
* positions of each), rewinds, reads the 10,000 records back and prints the last one with the count
* read. Tape-bound: four instructions a record besides the tape instruction.
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
         MCW  @ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMN@,1050
         MCW  @OPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01@,1100
         LCA  GMWM,1101           ; a group mark with word mark ends the record
WLOOP    A    +1,COUNT
         MCW  COUNT,1100
         WT   1,1001
         C    LIMIT,COUNT
         BU   WLOOP
         RWD  1
RLOOP    RT   1,2001              ; into 2001-2100; a group mark goes to 2101
         A    +1,READ
         C    LIMIT,READ
         BU   RLOOP
         SW   201
         MCW  2100,300
         MCW  READ,310
         W
         RWD  1
         H    START
COUNT    DCW  00000
READ     DCW  00000
LIMIT    DCW  10000
GMWM     DCW  @g@
         END  START
