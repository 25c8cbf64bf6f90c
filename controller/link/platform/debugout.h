// Debugger output: the library's trace and the wide log mode end here. Standard error by default;
// tests may install a sink to capture the text.
#pragma once

namespace vyl::platform {

using DebugSink = void (*)(const char* text);

// text is in the local 8-bit code page (GBK); it is written as UTF-8.
void DebugOutput(const char* text);
// Installs a sink (nullptr restores standard error); returns the previous one.
DebugSink SetDebugSink(DebugSink sink);

} // namespace vyl::platform
