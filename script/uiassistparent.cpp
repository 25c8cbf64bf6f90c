// Nothing is stored here: the appearance store that derives from this class keeps the settings.
#include "uiassistparent.h"

CUiAssistParent::CUiAssistParent(QObject* parent) : QObject(parent) {}

int CUiAssistParent::GetStyle(QString, QString, QString&) {
    return 0;
}
int CUiAssistParent::SetStyle(QString, QString, QString) {
    return 0;
}
int CUiAssistParent::LoadConfig(QString) {
    return 0;
}
int CUiAssistParent::SaveConfig(QString) {
    return 0;
}
