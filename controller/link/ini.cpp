// The INI reader: one pass over the file's bytes, a table of sections and keys with their hashes.
// Blanks are the control and space bytes 0x01..0x20 (line feed aside), so text in other code pages
// keeps its bytes at either end of a name or value.
#include "ini.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyl {

namespace {

// The carriage return (0x0D) counts as a blank, so trimming a value also takes the CR of a CR LF
// line. NUL does not: it ends the text.
bool IsBlank(char c) {
    return c != '\n' && uint8_t(c) >= 0x01 && uint8_t(c) <= 0x20;
}

class IniParser {
public:
    IniParser(const char* text, size_t n) : m_p(text), m_end(text + n) {}

    IniPtr Run() {
        auto table = std::make_unique<IniTable>();
        m_current = &table->global;
        m_table = table.get();
        while (m_p < m_end && *m_p != '\0') {
            SkipBlanks();
            if (m_p >= m_end || *m_p == '\0')
                break;
            // Each branch must move m_p, or the loop would not end. Key stops in front of its line
            // feed, which the next round takes; Section stops right behind "]", so in "[a] x=1"
            // the rest of the line becomes a key of section a.
            bool ok = true;
            if (*m_p == '#' || *m_p == ';')
                SkipLine();
            else if (*m_p == '[')
                ok = Section();
            else if (*m_p == '\n')
                ++m_p;
            else
                ok = Key();
            if (!ok)
                return nullptr;
        }
        return table;
    }

private:
    bool AtEnd(const char* p) const { return p >= m_end || *p == '\0'; }
    void SkipBlanks() {
        while (!AtEnd(m_p) && IsBlank(*m_p))
            ++m_p;
    }
    void SkipLine() {
        while (!AtEnd(m_p) && *m_p != '\n')
            ++m_p;
        if (!AtEnd(m_p))
            ++m_p;
    }
    // Where c stands on the current line, or nullptr.
    const char* FindOnLine(const char* from, char c) const {
        for (const char* q = from; !AtEnd(q) && *q != '\n'; ++q)
            if (*q == c)
                return q;
        return nullptr;
    }

    // Blanks inside the brackets are trimmed at both ends: "[ a b ]" gives "a b". A missing "]" on
    // the line or an empty name makes the whole file malformed.
    bool Section() {
        ++m_p;
        SkipBlanks();
        const char* close = FindOnLine(m_p, ']');
        if (!close)
            return false;
        const char* last = close;
        while (last > m_p && IsBlank(last[-1]))
            --last;
        if (last == m_p)
            return false;
        IniSection s;
        s.name.assign(m_p, size_t(last - m_p));
        s.hash = IniHash(s.name.data(), s.name.size());
        m_table->sections.push_back(std::move(s));
        // push_back may move the sections already stored, so the pointer is taken afresh from the
        // vector.
        m_current = &m_table->sections.back();
        m_p = close + 1;
        return true;
    }

    // The first "=" splits the line: "p = a=b" gives the name "p" and the value "a=b". A line
    // without one fails the whole parse.
    bool Key() {
        const char* eq = FindOnLine(m_p, '=');
        if (!eq)
            return false;
        const char* nameEnd = eq;
        while (nameEnd > m_p && IsBlank(nameEnd[-1]))
            --nameEnd;
        const char* v = eq + 1;
        while (!AtEnd(v) && IsBlank(*v))
            ++v;
        if (AtEnd(v))
            return false; // a key at the very end with nothing after "="
        const char* lineEnd = v;
        while (!AtEnd(lineEnd) && *lineEnd != '\n')
            ++lineEnd;
        const char* valueEnd = lineEnd;
        while (valueEnd > v && IsBlank(valueEnd[-1]))
            --valueEnd;
        // An empty value is dropped, not stored: after "a=1" a later "a=" leaves 1 in force.
        if (valueEnd > v) {
            IniKey k;
            k.name.assign(m_p, size_t(nameEnd - m_p));
            k.hash = IniHash(k.name.data(), k.name.size());
            k.value.assign(v, size_t(valueEnd - v));
            m_current->keys.push_back(std::move(k));
        }
        m_p = lineEnd;
        return true;
    }

    const char* m_p;
    const char* m_end;
    IniTable* m_table = nullptr;
    IniSection* m_current = nullptr;
};

// Walking from the back makes the last of several equal keys win. The hash only rules out
// mismatches quickly; comparing the names settles a collision.
const IniKey* FindKey(const IniSection& s, uint64_t hash, const char* key) {
    for (auto it = s.keys.rbegin(); it != s.keys.rend(); ++it)
        if (it->hash == hash && it->name == key)
            return &*it;
    return nullptr;
}

} // namespace

// "ab" gives 97 * 31 + 98 = 3105. Long names wrap modulo 2^64, which is fine as long as parser and
// lookups share this function.
uint64_t IniHash(const char* text, size_t n) {
    uint64_t h = 0;
    for (size_t i = 0; i < n; ++i)
        h = h * 31 + uint64_t(int64_t(int8_t(text[i])));
    return h;
}

IniPtr IniParse(const char* text, size_t n) {
    return IniParser(text, n).Run();
}

IniPtr IniRead(const char* path) {
    if (!path)
        return nullptr;
    // Only a regular file of settings size is read: a FIFO would block the open for good (hence the
    // non-blocking open), a huge file would be read whole.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Testing the open descriptor rather than the path means the file tested is the file read.
    // Exactly 1048576 bytes still pass.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kIniMaxBytes) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns fd and fclose closes it; only the failure path closes fd itself.
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    std::string text;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        text.resize(size_t(size));
        // A short read counts as a failure, so half a file is not parsed. An empty file passes and
        // gives an empty table, not nullptr.
        if (fread(&text[0], 1, text.size(), f) != text.size())
            size = -1;
    }
    fclose(f);
    if (size < 0)
        return nullptr;
    return IniParse(text.data(), text.size());
}

int IniGet(const IniTable* table, const char* section, const char* key, char* out, size_t size) {
    if (out && size > 0)
        out[0] = '\0';
    if (!table)
        return kIniNoTable;
    const uint64_t sh = IniHash(section, strlen(section));
    const IniSection* found = nullptr;
    // Only the last section of this name is searched; keys of an earlier duplicate are not seen.
    for (auto it = table->sections.rbegin(); it != table->sections.rend() && !found; ++it)
        if (it->hash == sh && it->name == section)
            found = &*it;
    // A missing section ends the lookup even when the default section holds the key: the defaults
    // only fill gaps in a section that exists.
    if (!found)
        return kIniNoSection;
    const uint64_t kh = IniHash(key, strlen(key));
    const IniKey* k = FindKey(*found, kh, key);
    if (!k)
        k = FindKey(table->global, kh, key);
    if (!k)
        return kIniNoKey;
    if (out && size > 0) {
        // A size of 32 copies at most 31 bytes, and a value cut this way still reports kIniFound.
        const size_t n = k->value.size() < size - 1 ? k->value.size() : size - 1;
        memcpy(out, k->value.data(), n);
        out[n] = '\0';
    }
    return kIniFound;
}

} // namespace vyl
