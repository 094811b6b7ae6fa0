* Prints characters outside the basic minimum set.
        ORG  400
START   CS   332
        CS
        MCW  @(A+B)=C;@,208
        W
        H
        DCW  @X@
        END  START
