// Picks one controller out of a search result. The caller connects with the chosen row (0 = first row),
// read through GetSelectIndex() only when exec() returned 1.
#pragma once
#include "vyl_ziv20.h"

#include <QDialog>
#include <QModelIndex>

class CScptToolkit;
class QListWidget;

class CDevListSelect : public QDialog {
    Q_OBJECT
public:
    explicit CDevListSelect(QWidget* parent = nullptr);

    // Builds the form from the first devNum records; a negative count or a null list gives an empty list.
    void InitUi(int devNum, TDeviceInfo* devList, CScptToolkit* toolkit);
    int GetSelectIndex() const { return selectIndex; }

    // "<n>  -->  <id>:<ip>" for the record shown in row n - 1; each text ends at its NUL or its field.
    static QString RowText(int row, const TDeviceInfo& info);

public slots:
    void SaveClicked();
    void TreeViewDbEdit(const QModelIndex index);

private:
    CScptToolkit* toolkit = nullptr;
    QListWidget* list = nullptr;
    int selectIndex = -1;
};
