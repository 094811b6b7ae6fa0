* Squares and sevenths, with the optional features: for each data card, the number in columns
* 1-2 times itself (M), that square divided by 7 (D), a * when the units digit is odd (BBE), and
* the card's text from column 4 to its record mark (MCM). Stops after the last card (B A with the
* last-card feature, sense switch A on).
*
*   tavro-asm squares.s --features all -o SQUARES.CRD
*
         ORG  400
START    CS   332
         CS
LOOP     R
         CS   332
         CS
         MCW  2,MCAND
         MCW  2,PROD-3
         M    MCAND,PROD
         MCW  PROD,205
         ZA   PROD,DVD
         D    SEVEN,DVD-4
         MCW  DVD,214
         BBE  ODD,2,1
         B    TEXT
ODD      MCW  @*@,216
TEXT     MCM  4,220
         W
         BIN  DONE,A
         B    LOOP
DONE     H    DONE
MCAND    DCW  00
PROD     DCW  00000
DVD      DCW  0000000
SEVEN    DCW  7
         END  START
