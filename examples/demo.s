* DEMO: monthly sales against quota, one line per salesman, with totals.
*
*   tavro-asm demo.s -o DEMO.CRD
*
* Data cards, one per salesman; a card with * in column 1 ends the data:
*   1-20  name
*   22-29 quota, dollars and cents
*   31-38 sales, dollars and cents
*
* Each line shows the quota, the sales and the difference, edited with commas, a period and zero
* suppression, a minus after a shortfall and a * for a salesman at or above quota.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
         SW   1,22                ; card fields: name, quota, sales
         SW   31
         CC   1                   ; heading on a new page
         MCW  @MONTHLY SALES AGAINST QUOTA@,227
         CC   S
         B    PRINT
         MCW  @SALESMAN@,208
         MCW  @QUOTA@,232
         MCW  @SALES@,244
         MCW  @DIFFERENCE@,256
         CC   S
         B    PRINT
*
NEXT     R
         BCE  FINISH,1,*
         A    +1,COUNT
         MCW  20,220              ; name
         ZA   38,DIFF             ; difference := sales - quota
         S    29,DIFF
         A    29,TQUOTA
         A    38,TSALES
         A    DIFF,TDIFF
         LCA  EDIT8,232
         MCE  29,232
         LCA  EDIT8,244
         MCE  38,244
         BWZ  SHORT,DIFF,K        ; minus: a shortfall
         LCA  EDIT8,256
         MCE  DIFF,256
         MCW  @*@,259             ; at or above quota
         A    +1,MET
         B    LINE
SHORT    LCA  EDIT8M,257
         MCE  DIFF,257
LINE     B    PRINT
         B    NEXT
*
FINISH   CC   J                   ; a blank line before the totals
         MCW  @TOTAL@,205
         LCA  EDIT9,232
         MCE  TQUOTA,232
         LCA  EDIT9,244
         MCE  TSALES,244
         BWZ  TSHORT,TDIFF,K
         LCA  EDIT9,256
         MCE  TDIFF,256
         B    TLINE
TSHORT   LCA  EDIT9M,257
         MCE  TDIFF,257
TLINE    CC   S
         B    PRINT
         MCW  @* AT OR ABOVE QUOTA@,219
         MCS  MET,223
         MCW  @OF@,226
         MCS  COUNT,230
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
DIFF     DCW  @00000000@
TQUOTA   DCW  @000000000@
TSALES   DCW  @000000000@
TDIFF    DCW  @000000000@
COUNT    DCW  @000@
MET      DCW  @000@
EDIT8    DCW  @   ,  0.  @
EDIT8M   DCW  @   ,  0.  -@
EDIT9    DCW  @ ,   ,  0.  @
EDIT9M   DCW  @ ,   ,  0.  -@
         END  START
ADAMS, RUTH          00500000 00612550
BAKER, THOMAS        00450000 00398020
CLARK, EDNA          00300000 00300000
DAVIS, PAUL          00750000 00801775
EVANS, MARY          00250000 00012500
FOSTER, GEORGE       01000000 01234567
GREEN, ALICE         00600000 00577777
HILL, ROBERT         00050000 00000099
IRWIN, JANE          00400000 00455000
JONES, WALTER        00550000 00549999
*END OF DATA
