TOP      EQU  LAST+1
SIZE     EQU  10
A        EQU  B
B        EQU  C-1
C        EQU  SIZE+X1
         ORG  1000
START    B    LATER
LAST     DS   SIZE
         ORG  TOP
LATER    H    START
         DCW  @*@
         DSA  LATER+X2
         MCW  +12,-5
         END  START
DATA CARD
