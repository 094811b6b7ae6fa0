* LISTING: an input/output-bound listing for timing. Prints every data card that follows the
* program, one line each, up to a card with * in column 1, then the number of cards listed.
*
*   tavro-asm listing.s -o LISTING.CRD     (the build appends 20,000 generated data cards)
*
         ORG  400
START    CS   332                 ; clear the print area
         CS
         SW   1                   ; ends the move of a card to the print area
NEXT     R
         BCE  DONE,1,*            ; the card that ends the data
         MCW  80,280              ; columns 1-80 to print positions 1-80
         W
         A    +1,COUNT
         B    NEXT
DONE     CS   332
         CS
         MCW  COUNT,205
         W
         H
COUNT    DCW  00000
         END  START
