/* A program of someone else's that uses the installed C libraries: the controller library's error texts,
 * one step of the script run-time, and the script interface refusing a slot out of range, with status
 * records of its own. */
#include <kv_scpt_itf.h>
#include <kv_scpt_runtime.h>
#include <vyl_ziv20.h>

#include <stdio.h>

int main(void) {
    char text[256] = {0};
    double value = 0;
    struct TScptSts status;
    TScptTaskSts task;
    if (VYL_GetErrDesc(0, text) != 0 || text[0] == 0)
        return 1;
    if (Scpt_Rt_Main() != 0)
        return 2;
    if (ScptItf_UserVarRead(SCPTITF_SLOTS, SCPTITF_VAR_F64, 0, &value) == 0)
        return 3;
    if (ScptItf_GetStatus(SCPTITF_SLOTS, &status) == 0 || ScptItf_GetTaskSts(SCPTITF_SLOTS, 1, &task) == 0)
        return 4;
    if (sizeof status != 736 || sizeof task != 16)
        return 5;
    printf("consumer ok\n");
    return 0;
}
