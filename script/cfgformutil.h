// Small pieces shared by the configuration forms: texts from UTF-8 literals, named combo boxes, label rows,
// taking a combo index into a record field, and closing the frame that hosts a widget.
#pragma once
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace cfgform {

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A combo box with the given object name and items (the list ends with a null pointer).
inline QComboBox* MakeCombo(QWidget* parent, const char* name, const char* const* items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char* const* it = items; *it; ++it)
        box->addItem(U(*it));
    box->setCurrentIndex(0);
    return box;
}

inline QComboBox* MakeCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char* item : items)
        box->addItem(U(item));
    return box;
}

// An integer spin box from 0 to max.
inline QSpinBox* MakeSpin(QWidget* parent, const char* name, int max, int start = 0) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, max);
    spin->setValue(start);
    return spin;
}

// Adds "label control [unit]" to a grid row.
inline void AddRow(QGridLayout* grid, int row, const char* label, QWidget* control,
                   const char* unit = nullptr) {
    grid->addWidget(new QLabel(U(label)), row, 0);
    grid->addWidget(control, row, 1);
    if (unit && *unit)
        grid->addWidget(new QLabel(U(unit)), row, 2);
}

// A combo box without a current entry (the stored value is not in its list) leaves the field as it was.
template <typename Field> void TakeCombo(const QComboBox* box, Field& field) {
    if (box->currentIndex() >= 0)
        field = Field(box->currentIndex());
}

// The configuration widgets end their modal run by closing the window that hosts them.
inline void CloseHost(QWidget* w) {
    w->window()->close();
}

} // namespace cfgform
