* Prints one line and halts; lies above position 1400.
        ORG  1500
START   CS   332
        CS
        MCW  @HALTED@,206
        W
        H
        DCW  @X@
        END  START
