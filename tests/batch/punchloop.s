* Punches cards for ever: the punch stacker grows until memory runs out.
        ORG  400
START   CS   180
        CS
        MCW  @CARD@,104
AGAIN   P
        B    AGAIN
        DCW  @X@
        END  START
