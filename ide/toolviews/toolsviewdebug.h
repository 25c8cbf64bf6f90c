// The watch view: script variables watched during a debug run, their values from the status record, the
// change of a global's value and the controller's single conditional breakpoint.
#pragma once
#include "toolsviewparent.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

class CToolsViewDebug : public CToolsViewParent {
    Q_OBJECT
public:
    enum { kMaxWatch = 16 };
    // The packet of the watch list holds 1020 bytes of text with its NUL.
    enum { kMaxWatchListBytes = 1019 };

    // Outcome of reading the condition field.
    struct Condition {
        bool valid = false;
        QString name;
        short op = 0;
        double value = 0.0;
    };

    explicit CToolsViewDebug(QWidget* parent = nullptr);

    QString GetCaption() override;
    // Builds the watch list from the table and emits it when it is not empty.
    void EmitWatchVarList();
    // Adds a watch name given from outside the table (a drop).
    void AddWatchVar(QString name);

    // Name rules of the watch list: an empty result is no valid name.
    static QString CleanWatchName(const QString& name);
    static QString NormalizeWatchName(const QString& name);
    static Condition ParseCondition(const QString& text);
    QString BuildWatchList() const;

    QMenu* menu = nullptr;
    QTableWidget* watchTable = nullptr;
    int watchCount = 0;
    QString watchList;
    QPushButton* setButton = nullptr;
    QLineEdit* condEdit = nullptr;
    QString editName;
    QString editValue;

signals:
    void WatchVarChanged(QString varList);

public slots:
    void WatchVarAdd();
    void WatchVarDel();
    void WatchVarRemoveAll();
    void cellChanged(int row, int column);
    void WatchVarUpdate();
    void EditGlobalValue();
    void checkCondition(QString text);
    void CheckCdtBpClicked();
    void CheckCdtBpClrClicked();
    void UpdateScptSts(TScptSts& sts) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void LogError(const QString& text);
};
