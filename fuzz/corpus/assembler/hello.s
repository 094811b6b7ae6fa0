* HELLO: prints a greeting and counts from 01 to 05, one line each, then halts.
*
*   tavro-asm hello.s -o HELLO.CRD -l hello.lst
*
         ORG  400
START    CS   332            ; clear the print area, 332 down to 300
         CS                  ; ... and on down to 200
         MCW  @HELLO, WORLD.@,213
         W
LOOP     CS   332
         CS
         A    +1,COUNT       ; COUNT := COUNT + 1
         MCW  COUNT,202
         W
         C    @05@,COUNT     ; COUNT against 05
         BU   LOOP           ; unequal: once more
         H
COUNT    DCW  00
         END  START
