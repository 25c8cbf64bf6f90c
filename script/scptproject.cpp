// The project object and its project file: defaults, new project on disk, load and save of the XML file
// <prjPath>/<prjName>.prj, and the source list with its files in the project folder.
#include "scptproject.h"

#include "kvsavefile.h"
#include "prjpaths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxNewSources = 127; // test1.sc .. test127.sc

void WriteTaskTable(QXmlStreamWriter& xml, const char* prefix, const TPrjTaskRec* table) {
    const QString p = QLatin1String(prefix);
    for (int i = 0; i < kPrjTaskCount; ++i) {
        xml.writeStartElement(p + QString::number(i + 1));
        xml.writeTextElement(p + QStringLiteral("_Index"), QString::number(i));
        xml.writeTextElement(p + QStringLiteral("_Prio"), QString::number(table[i].prio));
        xml.writeTextElement(p + QStringLiteral("_Type"), QString::number(table[i].type));
        xml.writeTextElement(p + QStringLiteral("_Prm"), QString::number(table[i].prm));
        xml.writeTextElement(p + QStringLiteral("_Prm2"), QString::number(table[i].prm2));
        xml.writeEndElement();
    }
}

// Elements whose text the reader takes; everything else is walked through.
bool IsLeafElement(const QString& name) {
    static const char* const kLeaves[] = {"SysVer",  "PrjVer",    "PrjCrtTime", "PrjLastModTime",
                                          "PrjDesc", "PrjAuthor", "PrjPath",    "PrjStorePath"};
    for (const char* leaf : kLeaves)
        if (name == QLatin1String(leaf))
            return true;
    return name.contains(QLatin1String("SOR")) || name.startsWith(QLatin1String("TASK_")) ||
           name.startsWith(QLatin1String("EXTASK_"));
}

} // namespace

CScptProject::CScptProject() : sorList(new QStringList), taskCfgSent(0), mcCfgSent(0) {
    InitPrjSection();
}

CScptProject::~CScptProject() {
    delete sorList;
}

void CScptProject::InitPrjSection() {
    prjVer = 100;
    sysVer = 0;
    crtTime = 0;
    modTime = 0;
    prjName = QStringLiteral("untitled");
    prjDesc = QStringLiteral("test");
    prjAuthor = QStringLiteral("...");
    prjPath.clear();
    prjStorePath.clear();
    sorList->clear();
    PrjTaskDefaults(task, exTask);
}

QString CScptProject::PrjFilePath() const {
    return PrjFileOf(prjPath, prjName);
}

QString CScptProject::BinFilePath() const {
    return PrjFileInFolder(PrjStoreOf(prjPath, prjName), prjName + QStringLiteral(".bin"));
}

bool CScptProject::IsValidName(const QString& name) {
    return PrjNameIsPlain(name);
}

short CScptProject::PreBuild(QString) {
    return 0;
}

// ---- project file ------------------------------------------------------------------------------------

short CScptProject::PrjSave(QString dir) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("PrjInfo"));
    xml.writeTextElement(QStringLiteral("SysVer"), QStringLiteral("100"));
    xml.writeTextElement(QStringLiteral("PrjVer"), QString::number(prjVer));
    xml.writeTextElement(QStringLiteral("PrjCrtTime"), QString::number(crtTime));
    xml.writeTextElement(QStringLiteral("PrjLastModTime"), QString::number(modTime));
    xml.writeTextElement(QStringLiteral("PrjDesc"), prjDesc);
    xml.writeTextElement(QStringLiteral("PrjAuthor"), prjAuthor);
    xml.writeTextElement(QStringLiteral("PrjPath"), prjPath);
    xml.writeTextElement(QStringLiteral("PrjStorePath"), prjStorePath);
    for (int i = 0; i < sorList->size(); ++i)
        xml.writeTextElement(QStringLiteral("SOR") + QString::number(i + 1), sorList->at(i));
    WriteTaskTable(xml, "TASK", task);
    WriteTaskTable(xml, "EXTASK", exTask);
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        return kPrjErrSaveWrite;
    // The old project file stays whole unless the new one reached the disk completely.
    return KvSaveCode(KvSaveWhole(PrjFileOf(dir, prjName), bytes), kPrjErrSaveOpen, kPrjErrSaveWrite);
}

namespace {

// What a project file holds, read apart from the project so that a file that cannot be read whole leaves
// the project as it was.
struct TPrjFileData {
    int prjVer, sysVer;
    qint64 crtTime, modTime;
    QString prjDesc, prjAuthor;
    QStringList sorList;
    TPrjTaskRec task[kPrjTaskCount];
    TPrjTaskRec exTask[kPrjTaskCount];
};

// A decimal integer (optional minus, digits, surrounding white space) within lo..hi; a sign of plus, hex,
// exponents, other characters or an empty text are no number.
bool ParseDecimal(const QString& text, qint64 lo, qint64 hi, qint64* value) {
    const QString t = text.trimmed();
    const int digitsFrom = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (t.size() <= digitsFrom)
        return false;
    for (int i = digitsFrom; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    bool ok = false;
    *value = t.toLongLong(&ok);
    return ok && *value >= lo && *value <= hi;
}

// The numbers of the project file and their ranges; the task fields are named without their table prefix.
struct TPrjNumber {
    const char* name;
    qint64 lo, hi;
};
constexpr TPrjNumber kPrjNumbers[] = {
    {"SysVer", INT32_MIN, INT32_MAX},     {"PrjVer", INT32_MIN, INT32_MAX},
    {"PrjCrtTime", INT64_MIN, INT64_MAX}, {"PrjLastModTime", INT64_MIN, INT64_MAX},
    {"Index", INT16_MIN, INT16_MAX},      {"Prio", INT16_MIN, INT16_MAX},
    {"Type", INT16_MIN, INT16_MAX},       {"Prm", INT16_MIN, INT16_MAX},
    {"Prm2", INT16_MIN, INT16_MAX},
};

const TPrjNumber* PrjNumberOf(const QStringRef& name) {
    for (const TPrjNumber& n : kPrjNumbers)
        if (name == QLatin1String(n.name))
            return &n;
    return nullptr;
}

// The task field a name (without prefix) stands for; nullptr for the index and unknown names.
int16_t TPrjTaskRec::*TaskFieldOf(const QStringRef& field) {
    if (field == QLatin1String("Prio"))
        return &TPrjTaskRec::prio;
    if (field == QLatin1String("Type"))
        return &TPrjTaskRec::type;
    if (field == QLatin1String("Prm"))
        return &TPrjTaskRec::prm;
    if (field == QLatin1String("Prm2"))
        return &TPrjTaskRec::prm2;
    return nullptr;
}

// Stores one task field; a field before any index or with an index outside the table is ignored.
void StoreTaskField(const QStringRef& field, qint64 value, TPrjTaskRec* table, int& current) {
    if (field == QLatin1String("Index")) {
        current = int(value);
        return;
    }
    int16_t TPrjTaskRec::*member = TaskFieldOf(field);
    if (member && current >= 0 && current < kPrjTaskCount)
        table[current].*member = int16_t(value);
}

// Stores one number; false (and why) when its text is no decimal number of its range.
bool TakeNumber(TPrjFileData& d, const QString& name, const QString& text, int& current, QString* why) {
    static const QString taskPrefix = QStringLiteral("TASK_"), exTaskPrefix = QStringLiteral("EXTASK_");
    const QString& prefix = name.startsWith(exTaskPrefix) ? exTaskPrefix : taskPrefix;
    const bool isTask = name.startsWith(prefix);
    const QStringRef key = isTask ? name.midRef(prefix.size()) : QStringRef(&name);
    const TPrjNumber* number = PrjNumberOf(key);
    if (!number)
        return true; // an unknown task field is walked through
    qint64 v = 0;
    if (!ParseDecimal(text, number->lo, number->hi, &v)) {
        *why = QStringLiteral("%1 “%2” 不是 %3..%4 之间的十进制数")
                   .arg(name, text.left(40))
                   .arg(number->lo)
                   .arg(number->hi);
        return false;
    }
    if (isTask)
        StoreTaskField(key, v, prefix == exTaskPrefix ? d.exTask : d.task, current);
    else if (key == QLatin1String("SysVer"))
        d.sysVer = int(v);
    else if (key == QLatin1String("PrjVer"))
        d.prjVer = int(v);
    else if (key == QLatin1String("PrjCrtTime"))
        d.crtTime = v;
    else
        d.modTime = v;
    return true;
}

// Stores the text of one leaf element; false (and why) for a number that is none or a source entry that
// names anything but a file of the project folder store.
bool TakeLeaf(TPrjFileData& d, const QString& name, const QString& text, int& current, const QString& store,
              QString* why) {
    if (name == QLatin1String("PrjDesc"))
        d.prjDesc = text;
    else if (name == QLatin1String("PrjAuthor"))
        d.prjAuthor = text;
    else if (name.contains(QLatin1String("SOR"))) {
        if (text.isEmpty()) // an empty entry names no file
            return true;
        QString reason;
        if (PrjFileInFolder(store, text, &reason).isEmpty()) {
            *why = QStringLiteral("%1 “%2” %3").arg(name, text.left(200), reason);
            return false;
        }
        d.sorList.append(text);
    } else if (name != QLatin1String("PrjPath") && name != QLatin1String("PrjStorePath"))
        return TakeNumber(d, name, text, current, why);
    return true;
}

// Reads the whole document into d; false on any reader error (a file cut short included), a document
// whose root is not the project's, or a leaf TakeLeaf refuses (why says which). The paths in the file are
// not taken: they follow the file's place, the project folder store.
bool ReadPrjXml(const QByteArray& bytes, const QString& store, TPrjFileData& d, QString* why) {
    QXmlStreamReader xml(bytes);
    int current = -1;
    bool rootSeen = false;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (!rootSeen && name != QLatin1String("PrjInfo"))
            return false;
        rootSeen = true;
        if (!IsLeafElement(name))
            continue; // containers (PrjInfo, TASKn, EXTASKn) and unknown elements: their children are read
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (!xml.hasError() && !TakeLeaf(d, name, text, current, store, why))
            return false;
    }
    if (xml.hasError())
        *why = xml.errorString();
    return rootSeen && !xml.hasError();
}

} // namespace

short CScptProject::PrjLoad(QString fileName) {
    QString why;
    return PrjLoad(fileName, &why);
}

short CScptProject::PrjLoad(QString fileName, QString* why) {
    QString scratch;
    if (!why)
        why = &scratch;
    why->clear();
    if (fileName.isEmpty())
        return kPrjErrLoadName;
    QByteArray bytes;
    if (KvReadFile(fileName, kKvSettingsLimit, &bytes, why) != KvRead::Ok)
        return kPrjErrLoadOpen;
    const QFileInfo info(fileName);

    TPrjFileData d{prjVer, 0, crtTime, modTime, prjDesc, prjAuthor, QStringList(), {}, {}};
    std::memcpy(d.task, task, sizeof task);
    for (TPrjTaskRec& rec : d.exTask)
        rec.prio = 1000;
    const QString store = PrjStoreOf(info.absolutePath(), info.completeBaseName());
    if (!ReadPrjXml(bytes, store, d, why))
        return kPrjErrLoadOpen; // a project read in part would be saved over the whole one

    prjVer = d.prjVer;
    sysVer = d.sysVer;
    crtTime = d.crtTime;
    modTime = d.modTime;
    prjDesc = d.prjDesc;
    prjAuthor = d.prjAuthor;
    *sorList = d.sorList;
    std::memcpy(task, d.task, sizeof task);
    std::memcpy(exTask, d.exTask, sizeof exTask);
    prjName = info.completeBaseName();
    prjPath = info.absolutePath();
    prjStorePath = store;
    return kPrjOk;
}

// Makes p on disk: the project folder with its config folder, the times, the default task table and the
// project file. An existing project of that name is never touched.
short CScptProject::NewPrjBase(CScptProject* p) {
    if (!IsValidName(p->prjName))
        return kPrjErrLoadName;
    if (!QDir().mkpath(p->prjPath))
        return kPrjErrSaveOpen;
    p->prjPath = QFileInfo(p->prjPath).absoluteFilePath();
    const QString folder = PrjStoreOf(p->prjPath, p->prjName);
    if (QFileInfo::exists(QDir::cleanPath(folder)) || QFileInfo::exists(p->PrjFilePath()))
        return kPrjErrNewCancel;
    if (!QDir().mkpath(folder + QStringLiteral("config")))
        return kPrjErrSaveOpen;
    p->prjStorePath = folder;
    p->crtTime = p->modTime = QDateTime::currentMSecsSinceEpoch();

    PrjTaskDefaults(p->task, p->exTask);
    TPrjTaskRec table[kPrjTaskCount];
    if (ReadTaskCfg(PrjConfigFilePath(PrjAppFolder(), QStringLiteral("task.cfg")), table) == kPrjCfgOk)
        std::memcpy(p->task, table, sizeof table);
    return p->PrjSave(p->prjPath);
}

// ---- sources -------------------------------------------------------------------------------------------

short CScptProject::PrjAddFile(QString file, short kind) {
    if (kind != 1)
        return kPrjOk;
    const QFileInfo src(file);
    if (file.isEmpty() || !src.isFile()) {
        for (int n = 1; n <= kMaxNewSources; ++n) {
            const QString name = QStringLiteral("test%1.sc").arg(n);
            const QFileInfo taken(prjStorePath + name);
            if (taken.exists() || taken.isSymLink()) // a dangling link takes the name too
                continue;
            // Made through the save helper, so the new name reaches the disk with its folder.
            const QString path = PrjFileInFolder(prjStorePath, name);
            if (path.isEmpty() || KvSaveWhole(path, QByteArray()) != KvSave::Ok)
                return kPrjErrCreateSource;
            sorList->append(name);
            return kPrjOk;
        }
        return kPrjErrCreateSource; // every test name is taken: nothing is created or listed
    }
    const QString name = src.fileName();
    const QString target = PrjFileInFolder(prjStorePath, name);
    if (target.isEmpty())
        return kPrjErrCreateSource; // a link out of the folder under that name is never listed
    if (!QFileInfo::exists(target) && KvCopyFile(src.absoluteFilePath(), target) != KvSave::Ok)
        return kPrjErrCreateSource;
    if (!sorList->contains(name))
        sorList->append(name);
    return kPrjOk;
}

// A source entry that names anything outside the project folder is refused: its file is never removed and
// the entry stays, like any other deletion that could not be carried out.
short CScptProject::PrjDelFile(short kind, short index) {
    if (kind != 1)
        return kPrjOk;
    if (index < 0 || index >= sorList->size())
        return kPrjErrSourceIndex;
    const QString path = PrjFileInFolder(prjStorePath, sorList->at(index));
    if (path.isEmpty())
        return kPrjErrSourceIndex;
    if (!QFile::remove(path) && QFileInfo::exists(path))
        return kPrjErrSourceIndex; // the file stays, so does its entry
    sorList->removeAt(index);
    return kPrjOk;
}

short CScptProject::PrjRenameFile(short kind, short index, QString newName) {
    if (kind != 1)
        return kPrjOk;
    if (index < 0 || index >= sorList->size())
        return kPrjErrSourceIndex;
    if (!newName.contains(QLatin1String(".sc")))
        newName += QStringLiteral(".sc");
    const QString oldName = sorList->at(index);
    if (newName == oldName)
        return kPrjOk;
    const QString from = PrjFileInFolder(prjStorePath, oldName);
    const QString to = PrjFileInFolder(prjStorePath, newName);
    if (from.isEmpty() || to.isEmpty() || QFileInfo::exists(to) || sorList->contains(newName))
        return kPrjErrCreateSource;
    if (!QFile::rename(from, to))
        return kPrjErrCreateSource;
    (*sorList)[index] = newName;
    return kPrjOk;
}
