// The small INI reader behind the motion-configuration and EtherCAT files: sections of "key=value" lines,
// "#" and ";" comments, keys before the first section in a default section. Lookups are case-sensitive
// and find the entry that stands last in the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vyl {

struct IniKey {
    std::string name;
    uint64_t hash;
    std::string value;
};

struct IniSection {
    std::string name;
    uint64_t hash;
    std::vector<IniKey> keys; // in file order; lookups walk from the back
};

struct IniTable {
    IniSection global; // keys before the first section line
    std::vector<IniSection> sections;
};

using IniPtr = std::unique_ptr<IniTable>;

enum IniGetResult : int { kIniFound = 0, kIniNoTable = 1, kIniNoSection = 2, kIniNoKey = 3 };

// h = h * 31 + c over the text's bytes, c taken as a signed 8-bit value.
uint64_t IniHash(const char* text, size_t n);

// Parses text (not necessarily NUL-ended); nullptr for a malformed file.
IniPtr IniParse(const char* text, size_t n);
// Reads and parses a whole file; nullptr when it is missing, unreadable or malformed.
// Files above this size are refused before reading.
constexpr long kIniMaxBytes = 1L << 20;
IniPtr IniRead(const char* path);
// Copies at most size - 1 bytes of the value and a NUL to out (empty when not found).
int IniGet(const IniTable* table, const char* section, const char* key, char* out, size_t size);

} // namespace vyl
