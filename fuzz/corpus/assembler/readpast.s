* Reads cards until the hopper is empty: the reader stops the machine.
        ORG  400
START   R
        B    START
        DCW  @X@
        END  START
ONE
TWO
