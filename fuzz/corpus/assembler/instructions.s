* INSTRUCTIONS: one print line per check of an instruction or a group of them.
*
* Each line holds the check's name in columns 1-16, what the instructions left in columns 21-40
* (the result, often worked in place in the print area) and, in columns 81-100, the result the
* machine must give, written by hand. A check of word marks prints a second line, the word-mark
* print (W with a lozenge), with a 1 under each word mark; columns 101-120 of its first line
* show the word marks the machine must leave in columns 21-40.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
*
* MCW stops at the B field's word mark when the A field is longer ...
         MCW  @01 MCW A>B      @,216
         MCW  @ABCDEFG@,F5A
         MCW  F5A,225
         MCW  @CDEFG               @,300
         B    PRINT
* ... and at the A field's word mark when it is shorter.
         MCW  @02 MCW A<B      @,216
         MCW  @XY@,F5B
         MCW  F5B,225
         MCW  @123XY               @,300
         B    PRINT
* A one-character MCW chains on the registers the previous one left.
         MCW  @03 MCW CHAINED  @,216
         MCW  CHB,230
         MCW
         MCW  @    ABCDEF          @,300
         B    PRINT
* LCA gives the B field the A field's word marks: one at 223, the one at 225 cleared, 221 untouched.
         MCW  @04 LCA WM       @,216
         SW   221,223
         SW   225
         LCA  @XYZ@,225
         MCW  @  XYZ               @,300
         MCW  @1 1                 @,320
         B    PRINTW
* MZ and MN change one position only, the units.
         MCW  @05 MZ MN        @,216
         MZ   @AB@,MZF
         MN   @97@,MNF
         MCW  MZF,222
         MCW  MNF,225
         MCW  @1B JP               @,300
         B    PRINT
* MCS drops the sign, blanks zeros and commas up to the first digit; a period starts it again.
         MCW  @06 MCS          @,216
         MCS  @0,001@,225
         MCS  @00.05@,231
         MCS  MCSF,237
         MCW  @    1   . 5   502   @,300
         B    PRINT
* SW and CW, of four and of seven characters.
         MCW  @07 SW CW        @,216
         MCW  @ABCDEFGH@,228
         SW   221,223
         SW   225
         SW   227,228
         CW   223,228
         MCW  @ABCDEFGH            @,300
         MCW  @1   1 1             @,320
         B    PRINTW
* CS of seven characters clears 299 down to 200 and branches; 300 keeps its text.
         MCW  @KEEP@,303
         MCW  @GONE@,230
         CS   CSDONE,299
         MCW  @NOT BRANCHED@,240
CSDONE   MCW  @08 CS BRANCH    @,216
         MCW  @WANT KEEP AT 100@,299
         B    PRINT
* MA adds to index register 1 (87-89); an indexed address reaches 120+105 = 225.
         MCW  @09 MA INDEX     @,216
         LCA  X1INIT,89           ; 87-89, word mark at 87 included
         MA   FIVE,89
         MCW  @IDX@,120+X1
         MCW  89,230
         MCW  @  IDX  105          @,300
         B    PRINT
* MA wraps at 16000: 9000 + 8000 = 1000, written r00 (zone A on the hundreds); MA of four
* characters doubles its field: 250 + 250 = 500.
         MCW  @10 MA WRAP      @,216
         MA   A9000,W8000
         MA   DOUBLE
         MCW  W8000,223
         MCW  DOUBLE,227
         MCW  @r00 500             @,300
         B    PRINT
* SBR of four characters after a taken branch saves the return address.
         MCW  @11 SBR          @,216
         B    SBRSUB
SBRBACK  MCW  SBRSAVE,223
         MCW  SBRWANT,283
         B    PRINT
* SAR stores the A register as the previous instruction left it: an MCW leaves it left of its
* A field.
         MCW  @12 SAR          @,216
         MCW  SARF,225
         SAR  SARSAVE
         MCW  SARSAVE,229
         MCW  SARWANT,289
         MCW  @  ABC@,285
         B    PRINT
* A: 45 + 0123; S: 3 - 5 = -2 (K) and 5 - 3 = +2 (B); +250 + -300 = -50 (05!).
         MCW  @13 A S          @,216
         A    @45@,AF1
         S    +5,SF1
         S    +3,SF2
         A    -300,AF4
         MCW  AF1,224
         MCW  SF1,226
         MCW  SF2,228
         MCW  AF4,232
         MCW  @0168 K B 05!        @,300
         B    PRINT
* Overflow: 99 + 1 = 00, zone A on the high-order position; BAV is taken once, then cleared.
         MCW  @14 OVERFLOW     @,216
         MCW  @NN@,228
         A    +1,AF2
         BAV  OV1
         B    OV1N
OV1      MCW  @Y@,227
OV1N     BAV  OV2
         B    OV2N
OV2      MCW  @Y@,228
OV2N     MCW  AF2,222
         MCW  @r0    YN            @,300
         B    PRINT
* The high-order zone counts overflows: A, B, AB, then none again.
         MCW  @15 OVERFLOW ZONE@,216
         A    +1,AF3
         MCW  AF3-1,221
         A    +99,AF3
         A    +1,AF3
         MCW  AF3-1,222
         A    +99,AF3
         A    +1,AF3
         MCW  AF3-1,223
         A    +99,AF3
         A    +1,AF3
         MCW  AF3-1,224
         BAV  OV3
OV3      MCW  @r!?0                @,300
         B    PRINT
* ZA and ZS: -37 into five positions; ZS of seven characters inverts the sign (+456 to -456, O);
* ZS of four characters inverts in place (12J to 12A); ZA keeps an unsigned units position
* unsigned.
         MCW  @16 ZA ZS        @,216
         ZA   -37,ZF1
         ZS   +456,ZF2
         ZS   ZF3
         ZA   @12@,ZF4
         MCW  ZF1,225
         MCW  ZF2,231
         MCW  ZF3,235
         MCW  ZF4,240
         MCW  @0003P 0045O 12A 0012@,300
         B    PRINT
* Compares; columns 21-24 show which of BE, BU, BL, BH were taken.
         MCW  @17 C 19 VS 28   @,216
         C    @19@,CF1
         B    FLAGS
         MCW  @ U H                @,300
         B    PRINT
         MCW  @18 C XYZ EQ XYZ @,216
         C    @XYZ@,CF2
         B    FLAGS
         MCW  @E                   @,300
         B    PRINT
         MCW  @19 C 12 VS 912  @,216
         C    @12@,CF3
         B    FLAGS
         MCW  @ U H                @,300
         B    PRINT
         MCW  @20 C 9 VS A     @,216
         C    @9@,CF4
         B    FLAGS
         MCW  @ UL                 @,300
         B    PRINT
         MCW  @21 C BLANK VS 0 @,216
         C    @ @,CF5
         B    FLAGS
         MCW  @ U H                @,300
         B    PRINT
         MCW  @22 C ABD VS ABC @,216
         C    @ABD@,CF6
         B    FLAGS
         MCW  @ UL                 @,300
         B    PRINT
* BWZ on a character with a word mark and on three without, one for each zone; columns 21-25
* show which of the tests 1 (word mark), 2 (no zone), S (A), K (B), B (AB) branched.
         MCW  @23 BWZ A WM     @,216
         B    ZONES
         MCW  @W   B               @,300
         B    PRINT
         MCW  @24 BWZ 1        @,216
         CW   TCH
         MCW  @1@,TCH
         B    ZONES
         MCW  @ N                  @,300
         B    PRINT
         MCW  @25 BWZ /        @,216
         MCW  @/@,TCH
         B    ZONES
         MCW  @  S                 @,300
         B    PRINT
         MCW  @26 BWZ J        @,216
         MCW  @J@,TCH
         B    ZONES
         MCW  @   K                @,300
         B    PRINT
* BCE: taken on Q, not on R; then an indexed scan finds the period of HELLO WORLD. at index 011.
         MCW  @27 BCE          @,216
         MCW  @NN@,222
         BCE  BCE1,BCEF,Q
         B    BCE1N
BCE1     MCW  @Y@,221
BCE1N    BCE  BCE2,BCEF,R
         B    BCE2N
BCE2     MCW  @Y@,222
BCE2N    MCW  ZERO,89
SCAN     BCE  FOUND,HELLO-11+X1,.
         MA   ONE,89
         B    SCAN
FOUND    MCW  89,226
         MCW  @YN 011              @,300
         B    PRINT
* BSS: the sense switches are off.
         MCW  @28 BSS G        @,216
         MCW  @N@,221
         BSS  SWG,G
         B    SWGN
SWG      MCW  @Y@,221
SWGN     NOP
         MCW  @N                   @,300
         B    PRINT
* MCE: commas, a period, zero suppression up to the 0 of the edit word.
         MCW  @29 MCE          @,216
         LCA  EDIT1,229
         MCE  @0012345@,229
         LCA  EDIT1,240
         MCE  @0000000@,240
         MCW  @   123.45        .00@,300
         B    PRINT
* The data sign plays no part: the CR of the edit word stays for minus and plus alike.
         MCW  @30 MCE CR       @,216
         LCA  EDIT2,232
         MCE  MINUS,232
         MCW  @   123.45 CR        @,300
         B    PRINT
         MCW  @31 MCE CR PLUS  @,216
         LCA  EDIT2,232
         MCE  @0012345@,232
         MCW  @   123.45 CR        @,300
         B    PRINT
* An & of the edit word becomes a blank; an edit word without 0 suppresses nothing.
         MCW  @32 MCE &        @,216
         LCA  EDIT3,228
         MCE  @012599@,228
         MCW  @01 25 99            @,300
         B    PRINT
         MCW  @33 END          @,216
         W
         H    START
*
* PRINT prints the line and clears the print area; PRINTW prints its word marks too.
PRINT    SBR  PRINTX+3
         W
         CS   332
         CS
PRINTX   B    0
PRINTW   SBR  PRWX+3
         W
         W    o
         CS   332
         CS
PRWX     B    0
*
* SBRSUB stores the return address and goes back.
SBRSUB   SBR  SBRSAVE
         B    SBRBACK
*
* FLAGS marks in 221-224 which of BE, BU, BL, BH the last compare makes branch.
FLAGS    SBR  FLAGX+3
         BE   FLE
         B    FLEN
FLE      MCW  @E@,221
FLEN     BU   FLU
         B    FLUN
FLU      MCW  @U@,222
FLUN     BL   FLL
         B    FLLN
FLL      MCW  @L@,223
FLLN     BH   FLH
         B    FLX
FLH      MCW  @H@,224
FLX      NOP
FLAGX    B    0
*
* ZONES marks in 221-225 which BWZ tests the character TCH makes branch.
ZONES    SBR  ZONEX+3
         BWZ  Z1,TCH,1
         B    Z1N
Z1       MCW  @W@,221
Z1N      BWZ  Z2,TCH,2
         B    Z2N
Z2       MCW  @N@,222
Z2N      BWZ  Z3,TCH,S
         B    Z3N
Z3       MCW  @S@,223
Z3N      BWZ  Z4,TCH,K
         B    Z4N
Z4       MCW  @K@,224
Z4N      BWZ  Z5,TCH,B
         B    ZNONE
Z5       MCW  @B@,225
ZNONE    NOP
ZONEX    B    0
*
F5A      DCW  @12345@
F5B      DCW  @12345@
CHA      DCW  @ABC@
CHB      DCW  @DEF@
MZF      DCW  @12@
MNF      DCW  @JK@
MCSF     DCW  -00502
X1INIT   DSA  100
FIVE     DSA  5
A9000    DSA  9000
W8000    DSA  8000
DOUBLE   DSA  250
SBRSAVE  DCW  @000@
SBRWANT  DSA  SBRBACK
SARF     DCW  @ABC@
SARSAVE  DCW  @000@
SARWANT  DSA  SARF-3
AF1      DCW  @0123@
SF1      DCW  @3@
SF2      DCW  @5@
AF4      DCW  +250
AF2      DCW  @99@
AF3      DCW  @99@
ZF1      DCW  @99999@
ZF2      DCW  @99999@
ZF3      DCW  @12J@
ZF4      DCW  @9999@
CF1      DCW  @28@
CF2      DCW  @XYZ@
CF3      DCW  @912@
CF4      DCW  @A@
CF5      DCW  @0@
CF6      DCW  @ABC@
TCH      DCW  @A@
BCEF     DCW  @Q@
HELLO    DCW  @HELLO WORLD.@
ZERO     DSA  0
ONE      DSA  1
EDIT1    DCW  @  ,  0.  @
EDIT2    DCW  @  ,  0.  &CR@
EDIT3    DCW  @  &  &  @
MINUS    DCW  -0012345
         END  START
