// ui.cfg: root "UICONFIG", one "UNIT_INDEX<n>" element per unit with UNIT_NAME, UNIT_GROUP, UNIT_TYPE and
// UNIT_VALUE. The counter advances for skipped (type 0) units too, so readers ignore the number.
#include "uiassistscpt.h"

#include "kvsavefile.h"
#include "scptenv.h"
#include "scpttoolkit.h"
#include "shellpaths.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

CUiAssistScpt::CUiAssistScpt() : CUiAssistParent(nullptr) {}

short CUiAssistScpt::Init(CScptToolkit* tk, QWidget* target) {
    toolkit = tk;
    units.clear();
    qssPath.clear();
    qssRead = KvRead::Missing;
    if (!tk || !tk->env || !target)
        return 0;
    // A FIFO would block the start for good, a huge file stall it: only a small regular file is read.
    qssPath = ShellPath(tk->env->configDir, "\\app.qss");
    QByteArray sheet;
    qssRead = KvReadFile(qssPath, kKvSettingsLimit, &sheet);
    if (qssRead == KvRead::Ok)
        target->setStyleSheet(QString::fromUtf8(sheet));
    return 0;
}

short CUiAssistScpt::LoadConfig(QString file) {
    path = file;
    if (file.isEmpty())
        return -2;
    QByteArray bytes;
    const KvRead r = KvReadFile(file, kKvSettingsLimit, &bytes);
    if (r == KvRead::Missing)
        return -1;
    if (r != KvRead::Ok)
        return -3; // a FIFO, an oversized or unreadable file: never opened or read, the defaults stand
    // Read apart: a file damaged half-way leaves the defaults, not half the user's settings.
    QHash<QString, UiUnit> read;
    std::swap(read, units); // read holds the table as it was
    QXmlStreamReader xml(bytes);
    UiUnit working;
    bool begun = false;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name.contains(QLatin1String("UNIT_INDEX"))) {
            if (begun)
                units.insert(working.name, working);
            begun = true; // the working fields carry over into the new unit
        } else if (name == QLatin1String("UNIT_NAME")) {
            working.name = xml.readElementText();
        } else if (name == QLatin1String("UNIT_GROUP")) {
            working.group = short(xml.readElementText().toInt());
        } else if (name == QLatin1String("UNIT_TYPE")) {
            working.type = short(xml.readElementText().toInt());
        } else if (name == QLatin1String("UNIT_VALUE")) {
            working.value = xml.readElementText();
        }
    }
    if (begun)
        units.insert(working.name, working);
    if (xml.hasError()) {
        std::swap(read, units);
        return -3;
    }
    return 0;
}

// Written whole to a temporary file and renamed, so a failed write never leaves half a settings file.
short CUiAssistScpt::SaveConfig(QString file) {
    if (file.isEmpty())
        return -2;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("UICONFIG");
    int n = 1;
    for (auto it = units.cbegin(); it != units.cend(); ++it, ++n) {
        const UiUnit& u = it.value();
        if (u.type <= 0)
            continue;
        xml.writeStartElement(QString("UNIT_INDEX%1").arg(n));
        xml.writeTextElement("UNIT_NAME", u.name);
        xml.writeTextElement("UNIT_GROUP", QString::number(u.group));
        xml.writeTextElement("UNIT_TYPE", QString::number(u.type));
        xml.writeTextElement("UNIT_VALUE", u.value);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return KvSaveCode(KvSaveWhole(file, bytes), kSaveCannotCreate, kSaveWriteFailed);
}

// A store that was never given a file has nowhere to keep its units; that is not a failure.
short CUiAssistScpt::SaveConfig() {
    return path.isEmpty() ? 0 : SaveConfig(path);
}

short CUiAssistScpt::GetUnit(QString name, short* group, short* type, QString* value) {
    auto it = units.constFind(name);
    if (it == units.cend() || it->type <= 0)
        return 1;
    if (group)
        *group = it->group;
    if (type)
        *type = it->type;
    if (value)
        *value = it->value;
    return 0;
}

short CUiAssistScpt::SetUnit(QString name, short group, short type, QString value) {
    UiUnit u;
    u.group = group;
    u.type = type;
    u.name = name;
    u.value = value;
    units.insert(name, u);
    return 0;
}

QColor CUiAssistScpt::StrToColor(QString text) {
    const QStringList parts = text.split(',', Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return QColor();
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = parts[i].toInt();
    return QColor(v[0], v[1], v[2], v[3]);
}

QString CUiAssistScpt::ColorToStr(QColor color) {
    return QString("%1,%2,%3,%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}
