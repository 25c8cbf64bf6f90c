// The buttons of the shell's small dialogs: one fixed size, found by object name.
#pragma once
#include <QPushButton>

inline QPushButton* FixedButton(const char* name, const char* text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedSize(100, 30);
    b->setFlat(false);
    return b;
}
