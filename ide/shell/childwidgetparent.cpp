// Default behaviour of the view family: keep what is handed over, ignore the tick.
#include "childwidgetparent.h"

CChildWidgetParent::CChildWidgetParent(QWidget* parent) : QWidget(parent) {}

void CChildWidgetParent::UpdateScptSts(TScptSts&) {}

short CChildWidgetParent::Init(CScptToolkit* tk) {
    toolkit = tk;
    return 0;
}

short CChildWidgetParent::SetUiAssist(CUiAssistScpt* store) {
    uiAssist = store;
    return 0;
}
