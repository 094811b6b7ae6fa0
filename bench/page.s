* PAGE: a short program of real size for timing start-up and a page of print: 50 lines of N, its
* square and its cube. The square grows by the odd numbers, the cube is the square added N times:
* about 4,000 instructions in all.
*
*   tavro-asm page.s -o PAGE.CRD
*
         ORG  400
START    CS   332                 ; clear the print area
         CS
LINE     A    +1,N
         A    ODD,SQUARE          ; (N+1)^2 = N^2 + 2N + 1
         A    +2,ODD
         MCW  ZEROS,COUNT         ; unsigned, as N it is compared with
         MCW  ZEROS,CUBE
TIMES    A    SQUARE,CUBE         ; the cube: the square, N times
         A    +1,COUNT
         C    N,COUNT
         BU   TIMES
         MCS  N,210
         MCS  SQUARE,220
         MCS  CUBE,235
         W
         C    LIMIT,N
         BU   LINE
         H
N        DCW  000
ODD      DCW  001
SQUARE   DCW  00000
COUNT    DCW  000
CUBE     DCW  0000000
LIMIT    DCW  050
ZEROS    DCW  0000000
         END  START
