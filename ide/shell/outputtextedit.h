// The output pane's text area: output is appended paragraph by paragraph and the newest stays in view unless
// the user scrolled up; while "关闭输出" is checked new output is dropped, not queued.
#pragma once
#include <QTextEdit>

class QAction;
class QMenu;
class QToolBar;

class COutputTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit COutputTextEdit(QWidget* parent = nullptr);
    ~COutputTextEdit() override;

    QMenu* ContextMenu() const { return contextMenu; }
    QAction* MuteAction() const { return muteAction; }
    // Keeps only the newest lines (at least one).
    void SetMaxLines(int lines);

public slots:
    void InitToobar(QToolBar* toolBar);
    void AddOutput(QString text);
    void ClearAll();
    void CopyAll();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // True when the last line is in view (the user has not scrolled up).
    bool AtEnd() const;
    void ShowEnd();

    QMenu* contextMenu = nullptr;
    QAction* muteAction = nullptr;
    bool hasOutput = false; // an empty first line still counts as a paragraph
};
