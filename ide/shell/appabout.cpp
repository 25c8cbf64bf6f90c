// Labels lie above the picture; the build stamp is the compiler's date and time texts.
#include "appabout.h"

#include "aboutpicture.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* Label(QWidget* owner, const char* name, const QString& text, QRect geometry, bool versionFont) {
    auto* l = new QLabel(text, owner);
    l->setObjectName(name);
    l->setGeometry(geometry);
    if (versionFont)
        l->setFont(QFont("微软雅黑", 12, QFont::Normal));
    return l;
}

} // namespace

QString CAppAbout::VersionText() {
    return QString::number(kVersion, 'g');
}

CAppAbout::CAppAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("CAppAbout");
    resize(371, 251);
    Label(this, "labelBuild", QString("Build:") + __DATE__ + " " + __TIME__, QRect(20, 230, 301, 16), false);
    Label(this, "labelVer", "Ver " + VersionText(), QRect(150, 170, 301, 31), true);
    Label(this, "labelBuild_2", "© Korvane", QRect(270, 230, 161, 20), false);
    Label(this, "labelVer_2", "脚本开发与调试", QRect(150, 130, 301, 31), true);
}

void CAppAbout::InitUi() {
    setWindowTitle("About");
    AboutPicture(this, ":/CScriptMainForm/aboutApp", 371, 251);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    close->setGeometry(10, 180, 91, 41);
    connect(close, SIGNAL(clicked(bool)), this, SLOT(close()));
}
