// 441 x 293 picture with a "Close" button on it.
#include "aboutcompanydlg.h"

#include "aboutpicture.h"

#include <QPushButton>

// The constructor builds the whole box: the picture view is lowered behind its siblings, so the
// button stays visible on top of it, and a click on the button closes the dialog.
CAboutCompanyDlg::CAboutCompanyDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CAboutCompanyDlg");
    resize(441, 293);
    setWindowTitle("关于我们");
    AboutPicture(this, ":/CScriptMainForm/aboutCompany", 441, 291);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    close->setGeometry(330, 210, 91, 41);
    connect(close, SIGNAL(clicked(bool)), this, SLOT(close()));
}
