* MIX: a broader instruction mix for timing. Each of 5,000,000 passes adds and subtracts an entry
* of a table of signed amounts found through index register 1, moves a name found through index
* register 2, puts the pass count into the print line with MCS and calls a subroutine that edits
* the running total and difference into the line with LCA and MCE, choosing its edit word by BWZ
* on the difference's sign and returning through the address SBR saved. Every 12,347th pass the
* line is printed; the machine halts after the last pass.
*
*   tavro-asm mix.s -o MIX.CRD
*
* Line: pass count in 201-210, total in 219-230, name in 241-244, difference in 247-258.
*
         ORG  400
START    CS   332                 ; clear the print area
         CS
         MCW  @000@,89            ; X1: offset of a table entry, 0 to 72 by 8
         SW   87
         MCW  @000@,94            ; X2: offset of a name, 0 to 24 by 4
         SW   92
LOOP     A    +1,COUNT
         A    TABLE+X1,SUM
         S    TABLE+X1,DIFF
         MCW  NAMES+X2,244
         MCS  COUNT,210
         B    EDIT
         A    @8@,89              ; next entry, round after ten
         C    @080@,89
         BU   NAME
         MCW  @000@,89
NAME     A    @4@,94              ; next name, round after seven
         C    @028@,94
         BU   TICK
         MCW  @000@,94
TICK     A    +1,TICKS
         C    EVERY,TICKS
         BU   AGAIN
         W
         MCW  @00000@,TICKS
AGAIN    C    PASSES,COUNT
         BU   LOOP
         H
*
* EDIT edits SUM and DIFF into the line; a difference below zero gets a minus after it.
EDIT     SBR  EDITX+3
         LCA  EDW,230
         MCE  SUM,230
         BWZ  MINUS,DIFF,K
         LCA  EDWP,258
         MCE  DIFF,258
         B    EDITX
MINUS    LCA  EDWM,258
         MCE  DIFF,258
EDITX    B    0
*
COUNT    DCW  00000000
PASSES   DCW  05000000
TICKS    DCW  00000
EVERY    DCW  12347
SUM      DCW  000000000
DIFF     DCW  000100000
EDW      DCW  @ ,   ,  0.  @
EDWP     DCW  @ ,   ,  0.  &@     ; the & prints as a blank
EDWM     DCW  @ ,   ,  0.  -@
TABLE    DCW  00012345            ; ten amounts that add up to zero
         DCW  -00500000
         DCW  01234567
         DCW  -00034567
         DCW  00000099
         DCW  -01200000
         DCW  00487555
         DCW  -00000001
         DCW  00300000
         DCW  -00299998
NAMES    DCW  @ADAM@
         DCW  @BETA@
         DCW  @CLIO@
         DCW  @DORA@
         DCW  @ERIC@
         DCW  @FAYE@
         DCW  @GWEN@
         END  START
