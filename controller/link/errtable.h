// The error-text table: the text of every status code, as GBK bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyl {

constexpr int kErrDescSize = 84; // the caller's buffer of VYL_GetErrDesc: 83 text bytes and the NUL

// A table built from a list of "code<TAB>text" lines (LF or CR LF; '#' lines and blank lines are
// comments). Of several lines with one code the first counts. Read-only once built.
class CErrTable {
public:
    CErrTable(const void* list, size_t n);
    // The code's text, or the empty text when the table has none; valid as long as the table.
    const char* ErrTextLookup(int32_t code) const;
    int Size() const { return int(m_map.size()); }

private:
    struct ErrEntry {
        int32_t code;
        const char* text;
    };
    void ErrTableInit(const void* list, size_t n);
    void ParseLine(size_t at);
    void ErrMapBuild();

    std::vector<char> m_texts; // the list's bytes, each line ended by NUL
    std::vector<ErrEntry> m_list;
    std::vector<ErrEntry> m_map;
};

// The library's table, built while the library loads; valid until the library unloads, when
// ErrTableRelease (the unload's last step) gives it back.
const CErrTable& ErrTable();
void ErrTableRelease();
inline const char* ErrTextCStr(int32_t code) { return ErrTable().ErrTextLookup(code); }

// The length of the longest prefix of text that fits in max bytes without splitting a double-byte
// character.
size_t GbkPrefix(const char* text, size_t max);

} // namespace vyl
