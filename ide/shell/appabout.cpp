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

// The form: picture area, close button and labels; InitUi then loads the picture and connects the button.
CAppAbout::CAppAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("CAppAbout");
    resize(371, 251);
    picture = AboutPicture(this, QString(), 371, 251);
    closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("btnClose");
    closeButton->setGeometry(10, 180, 91, 41);
    Label(this, "labelBuild", QString("Build:") + __DATE__ + " " + __TIME__, QRect(20, 230, 301, 16), false);
    Label(this, "labelVer", "Ver " + VersionText(), QRect(150, 170, 301, 31), true);
    Label(this, "labelBuild_2", "© Korvane", QRect(270, 230, 161, 20), false);
    Label(this, "labelVer_2", "脚本开发与调试", QRect(150, 130, 301, 31), true);
}

void CAppAbout::InitUi() {
    setWindowTitle("About");
    AboutPictureLoad(picture, ":/CScriptMainForm/aboutApp");
    connect(closeButton, SIGNAL(clicked(bool)), this, SLOT(close()), Qt::UniqueConnection);
}
