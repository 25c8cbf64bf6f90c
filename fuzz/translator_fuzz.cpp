// Fuzzes the translator and the compile behind it with any script file. The translation must keep every
// line where it is: as many line ends out as the (descrambled) file holds, with entry checks or without.
#include "core/scriptengine.h"
#include "core/translator.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string plain = kvrt::Descramble(file);
    const std::string lua = kvrt::TranslateScript(file);
    const std::string checked = kvrt::TranslateProgram(file);
    if (std::count(lua.begin(), lua.end(), '\n') != std::count(plain.begin(), plain.end(), '\n') ||
        std::count(checked.begin(), checked.end(), '\n') != std::count(plain.begin(), plain.end(), '\n'))
        __builtin_trap();
    // An error points at a line of the file (the compiler also ends a line at a lone carriage return).
    const kvrt::TCompileResult r = kvrt::CScriptEngine::Compile(file);
    const auto breaks = std::count(plain.begin(), plain.end(), '\n') + std::count(plain.begin(), plain.end(), '\r');
    if (r.line < 0 || r.line > breaks + 1)
        __builtin_trap();
    return 0;
}
