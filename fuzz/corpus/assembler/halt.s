* Prints one line and halts.
        ORG  400
START   CS   332
        CS
        MCW  @HALTED@,206
        W
        H
        DCW  @X@
        END  START
