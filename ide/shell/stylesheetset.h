// Setting a widget's style sheet parses it and polishes the widget again, even when the text is the one it
// already has: views that follow the status poll set only a changed one.
#pragma once
#include <QWidget>

inline void SetStyleSheetIfChanged(QWidget* w, const char* sheet) {
    if (w->styleSheet() != QLatin1String(sheet))
        w->setStyleSheet(QLatin1String(sheet));
}
