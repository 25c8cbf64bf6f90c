// Build of the combined script: header, the generated configuration functions, the external libraries and
// the sources (lower-cased outside string literals, comments cut), plain or scrambled with a fixed additive
// key, written through a temporary file. A plain build also records the line map that turns a combined
// line into (source, line) and back; it is counted while writing, so no text inside the script can be
// mistaken for a source's marker line.
#include "scptenv.h"
#include "scptproject.h"
#include "scpttoolkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>
#include <cstring>

namespace {

const unsigned char kScrambleKey[12] = {0x5a, 0x13, 0xc7, 0x08, 0xe2, 0x91, 0x3d, 0x6b, 0xa4, 0xf0, 0x27, 0x8e};
const char kScrambleMarker[] = "/1/2/0";
constexpr int kScrambleHeaderLines = 7;

std::vector<CScptProject::TBuildLine>& LineMap()
{
    static std::vector<CScptProject::TBuildLine> map;
    return map;
}

QByteArray Local8Bit(const QString& text)
{
    static QTextCodec* gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->fromUnicode(text) : text.toLocal8Bit();
}

// A lead byte of a two-byte local character; its trail byte may look like an ASCII letter and must be left
// alone.
inline bool IsDoubleByte(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x81 || lead == 0xFF || p + 1 >= end)
        return false;
    const auto trail = static_cast<unsigned char>(p[1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF;
}

inline char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// A source line, already trimmed: lower-cased except inside double-quoted literals (a backslash escapes the
// next character), and ended at the first "//" outside them when it is at least three bytes long. The cut
// respects literals so that a text such as "http://host" survives the build.
void AppendSourceLine(QByteArray& out, const char* p, const char* end)
{
    const bool mayCut = end - p >= 3;
    bool inString = false;
    for (; p < end; ++p) {
        if (IsDoubleByte(p, end)) {
            out.append(p, 2);
            ++p;
            continue;
        }
        const char c = *p;
        if (inString && c == '\\' && p + 1 < end && !IsDoubleByte(p + 1, end)) {
            out.append(p, 2); // an escaped quote does not end the literal
            ++p;
            continue;
        }
        if (c == '"')
            inString = !inString;
        else if (!inString && mayCut && c == '/' && p + 1 < end && p[1] == '/')
            return;
        out.append(inString ? c : Lower(c));
    }
}

// Library text: lower case throughout.
QByteArray LowerText(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    const char* end = text.constEnd();
    for (const char* p = text.constBegin(); p < end; ++p) {
        if (IsDoubleByte(p, end)) {
            out.append(p, 2);
            ++p;
        } else {
            out.append(Lower(*p));
        }
    }
    return out;
}

// Collects the combined script in memory, scrambling what it is given in scrambled mode, and counts lines.
class CBuildWriter {
public:
    explicit CBuildWriter(bool scramble) : m_scramble(scramble)
    {
        if (m_scramble)
            m_out.append(kScrambleMarker);
    }

    bool Scrambled() const { return m_scramble; }
    int Lines() const { return m_lines; }           // line ends written so far
    int CurrentLine() const { return m_lines + 1; } // the line the next byte starts or continues
    const QByteArray& Bytes() const { return m_out; }

    void Line(const QByteArray& text) { Put(text + '\n'); }
    // A section or marker line: replaced by a bare line end in scrambled mode.
    void Marker(const QByteArray& text) { Put(m_scramble ? QByteArray("\n") : text + '\n'); }
    void Put(const QByteArray& bytes)
    {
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
void CommentLines(CBuildWriter& w, const QString& value)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& part : value.split(breaks))
        w.Line("//" + Local8Bit(part));
}

void Function(CBuildWriter& w, const char* section, const char* name, const QList<QByteArray>& body)
{
    if (section)
        w.Marker(section);
    w.Line(QByteArray("function ") + name + "()");
    for (const QByteArray& line : body)
        w.Put(line);
    w.Line("end");
}

} // namespace

const std::vector<CScptProject::TBuildLine>& CScptProject::BuildLineMap()
{
    return LineMap();
}

short CScptProject::BuildMe(QString* /*err*/, CScptToolkit* tk, short scramble)
{
    if (sorList->isEmpty())
        return kPrjErrNoSource;
    const QString store = prjStorePath;
    QSaveFile file(BinFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return kPrjErrCreateBin;

    CBuildWriter w(scramble != 0);
    if (w.Scrambled()) {
        w.Put(QByteArray(kScrambleHeaderLines, '\n'));
    } else {
        w.Line("///project infos");
        w.Line("//" + QByteArray::number(prjVer));
        CommentLines(w, prjName);
        w.Line("//" + QByteArray::number(crtTime));
        w.Line("//" + QByteArray::number(modTime));
        CommentLines(w, prjDesc);
        CommentLines(w, prjAuthor);
    }

    // Controller configuration: the project's own, else the application's default.
    const QString configDir = (tk && tk->env) ? tk->env->configDir
                                              : PrjConfigFilePath(PrjAppFolder(), QString());
    QString mcPath = store + QStringLiteral("config/mc.cfg");
    if (!QFileInfo::exists(mcPath))
        mcPath = configDir + QStringLiteral("mc.cfg");
    if (!QFileInfo::exists(mcPath))
        return kPrjErrNoMcCfg;
    TPrjMcCfg mc;
    if (ReadMcCfg(mcPath, &mc) != kPrjCfgOk)
        return kPrjErrReadMcCfg;
    // In scrambled mode "///mc" is one of the header lines that the seven line ends stand for.
    Function(w, w.Scrambled() ? nullptr : "///mc", "mc_config", PrjMcConfigLines(mc));
    Function(w, "///task", "task_config", PrjTaskConfigLines(task, exTask));

    const QString hmiPath = store + QStringLiteral("config/hmi.cfg");
    if (QFileInfo::exists(hmiPath)) {
        TPrjHmiCfg hmi;
        if (ReadHmiCfg(hmiPath, &hmi) != kPrjCfgOk)
            return kPrjErrReadHmiCfg;
        if (PrjHmiSectionWanted(hmi))
            Function(w, "///hmi", "hmi_config", PrjHmiConfigLines(hmi));
    }

    w.Marker("///lib");
    const QDir libDir(configDir + QStringLiteral("lib"));
    const QFileInfoList libs = libDir.entryInfoList({QStringLiteral("*.llib")}, QDir::Files, QDir::Name);
    for (const QFileInfo& lib : libs) {
        QFile f(lib.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return kPrjErrOpenSource;
        w.Put(LowerText(f.readAll()) + "\n\n");
    }

    std::vector<TBuildLine> map;
    w.Marker("///sor");
    for (int i = 0; i < sorList->size(); ++i) {
        QFile f(store + sorList->at(i));
        if (!f.open(QIODevice::ReadOnly))
            return kPrjErrOpenSource;
        const QByteArray text = f.readAll();
        const int marker = w.CurrentLine();
        if (!map.empty())
            map.back().endLine = marker;
        w.Marker("//" + Local8Bit(sorList->at(i)));
        QByteArray body;
        body.reserve(text.size() + 2);
        int lines = 0;
        const char* p = text.constBegin();
        const char* end = text.constEnd();
        while (p < end) {
            const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
            const char* next = eol ? eol + 1 : end;
            const QByteArray line = QByteArray::fromRawData(p, int((eol ? eol : end) - p)).trimmed();
            AppendSourceLine(body, line.constBegin(), line.constEnd());
            body.append('\n');
            ++lines;
            p = next;
        }
        body.append('\n');
        w.Put(body);
        map.push_back({short(i), marker + 1, 0, lines});
    }
    if (!map.empty())
        map.back().endLine = w.Lines();

    if (file.write(w.Bytes()) != w.Bytes().size()) {
        file.cancelWriting();
        return kPrjErrCreateBin;
    }
    if (!file.commit())
        return kPrjErrCreateBin;
    LineMap().clear();
    if (!w.Scrambled())
        LineMap() = std::move(map);
    return kPrjOk;
}

short CScptProject::DbgGetCurLine(int binLine, short* file, short* line)
{
    short f = -1, l = -1;
    for (const TBuildLine& e : LineMap()) {
        if (e.firstLine <= binLine && binLine < e.endLine) {
            f = e.fileIdx;
            l = short(binLine - e.firstLine + 1);
            break;
        }
    }
    if (file)
        *file = f;
    if (line)
        *line = l;
    return 0;
}

short CScptProject::DbgGetBinLine(short file, short line, int* binLine)
{
    const std::vector<TBuildLine>& map = LineMap();
    int b = -1;
    if (file >= 0 && size_t(file) < map.size() && line >= 0 && line < map[size_t(file)].lineCount)
        b = map[size_t(file)].firstLine + line;
    if (binLine)
        *binLine = b;
    return 0;
}
