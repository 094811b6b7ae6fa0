* Prints whether sense switch B is on and punches one card.
        ORG  400
START   CS   332
        CS
        BSS  ON,B
        MCW  @B OFF@,205
        B    OUT
ON      MCW  @B ON@,204
OUT     W
        CS   180
        MCW  @PUNCHED@,107
        P
        H
        DCW  @X@
        END  START
