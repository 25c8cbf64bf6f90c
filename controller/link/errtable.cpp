// The error-text table. The list of {code, text} pairs is kept readable as UTF-8 in errtexts.txt; the
// build converts it to GBK and embeds the bytes here. The table is built from them on first use and is
// read-only afterwards, so lookups from any thread are safe.
#include "errtable.h"

#include "../include/vyl_ziv20.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vyl {

namespace {

const unsigned char kListGbk[] = {
#include "errtexts_gbk.inc"
};

struct ErrEntry {
    int32_t code;
    const char* text;
};

class CErrTable {
public:
    CErrTable() {
        ErrTableInit();
        ErrMapBuild();
    }
    const char* ErrTextLookup(int32_t code) const {
        auto it = std::lower_bound(m_map.begin(), m_map.end(), code,
                                   [](const ErrEntry& e, int32_t c) { return e.code < c; });
        return it != m_map.end() && it->code == code ? it->text : "";
    }
    int Size() const { return int(m_map.size()); }

private:
    // Splits the embedded list into its pairs, in list order. Lines are "code<TAB>text"; '#' lines and
    // blank lines are comments. GBK trail bytes are never below 0x40, so LF and TAB split safely.
    void ErrTableInit() {
        m_texts.assign(reinterpret_cast<const char*>(kListGbk), reinterpret_cast<const char*>(kListGbk) + sizeof kListGbk);
        m_texts.push_back('\n');
        size_t line = 0;
        for (size_t i = 0; i < m_texts.size(); ++i) {
            if (m_texts[i] != '\n')
                continue;
            m_texts[i] = 0;
            if (i > line && m_texts[i - 1] == '\r')
                m_texts[i - 1] = 0;
            ParseLine(line);
            line = i + 1;
        }
    }

    void ParseLine(size_t at) {
        const char* p = m_texts.data() + at;
        const bool negative = *p == '-';
        p += negative ? 1 : 0;
        if (*p < '0' || *p > '9')
            return;
        int64_t code = 0;
        while (*p >= '0' && *p <= '9' && code < 100000000)
            code = code * 10 + (*p++ - '0');
        if (*p != '\t')
            return;
        m_list.push_back({int32_t(negative ? -code : code), p + 1});
    }

    // Orders the pairs by code; of several pairs with one code the first in the list counts.
    void ErrMapBuild() {
        m_map = m_list;
        std::stable_sort(m_map.begin(), m_map.end(), [](const ErrEntry& a, const ErrEntry& b) { return a.code < b.code; });
        m_map.erase(std::unique(m_map.begin(), m_map.end(),
                                [](const ErrEntry& a, const ErrEntry& b) { return a.code == b.code; }),
                    m_map.end());
    }

    std::vector<char> m_texts; // the list's bytes, each line ended by NUL
    std::vector<ErrEntry> m_list;
    std::vector<ErrEntry> m_map;
};

const CErrTable& Table() {
    static const CErrTable* table = new CErrTable; // never destroyed: valid during the library's unload
    return *table;
}

// The longest prefix of text that fits in max bytes without splitting a double-byte character.
size_t GbkPrefix(const char* text, size_t max) {
    size_t n = 0;
    while (text[n]) {
        const size_t step = uint8_t(text[n]) >= 0x81 && text[n + 1] ? 2 : 1;
        if (n + step > max)
            break;
        n += step;
    }
    return n;
}

// Built while the library loads, before any export can be called.
const struct ErrTableAtLoad {
    ErrTableAtLoad() { Table(); }
} g_errTableAtLoad;

} // namespace

const char* ErrTextCStr(int32_t code) { return Table().ErrTextLookup(code); }

int ErrTableSize() { return Table().Size(); }

} // namespace vyl

// The text goes out whole with its NUL; the copy is bounded to the documented 84-byte buffer, which
// every text of the table fits.
VYL_API int16_t VYL_GetErrDesc(int16_t code, char* text) {
    if (!text)
        return 0;
    const char* s = vyl::ErrTextCStr(code);
    const size_t n = vyl::GbkPrefix(s, vyl::kErrDescSize - 1);
    memcpy(text, s, n);
    text[n] = 0;
    return 0;
}
