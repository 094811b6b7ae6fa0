* CPULOOP: a processor-bound loop for timing. 50,000,000 passes of add, compare and branch on
* eight-digit fields (150,000,000 instructions), then the count is printed and the machine halts.
*
*   tavro-asm cpuloop.s -o CPULOOP.CRD
*
         ORG  400
START    CS   332                 ; clear the print area
         CS
LOOP     A    ONE,COUNT
         C    LIMIT,COUNT
         BU   LOOP
         MCW  COUNT,208           ; 50000000
         W
         H
ONE      DCW  00000001
LIMIT    DCW  50000000
COUNT    DCW  00000000
         END  START
