// Fuzzes the INI reader: parses the input, then looks up the first section's keys and a key of the
// default section, as the configuration loaders do.
#include "link/ini.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> text(data, data + size); // exact size: the text need not end with a NUL
    const vyl::IniPtr table = vyl::IniParse(text.data(), text.size());
    if (!table)
        return 0;
    char value[64];
    vyl::IniGet(table.get(), "", "key", value, sizeof value);
    if (table->sections.empty())
        return 0;
    const vyl::IniSection& first = table->sections.front();
    for (const vyl::IniKey& k : first.keys) {
        vyl::IniGet(table.get(), first.name.c_str(), k.name.c_str(), value, sizeof value);
        if (strlen(value) >= sizeof value)
            __builtin_trap();
    }
    return 0;
}
