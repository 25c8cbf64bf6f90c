// The error-text table. The list of {code, text} pairs is kept readable as UTF-8 in errtexts.txt; the
// build converts it to GBK and embeds the bytes here. The table is built from them while the library
// loads and is read-only afterwards, so lookups from any thread are safe.
#include "errtable.h"

#include "../include/vyl_ziv20.h"

#include <algorithm>
#include <cstring>

namespace vyl {

namespace {

const unsigned char kListGbk[] = {
#include "errtexts_gbk.inc"
};

// Built while the library loads, before any export can be called.
const struct ErrTableAtLoad {
    ErrTableAtLoad() { ErrTable(); }
} g_errTableAtLoad;

} // namespace

CErrTable::CErrTable(const void* list, size_t n) {
    ErrTableInit(list, n);
    ErrMapBuild();
}

const char* CErrTable::ErrTextLookup(int32_t code) const {
    auto it = std::lower_bound(m_map.begin(), m_map.end(), code,
                               [](const ErrEntry& e, int32_t c) { return e.code < c; });
    return it != m_map.end() && it->code == code ? it->text : "";
}

// Splits the list into its pairs, in list order. GBK trail bytes are never below 0x40, so LF and TAB
// split the bytes safely.
void CErrTable::ErrTableInit(const void* list, size_t n) {
    const char* bytes = static_cast<const char*>(list);
    m_texts.assign(bytes, bytes + n);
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

void CErrTable::ParseLine(size_t at) {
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
void CErrTable::ErrMapBuild() {
    m_map = m_list;
    std::stable_sort(m_map.begin(), m_map.end(),
                     [](const ErrEntry& a, const ErrEntry& b) { return a.code < b.code; });
    m_map.erase(std::unique(m_map.begin(), m_map.end(),
                            [](const ErrEntry& a, const ErrEntry& b) { return a.code == b.code; }),
                m_map.end());
}

namespace {

// Not a static object, so the table is still valid while the library's statics are torn down.
const CErrTable*& ErrTableSlot() {
    static const CErrTable* table = new CErrTable(kListGbk, sizeof kListGbk);
    return table;
}

} // namespace

const CErrTable& ErrTable() {
    return *ErrTableSlot();
}

void ErrTableRelease() {
    delete ErrTableSlot();
    ErrTableSlot() = nullptr;
}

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

} // namespace vyl

// The code is sign-extended, so 65535 passed as a status looks up -1. The text goes out whole with its
// NUL; the copy is bounded to the documented 84-byte buffer, which every text of the table fits.
VYL_API int16_t VYL_GetErrDesc(int16_t code, char* text) {
    if (!text)
        return 0;
    const char* s = vyl::ErrTextCStr(code);
    const size_t n = vyl::GbkPrefix(s, vyl::kErrDescSize - 1);
    memcpy(text, s, n);
    text[n] = 0;
    return 0;
}
