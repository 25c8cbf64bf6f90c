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

// Stores one task field read from the file; a field before any index or with an index outside the table
// is ignored.
bool ReadTaskField(const QStringRef& name, const QString& prefix, TPrjTaskRec* table, int& current,
                   const QString& text) {
    if (!name.startsWith(prefix))
        return false;
    const QStringRef field = name.mid(prefix.size());
    const int value = text.trimmed().toInt();
    if (field == QLatin1String("Index")) {
        current = value;
        return true;
    }
    if (current < 0 || current >= kPrjTaskCount)
        return true;
    TPrjTaskRec& rec = table[current];
    if (field == QLatin1String("Prio"))
        rec.prio = int16_t(value);
    else if (field == QLatin1String("Type"))
        rec.type = int16_t(value);
    else if (field == QLatin1String("Prm"))
        rec.prm = int16_t(value);
    else if (field == QLatin1String("Prm2"))
        rec.prm2 = int16_t(value);
    return true;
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
    return PrjStoreOf(prjPath, prjName) + prjName + QStringLiteral(".bin");
}

bool CScptProject::IsValidName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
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

// Stores the text of one leaf element.
void TakeLeaf(TPrjFileData& d, const QString& name, const QString& text, int& current) {
    static const QString taskPrefix = QStringLiteral("TASK_"), exTaskPrefix = QStringLiteral("EXTASK_");
    if (name == QLatin1String("SysVer"))
        d.sysVer = text.trimmed().toInt();
    else if (name == QLatin1String("PrjVer"))
        d.prjVer = text.trimmed().toInt();
    else if (name == QLatin1String("PrjCrtTime"))
        d.crtTime = text.trimmed().toLongLong();
    else if (name == QLatin1String("PrjLastModTime"))
        d.modTime = text.trimmed().toLongLong();
    else if (name == QLatin1String("PrjDesc"))
        d.prjDesc = text;
    else if (name == QLatin1String("PrjAuthor"))
        d.prjAuthor = text;
    else if (name.contains(QLatin1String("SOR"))) {
        if (!text.isEmpty()) // an empty entry names no file
            d.sorList.append(text);
    } else if (!ReadTaskField(QStringRef(&name), exTaskPrefix, d.exTask, current, text))
        ReadTaskField(QStringRef(&name), taskPrefix, d.task, current, text);
}

// Reads the whole document into d; false on any reader error (a file cut short included) or a document
// whose root is not the project's. The paths in the file are not taken: they follow the file's place.
bool ReadPrjXml(const QByteArray& bytes, TPrjFileData& d) {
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
        if (!xml.hasError())
            TakeLeaf(d, name, text, current);
    }
    return rootSeen && !xml.hasError();
}

} // namespace

short CScptProject::PrjLoad(QString fileName) {
    if (fileName.isEmpty())
        return kPrjErrLoadName;
    QByteArray bytes;
    if (KvReadFile(fileName, kKvSettingsLimit, &bytes) != KvRead::Ok)
        return kPrjErrLoadOpen;

    TPrjFileData d{prjVer, 0, crtTime, modTime, prjDesc, prjAuthor, QStringList(), {}, {}};
    std::memcpy(d.task, task, sizeof task);
    for (TPrjTaskRec& rec : d.exTask)
        rec.prio = 1000;
    if (!ReadPrjXml(bytes, d))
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
    const QFileInfo info(fileName);
    prjName = info.completeBaseName();
    prjPath = info.absolutePath();
    prjStorePath = PrjStoreOf(prjPath, prjName);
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
            if (QFileInfo::exists(prjStorePath + name))
                continue;
            // Made through the save helper, so the new name reaches the disk with its folder.
            if (KvSaveWhole(prjStorePath + name, QByteArray()) != KvSave::Ok)
                return kPrjErrCreateSource;
            sorList->append(name);
            return kPrjOk;
        }
        return kPrjErrCreateSource; // every test name is taken: nothing is created or listed
    }
    const QString name = src.fileName();
    const QString target = prjStorePath + name;
    if (!QFileInfo::exists(target) && KvCopyFile(src.absoluteFilePath(), target) != KvSave::Ok)
        return kPrjErrCreateSource;
    if (!sorList->contains(name))
        sorList->append(name);
    return kPrjOk;
}

short CScptProject::PrjDelFile(short kind, short index) {
    if (kind != 1)
        return kPrjOk;
    if (index < 0 || index >= sorList->size())
        return kPrjErrSourceIndex;
    const QString path = prjStorePath + sorList->at(index);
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
    if (!IsValidName(newName) || QFileInfo::exists(prjStorePath + newName) || sorList->contains(newName))
        return kPrjErrCreateSource;
    if (!QFile::rename(prjStorePath + oldName, prjStorePath + newName))
        return kPrjErrCreateSource;
    (*sorList)[index] = newName;
    return kPrjOk;
}
