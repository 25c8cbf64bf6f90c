// The controller message a status record may carry, as the workbench forwards it to the output pane.
#pragma once
#include "packet/scptpacket.h"

#include <QString>

// True with the message in *text when the record carries one: msgLen above 0 and watchLen 0..511; the text
// starts just past the watch text's NUL and runs to its own NUL, never past the end of the record.
bool StsMessage(const TScptSts& sts, QString* text);
