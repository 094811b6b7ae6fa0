* Never stops by itself.
        ORG  400
START   B    START
        DCW  @X@
        END  START
