* PUNCH: reads stock cards and punches a reformatted card for each; prints the counts.
*
* Data cards; a card with * in column 1 ends the data:
*   1-6   part number
*   8-27  description
*   30-34 quantity on hand
*   36-40 quantity received
*   42    code: A or B stocked, C discontinued, anything else is rejected
*
* Punched card (101-180):
*   1-20  description
*   22-27 part number
*   29-34 new quantity on hand (on hand + received)
*   36    code
*   38-44 REORDER when a stocked part has fewer than 100
*   78-80 sequence number of the punched card
*
* Stacker select: a discontinued part's punched card goes to punch stacker 4; a rejected card is
* not punched and goes to read stacker 1.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
         SW   1,8                 ; card fields
         SW   30,36
         SW   42
*
NEXT     R
         BCE  FINISH,1,*
         A    +1,READ
         BCE  GOOD,42,A
         BCE  GOOD,42,B
         BCE  GOOD,42,C
         SS   1                   ; rejected: the card to read stacker 1
         A    +1,REJECT
         B    NEXT
*
GOOD     CS   180                 ; clear the punch area, 180 down to 100
         MCW  27,120
         MCW  6,127
         ZA   34,QTY
         A    40,QTY
         MZ   @0@,QTY             ; unsigned for the card
         MCW  QTY,134
         MCW  42,136
         BCE  NOREORD,42,C        ; no reorder for a discontinued part
         C    @000100@,QTY
         BL   REORDER
         B    NOREORD
REORDER  MCW  @REORDER@,144
NOREORD  A    +1,PUNCHED
         MCW  PUNCHED,180
         P
         BCE  DISC,42,C
         B    NEXT
DISC     SS   4                   ; discontinued: the card to punch stacker 4
         A    +1,STACK4
         B    NEXT
*
FINISH   MCW  @PUNCH RUN SUMMARY@,217
         CC   S                   ; a blank line under the title
         B    PRINT
         MCW  @CARDS READ@,210
         MCS  READ,220
         B    PRINT
         MCW  @CARDS PUNCHED@,213
         MCS  PUNCHED,220
         B    PRINT
         MCW  @TO STACKER 4@,212
         MCS  STACK4,220
         B    PRINT
         MCW  @REJECTED@,208
         MCS  REJECT,220
         B    PRINT
         H    START
*
* PRINT prints the line and clears the print area.
PRINT    SBR  PRINTX+3
         W
         CS   332
         CS
PRINTX   B    0
*
QTY      DCW  @000000@
READ     DCW  @000@
PUNCHED  DCW  @000@
STACK4   DCW  @000@
REJECT   DCW  @000@
         END  START
100001 HEX BOLT 1/4 INCH     00250 00100 A
100002 HEX NUT 1/4 INCH      00040 00020 A
100003 FLAT WASHER           00000 00050 B
100004 LOCK WASHER           00500 00000 B
100005 WOOD SCREW NO. 8      00012 00000 C
100006 MACHINE SCREW         00075 00025 A
100007 COTTER PIN            00010 00000 X
100008 SPRING PIN            00099 00001 B
100009 RIVET 3/16            00003 00000 C
100010 ANCHOR BOLT           01200 00300 A
100011 U-BOLT                00050 00049 B
100012 CARRIAGE BOLT         00001 00002 Q
*END OF DATA
