// Device and system calls that send nothing: the library's build stamp and error word, and the
// asynchronous and auto-return calls, which do nothing in this Ethernet build.
#include "../include/vyl_ziv20.h"

#include <cstdio>

VYL_API int16_t VYL_GetDllVersion(char* text) {
    if (text)
        sprintf(text, "Ethernet:%s %s", __DATE__, __TIME__); // "Mmm dd yyyy hh:mm:ss", at most 29 bytes + NUL
    return 0;
}

// No operation sets the last-error word.
VYL_API int16_t VYL_GetLastErr(void) { return 0; }

VYL_API int16_t VYL_SetErrCodeMode(uint16_t) { return 0; }

// The arc builders of coordinated motion rely on result 0 from the asynchronous calls.
VYL_API int16_t VYL_DevAsynCommClr(uint16_t) { return 0; }
VYL_API int16_t VYL_DevAsynCommSet(uint16_t, uint32_t) { return 0; }
VYL_API int16_t VYL_DevAsynGetSts(uint16_t, void*, void*) { return 0; }
VYL_API int16_t VYL_DevAsynAbsMoveType1(int16_t, float, float, float) { return 0; }
VYL_API int16_t VYL_DevAsynSetDoBit(uint16_t, uint16_t, uint16_t) { return 0; }

// Auto-return is not carried by this build: every call reports -1 and writes nothing.
VYL_API int16_t VYL_DevAutoRtnSet(uint16_t, uint32_t, uint32_t, uint32_t) { return -1; }
VYL_API int16_t VYL_DevAutoRtnClr(uint16_t) { return -1; }
VYL_API int16_t VYL_DevAutoRtnSyn(uint16_t, uint32_t) { return -1; }
VYL_API int16_t VYL_DevAutoRtnGet(uint16_t, void*, void*) { return -1; }
