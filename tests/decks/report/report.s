* REPORT: a customer account report with a subtotal per customer and a final total.
*
* Data cards, one per transaction, in customer order; a card with * in column 1 ends the data:
*   1-5   customer number
*   7-26  customer name
*   28-35 amount in cents, 8 digits
*   36    - for a credit, blank otherwise
*
* Print line: customer 1-5, name 8-27, amount 31-40 (the edit word's commas, period and zero
* suppression), CR in 42-43 for a credit. A subtotal line follows each customer, the final total
* and the count of cards read end the report. A page holds a heading and up to 12 lines.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
         SW   1,7                 ; card fields: customer, name, amount
         SW   28
*
NEXT     R                        ; the next transaction
         BCE  FINISH,1,*
         A    +1,CARDS
         MCW  35,AMT
         BCE  CREDIT,36,-
         B    SIGNED
CREDIT   MZ   @-@,AMT             ; a credit: minus sign on the units position
SIGNED   C    5,PREV              ; the same customer as the card before?
         BE   DETAIL
         BCE  NEWCUST,FIRST,Y     ; no subtotal before the first customer
         B    CUSTTOT
NEWCUST  MCW  @N@,FIRST
         MCW  5,PREV
*
DETAIL   B    PAGE
         MCW  5,205
         MCW  26,227
         A    AMT,SUBT
         A    AMT,TOTAL
         BWZ  DETCR,AMT,K         ; minus: the edit word with CR
         LCA  EDIT8,240
         MCE  AMT,240
         B    DETW
DETCR    LCA  EDIT8CR,243
         MCE  AMT,243
DETW     B    PRINT
         B    NEXT
*
* The last customer's subtotal, the final total and the count of cards.
FINISH   BCE  NODATA,FIRST,Y      ; no card at all: no subtotal
         B    CUSTTOT
NODATA   B    PAGE
         CC   J                   ; one blank line before the total
         MCW  @FINAL TOTAL@,218
         BWZ  FINCR,TOTAL,K
         LCA  EDIT9,240
         MCE  TOTAL,240
         B    FINW
FINCR    LCA  EDIT9CR,243
         MCE  TOTAL,243
FINW     MCW  @**@,246
         B    PRINT
         MCW  @CARDS READ@,217
         MCS  CARDS,240
         B    PRINT
         H    START
*
* CUSTTOT prints the subtotal of customer PREV, clears it and starts the customer of the card
* just read.
CUSTTOT  SBR  CUSTX+3
         B    PAGE
         MCW  PREV,205
         MCW  @CUSTOMER TOTAL@,221
         BWZ  CUSTCR,SUBT,K
         LCA  EDIT9,240
         MCE  SUBT,240
         B    CUSTW
CUSTCR   LCA  EDIT9CR,243
         MCE  SUBT,243
CUSTW    MCW  @*@,245
         CC   S                   ; a blank line after the subtotal
         B    PRINT
         ZA   @0@,SUBT
CUSTX    B    0
*
* PAGE starts a new page when this one is full: skip to channel 1, heading, column heading.
PAGE     SBR  PAGEX+3
         C    LMT,LINES
         BL   PAGEX
         CC   1
         A    +1,PAGENO
         MCW  @CUSTOMER ACCOUNT REPORT@,223
         MCW  @PAGE@,239
         MCS  PAGENO,242
         W
         CS   332
         CS
         MCW  @CUST   NAME@,211
         MCW  @AMOUNT@,240
         CC   S                   ; a blank line under the column heading
         W
         CS   332
         CS
         MCW  @00@,LINES
PAGEX    B    0
*
* PRINT prints the line, counts it and clears the print area.
PRINT    SBR  PRINTX+3
         W
         A    +1,LINES
         CS   332
         CS
PRINTX   B    0
*
AMT      DCW  @00000000@
SUBT     DCW  @000000000@
TOTAL    DCW  @000000000@
PREV     DCW  @00000@
FIRST    DCW  @Y@
CARDS    DCW  @000@
LINES    DCW  @99@                ; full: the first line starts a page
LMT      DCW  @12@                ; lines per page
PAGENO   DCW  @00@
EDIT8    DCW  @   ,  0.  @
EDIT8CR  DCW  @   ,  0.  &CR@
EDIT9    DCW  @ ,   ,  0.  @
EDIT9CR  DCW  @ ,   ,  0.  &CR@
         END  START
10001 ACME TOOL AND DIE    00012550
10001 ACME TOOL AND DIE    00100000
10001 ACME TOOL AND DIE    00002500-
10001 ACME TOOL AND DIE    00000005
10002 BAKER FLOUR MILLS    01234567
10002 BAKER FLOUR MILLS    00050000-
10003 CHARLES AND SONS     00000099
10003 CHARLES AND SONS     00075000-
10003 CHARLES AND SONS     00010000
10003 CHARLES AND SONS     00001234-
10004 DELTA SHIPPING       99999999
10004 DELTA SHIPPING       00000001
10004 DELTA SHIPPING       00500000-
10005 EASTERN GAS CO.      00045678
10005 EASTERN GAS CO.      00012345
10005 EASTERN GAS CO.      00000000
10005 EASTERN GAS CO.      00098765-
10005 EASTERN GAS CO.      00020000
10006 FIELD AND STREAM     00333333
10006 FIELD AND STREAM     00066667
10007 GRANITE WORKS INC.   00000100-
10007 GRANITE WORKS INC.   00000050-
10008 HARBOR LIGHTS        00777700
10008 HARBOR LIGHTS        00022300
10008 HARBOR LIGHTS        01000000-
*END OF DATA
