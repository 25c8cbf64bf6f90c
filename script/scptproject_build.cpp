// Build of the combined script: header, the generated configuration functions, the external libraries and
// the sources (lower-cased outside string literals, comments cut), plain or scrambled with a fixed additive
// key, written through a temporary file. A plain build also records the line map that turns a combined
// line into (source, line) and back; it is counted while writing, so no text inside the script can be
// mistaken for a source's marker line.
#include "kvsavefile.h"
#include "localcodec.h"
#include "prjpaths.h"
#include "scptenv.h"
#include "scptproject.h"
#include "scpttoolkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <cstring>

namespace {

const unsigned char kScrambleKey[12] = {0x5a, 0x13, 0xc7, 0x08, 0xe2, 0x91,
                                        0x3d, 0x6b, 0xa4, 0xf0, 0x27, 0x8e};
const char kScrambleMarker[] = "/1/2/0";
constexpr int kScrambleHeaderLines = 7;

std::vector<CScptProject::TBuildLine>& LineMap() {
    static std::vector<CScptProject::TBuildLine> map;
    return map;
}

// The editor keeps a source that is valid UTF-8 (with bytes above 0x7F, or a byte-order mark) in UTF-8; in
// the script it is local 8-bit text like everything else, without the mark. Other sources are taken byte
// for byte.
QByteArray LocalSource(const QByteArray& raw) {
    const char* p = raw.constData();
    const char* end = p + raw.size();
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (p == end)
        return raw;
    static QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return raw;
    return ToLocal8Bit(text);
}

// A lead byte of a two-byte local character; its trail byte may look like an ASCII letter and must be left
// alone.
inline bool IsDoubleByte(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x81 || lead == 0xFF || p + 1 >= end)
        return false;
    const auto trail = static_cast<unsigned char>(p[1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF;
}

inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Lower-case forms of the two-byte local characters that have one (full-width Latin, Greek, Cyrillic, Roman
// numerals), as text lower-casing gives them; 0 = the character stays. Built once from the codec so that a
// script lower-cased here is the same as one lower-cased as text. A lower case that the code page cannot hold
// leaves the character as it is.
class CWideLower {
public:
    CWideLower() : m_map(0x10000, 0) {
        QTextCodec* gbk = LocalCodec();
        if (!gbk)
            return;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                const QString ch = gbk->toUnicode(pair, 2);
                if (ch.size() != 1)
                    continue;
                const QString lower = ch.toLower();
                if (lower == ch)
                    continue;
                const QByteArray low = gbk->fromUnicode(lower);
                if (low.size() == 2 && low != QByteArray(pair, 2))
                    m_map[size_t(lead << 8 | trail)] = uint16_t(static_cast<unsigned char>(low[0]) << 8 |
                                                                static_cast<unsigned char>(low[1]));
            }
        }
    }
    // Writes the pair at p, lower-cased, to dst.
    void Put(const char* p, char* dst) const {
        const uint16_t low =
            m_map[size_t(static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]))];
        dst[0] = low ? char(low >> 8) : p[0];
        dst[1] = low ? char(low & 0xFF) : p[1];
    }

private:
    std::vector<uint16_t> m_map;
};

const CWideLower& WideLower() {
    static const CWideLower table;
    return table;
}

// The full-width space of the local code page, blank like any other.
inline bool IsWideBlank(const char* p, const char* end) {
    return p + 1 < end && static_cast<unsigned char>(p[0]) == 0xA1 &&
           static_cast<unsigned char>(p[1]) == 0xA1;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// What a byte of a source line asks of the line scanner: nothing but lower-casing, or a closer look.
enum ByteKind : unsigned char { kOrdinary, kQuote, kSlash, kBackslash, kHigh };

struct ByteTables {
    ByteKind kind[256];
    char lower[256];
    ByteTables() {
        for (int c = 0; c < 256; ++c) {
            kind[c] = c >= 0x81 ? kHigh : kOrdinary;
            lower[c] = Lower(char(c));
        }
        kind[int('"')] = kQuote;
        kind[int('/')] = kSlash;
        kind[int('\\')] = kBackslash;
    }
};
const ByteTables kTables;

// One source line without its surrounding white space, written at dst: lower-cased except inside
// double-quoted literals (a backslash escapes the next character), and ended at the first "//" outside them
// when it is at least three bytes long. The cut respects literals so that a text such as "http://host"
// survives the build. Returns the end of what was written.
char* SourceLine(const char* p, const char* end, char* dst) {
    for (;;) {
        if (p < end && IsBlank(*p))
            ++p;
        else if (IsWideBlank(p, end))
            p += 2;
        else
            break;
    }
    while (end > p && IsBlank(end[-1]))
        --end;
    if (end - p >= 2 && static_cast<unsigned char>(end[-1]) == 0xA1) {
        // Trailing full-width blanks: only a walk from the start tells a blank from the end of another
        // character.
        const char* lastEnd = p;
        for (const char* q = p; q < end;) {
            if (IsWideBlank(q, end)) {
                q += 2;
            } else if (IsBlank(*q)) {
                ++q;
            } else {
                q += IsDoubleByte(q, end) ? 2 : 1;
                lastEnd = q;
            }
        }
        end = lastEnd;
    }
    const bool mayCut = end - p >= 3;
    bool inString = false;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        const ByteKind k = kTables.kind[c];
        if (k == kOrdinary) {
            *dst++ = inString ? char(c) : kTables.lower[c];
            ++p;
        } else if (k == kHigh && IsDoubleByte(p, end)) {
            if (inString) {
                dst[0] = p[0];
                dst[1] = p[1];
            } else {
                WideLower().Put(p, dst);
            }
            dst += 2;
            p += 2;
        } else if (k == kQuote) {
            inString = !inString;
            *dst++ = *p++;
        } else if (k == kBackslash && inString && p + 1 < end && !IsDoubleByte(p + 1, end)) {
            *dst++ = *p++; // an escaped quote does not end the literal
            *dst++ = *p++;
        } else if (k == kSlash && !inString && mayCut && p + 1 < end && p[1] == '/') {
            break;
        } else {
            *dst++ = *p++;
        }
    }
    return dst;
}

// A whole source appended to body: each line through SourceLine and ended by a line feed, then one empty
// line. Returns the number of source lines.
int AppendSourceBody(QByteArray& body, const QByteArray& text) {
    const int start = body.size();
    body.resize(start + text.size() +
                2); // lines only shrink; the last may gain its line feed, + the empty line
    char* dst = body.data() + start;
    int n = 0;
    const char* p = text.constBegin();
    const char* end = text.constEnd();
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = eol ? eol : end;
        dst = SourceLine(p, lineEnd, dst);
        *dst++ = '\n';
        ++n;
        p = eol ? eol + 1 : end;
    }
    *dst++ = '\n';
    body.resize(int(dst - body.constData()));
    return n;
}

// Library text: lower case throughout, and its line ends single line feeds like every line of the script.
QByteArray LowerText(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    const char* end = text.constEnd();
    for (const char* p = text.constBegin(); p < end; ++p) {
        if (IsDoubleByte(p, end)) {
            char pair[2];
            WideLower().Put(p, pair);
            out.append(pair, 2);
            ++p;
        } else if (*p == '\r' && p + 1 < end && p[1] == '\n') {
            continue;
        } else {
            out.append(Lower(*p));
        }
    }
    return out;
}

// Collects the combined script in memory, scrambling what it is given in scrambled mode, and counts lines.
class CBuildWriter {
public:
    explicit CBuildWriter(bool scramble) : m_scramble(scramble) {
        if (m_scramble)
            m_out.append(kScrambleMarker);
    }

    bool Scrambled() const { return m_scramble; }
    int Lines() const { return m_lines; }           // line ends written so far
    int CurrentLine() const { return m_lines + 1; } // the line the next byte starts or continues
    const QByteArray& Bytes() const { return m_out; }

    void Line(const QByteArray& text) { Put(text + '\n'); }
    // A source's body, written in place when plain.
    int Source(const QByteArray& text) {
        if (m_scramble) {
            QByteArray body;
            const int n = AppendSourceBody(body, text);
            Put(body);
            return n;
        }
        const int n = AppendSourceBody(m_out, text);
        m_lines += n + 1;
        return n;
    }
    // A section or marker line: replaced by a bare line end in scrambled mode.
    void Marker(const QByteArray& text) { Put(m_scramble ? QByteArray("\n") : text + '\n'); }
    void Put(const QByteArray& bytes) {
        m_lines += bytes.count('\n');
        if (!m_scramble) {
            m_out.append(bytes);
            return;
        }
        const int start = m_out.size();
        m_out.resize(start + bytes.size());
        char* dst = m_out.data() + start;
        for (int i = 0; i < bytes.size(); ++i) {
            dst[i] = char((kScrambleKey[m_key] + 15 + static_cast<unsigned char>(bytes[i])) & 0xFF);
            m_key = (m_key + 1) % int(sizeof kScrambleKey);
        }
    }

private:
    bool m_scramble;
    QByteArray m_out;
    int m_key = 0;
    int m_lines = 0;
};

// A header value as comment lines: a value with line breaks stays a comment on every line.
void CommentLines(CBuildWriter& w, const QString& value) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& part : value.split(breaks))
        w.Line("//" + ToLocal8Bit(part));
}

void Function(CBuildWriter& w, const char* section, const char* name, const QList<QByteArray>& body) {
    if (section)
        w.Marker(section);
    w.Line(QByteArray("function ") + name + "()");
    for (const QByteArray& line : body)
        w.Put(line);
    w.Line("end");
}

void WriteHeader(CBuildWriter& w, const CScptProject& p) {
    if (w.Scrambled()) {
        w.Put(QByteArray(kScrambleHeaderLines, '\n'));
        return;
    }
    w.Line("///project infos");
    w.Line("//" + QByteArray::number(p.prjVer));
    CommentLines(w, p.prjName);
    w.Line("//" + QByteArray::number(p.crtTime));
    w.Line("//" + QByteArray::number(p.modTime));
    CommentLines(w, p.prjDesc);
    CommentLines(w, p.prjAuthor);
}

// The generated mc_config, task_config and, when the project has an HMI, hmi_config. The controller
// configuration is the project's own, else the application's default.
short WriteConfiguration(CBuildWriter& w, const CScptProject& p, const QString& configDir) {
    QString mcPath = p.prjStorePath + QStringLiteral("config/mc.cfg");
    if (!QFileInfo::exists(mcPath))
        mcPath = configDir + QStringLiteral("mc.cfg");
    if (!QFileInfo::exists(mcPath))
        return kPrjErrNoMcCfg;
    TPrjMcCfg mc;
    if (ReadMcCfg(mcPath, &mc) != kPrjCfgOk)
        return kPrjErrReadMcCfg;
    // In scrambled mode "///mc" is one of the header lines that the seven line ends stand for.
    Function(w, w.Scrambled() ? nullptr : "///mc", "mc_config", PrjMcConfigLines(mc));
    Function(w, "///task", "task_config", PrjTaskConfigLines(p.task, p.exTask));

    const QString hmiPath = p.prjStorePath + QStringLiteral("config/hmi.cfg");
    if (!QFileInfo::exists(hmiPath))
        return kPrjOk;
    TPrjHmiCfg hmi;
    if (ReadHmiCfg(hmiPath, &hmi) != kPrjCfgOk)
        return kPrjErrReadHmiCfg;
    if (PrjHmiSectionWanted(hmi))
        Function(w, "///hmi", "hmi_config", PrjHmiConfigLines(hmi));
    return kPrjOk;
}

// Every *.llib file of the configuration folder's lib folder, by name, in lower case.
short WriteLibraries(CBuildWriter& w, const QString& configDir) {
    w.Marker("///lib");
    const QDir libDir(configDir + QStringLiteral("lib"));
    const QFileInfoList libs = libDir.entryInfoList({QStringLiteral("*.llib")}, QDir::Files, QDir::Name);
    for (const QFileInfo& lib : libs) {
        QByteArray bytes;
        if (KvReadFile(lib.absoluteFilePath(), kKvSourceLimit, &bytes) != KvRead::Ok)
            return kPrjErrOpenSource; // also a FIFO or an oversized file: never opened or read
        w.Put(LowerText(bytes) + "\n\n");
    }
    return kPrjOk;
}

// The sources in list order, each after its marker line; their line map entries go to *map.
short WriteSources(CBuildWriter& w, const CScptProject& p, std::vector<CScptProject::TBuildLine>* map) {
    w.Marker("///sor");
    for (int i = 0; i < p.sorList->size(); ++i) {
        // Only a file of the project folder goes into the package that any peer of the controller can read.
        const QString path = PrjFileInFolder(p.prjStorePath, p.sorList->at(i));
        QByteArray bytes;
        if (path.isEmpty() || KvReadFile(path, kKvSourceLimit, &bytes) != KvRead::Ok)
            return kPrjErrOpenSource; // also a FIFO or an oversized file: never opened or read
        const int marker = w.CurrentLine();
        if (!map->empty())
            map->back().endLine = marker;
        w.Marker("//" + ToLocal8Bit(p.sorList->at(i)));
        const int first = w.CurrentLine(); // the line after the marker, whatever the name holds
        const int lines = w.Source(LocalSource(bytes));
        map->push_back({short(i), first, 0, lines});
    }
    if (!map->empty())
        map->back().endLine = w.Lines();
    return kPrjOk;
}

} // namespace

const std::vector<CScptProject::TBuildLine>& CScptProject::BuildLineMap() {
    return LineMap();
}

short CScptProject::BuildMe(QString* /*err*/, CScptToolkit* tk, short scramble) {
    if (sorList->isEmpty())
        return kPrjErrNoSource;
    CKvSaveFile file(BinFilePath());
    if (!file.Open())
        return kPrjErrCreateBin;
    const QString configDir =
        (tk && tk->env) ? tk->env->configDir : PrjConfigFilePath(PrjAppFolder(), QString());

    CBuildWriter w(scramble != 0);
    WriteHeader(w, *this);
    short r = WriteConfiguration(w, *this, configDir);
    if (r == kPrjOk)
        r = WriteLibraries(w, configDir);
    std::vector<TBuildLine> map;
    if (r == kPrjOk)
        r = WriteSources(w, *this, &map);
    if (r != kPrjOk)
        return r; // the previous combined script and its line map stay as they were

    if (!file.Write(w.Bytes()) || file.Commit() != KvSave::Ok)
        return kPrjErrCreateBin; // the previous combined script stays whole
    LineMap().clear();
    if (!w.Scrambled())
        LineMap() = std::move(map);
    return kPrjOk;
}

short CScptProject::DbgGetCurLine(int binLine, short* file, short* line) {
    short f = -1, l = -1;
    for (const TBuildLine& e : LineMap()) {
        if (e.firstLine <= binLine && binLine < e.endLine) {
            if (binLine - e.firstLine + 1 <= 32767) { // a line beyond a short is not mapped
                f = e.fileIdx;
                l = short(binLine - e.firstLine + 1);
            }
            break;
        }
    }
    if (file)
        *file = f;
    if (line)
        *line = l;
    return 0;
}

short CScptProject::DbgGetBinLine(short file, short line, int* binLine) {
    const std::vector<TBuildLine>& map = LineMap();
    int b = -1;
    if (file >= 0 && size_t(file) < map.size() && line >= 0 && line < map[size_t(file)].lineCount)
        b = map[size_t(file)].firstLine + line;
    if (binLine)
        *binLine = b;
    return 0;
}
