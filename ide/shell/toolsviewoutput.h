// The dockable output pane "输出信息": the log hub's MsgOutput text, with a vertical tool bar.
#pragma once
#include "toolsviewparent.h"

class COutputTextEdit;
class QToolBar;

class CToolsViewOutput : public CToolsViewParent {
    Q_OBJECT
public:
    explicit CToolsViewOutput(QWidget* parent = nullptr);

    QString GetCaption() override;
    COutputTextEdit* TextEdit() const { return textEdit; }

public slots:
    void AddOutput(QString msg);
    // Keeps the toolkit and connects its log hub's MsgOutput to AddOutput. Returns 0.
    short Init(CScptToolkit* toolkit) override;

private:
    COutputTextEdit* textEdit;
    QToolBar* toolBar;
};
