* SESSION: a program that stops twice for the operator, as a job would between its steps.
* Each stop is a halt that branches: Start goes on at the next step, whose address is fixed here
* so that a script can check where the program stopped (IARCHECK 500, 600, 700).
*
*   tavro-asm session.s -o SESSION.CRD
*
         ORG  400
START    CS   332                 ; clear the print area
         CS
         MCW  @STEP ONE DONE@,213
         W
         H    STEP2               ; first stop: the operator mounts the next reel, say
         DCW  @ @                 ; its word mark ends the halt
*
         ORG  500
STEP2    CS   332
         CS
         MCW  @STEP TWO DONE@,213
         W
         CS   180                 ; one card punched: 101-180
         MCW  @STEP TWO@,108
         P
         H    STEP3               ; second stop
         DCW  @ @                 ; its word mark ends the halt
*
         ORG  600
STEP3    CS   332
         CS
         MCW  @STEP THREE DONE@,215
         W
         H    DONE                ; the end of the job
         DCW  @ @                 ; its word mark ends the halt
*
         ORG  700
DONE     H    DONE
         END  START
