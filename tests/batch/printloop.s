* Prints the same line for ever.
        ORG  400
START   CS   332
        CS
        MCW  @LOOP@,204
AGAIN   W
        B    AGAIN
        DCW  @X@
        END  START
