// Start of the script download program: the application settings key, then the dialog.
#include "brovikapp.h"

#include "brovikdlg.h"

#include <QCoreApplication>

int CBrovikApp::InitInstance(const QString& folder) {
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    CBrovikDlg dlg(folder);
    return dlg.exec();
}
