* TAPES: writes each data card's columns 1-40, the end card's too, to tape unit 1 as a record with word marks on
* columns 1, 11 and 21, ends the file with a tape mark and rewinds; then reads the records back
* into the print area, prints each with its word-mark line (W with a lozenge) until the tape
* mark, prints the counts, and rewinds and unloads the tape (saved as 729IV-1.TAP).
*
* Data cards; a card with * in column 1 ends the data. No card holds =, the word separator's
* character, which a record written with word marks cannot carry.
*
         ORG  400
START    CS   332                 ; clear the print area, 332 down to 200
         CS
*
NEXT     R
         CS   699                 ; the record area 600-699, word marks cleared
         SW   601                 ; stops the move below
         MCW  40,640
         SW   611,621
         LCA  GMWM,641            ; a group mark with word mark ends the record
         WTW  1,601
         A    +1,WRITTEN
         BCE  ENDDATA,1,*         ; the end card is the last record
         B    NEXT
*
ENDDATA  WTM  1
         RWD  1
*
READ     RTW  1,201
         BEF  EOF                 ; the tape mark turned the tape indicate on
         A    +1,READCNT
         W
         W    o                   ; the word marks of the record
         CS   332
         CS
         B    READ
*
EOF      MCW  @RECORDS WRITTEN@,215
         MCW  WRITTEN,219
         MCW  @READ@,224
         MCW  READCNT,228
         W
         RUN  1
         H    START
*
WRITTEN  DCW  000
READCNT  DCW  000
GMWM     DCW  @g@
         END  START
ALPHA     0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ
BRAVO     SECOND RECORD      WITH BLANKS IN IT
CHARLIE   #@%*$-&.,/)(+!:>;?<
1234567890
*END OF DATA
