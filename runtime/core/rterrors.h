// Result and error codes of the script run-time, from the controller's code table, so that the tools show
// the matching text. Packet results use them too; 100 marks a packet whose length or counts do not fit.
#pragma once
#include <cstdint>

namespace kvrt {

enum ERtCode : int16_t {
    kRtFault = -1,         // an internal failure; the packet was not carried out
    kRtOk = 0,
    kRtNotSupported = 5,   // class or sub-code not known
    kRtBadScript = 12,     // script empty, too long or not text
    kRtSyntax = 13,        // compile error
    kRtMemory = 14,        // the script ran out of memory
    kRtCallError = 15,     // a run error raised by the script or a library call
    kRtStepNotHalted = 16, // step into while not halted
    kRtStepOverNotHalted = 17,
    kRtNoTask = 18,        // task number or mask selects no task
    kRtNoProgram = 19,     // nothing loaded
    kRtFileFormat = 46,    // transfer packets out of order, bad directory
    kRtFileIo = 47,        // disk read or write failed, file missing
    kRtUserMem = 48,       // user variable or register out of range
    kRtPassword = 49,      // read-back pass word does not match
    kRtBadState = 51,      // the command does not fit the run state
    kRtNoGlobal = 53,      // set a global that does not exist
    kRtRunning = 55,       // run while running
    // A running script holds the engine past the packet's bound (or the shell queue is full): the packet
    // was not carried out and may be sent again. The table's text for 55 reads "running".
    kRtBusy = 55,
    kRtPathLong = 56,      // file name too long
    kRtBinOpen = 57,       // script file cannot be opened
    kRtTaskConfig = 58,    // bad task configuration (kvcfg.setprop)
    kRtNameLong = 60,      // variable name too long
    kRtCondName = 61,      // conditional breakpoint on a name that is no variable name
    kRtMcConfig = 63,      // the controller configuration function failed
    kRtTaskConfigRun = 64, // the task configuration function failed
    kRtHmiConfig = 65,     // the register-map configuration function failed
    kRtCyclicTask = 66,    // the cyclic task failed
    kRtLength = 100,       // packet length or counts do not fit its layout
};

} // namespace kvrt
