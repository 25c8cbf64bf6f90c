// The one-line log banner: the newest message, coloured by level, blinking briefly on arrival. A click opens
// the history of the newest messages since the program started (bounded, oldest first out). A message
// wider than the banner shows its start, elided at the end; the tooltip and the history hold it whole.
#pragma once
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QPushButton;

class CCtrlLogView : public QWidget {
    Q_OBJECT
public:
    explicit CCtrlLogView(QWidget* parent = nullptr);

    const QStringList& History() const { return history; }
    QPushButton* Banner() const { return banner; }
    bool IsBlinking() const { return blinkTimer.isActive(); }
    int StyleChanges() const { return styleChanges; }
    // Keeps only the newest history lines (at least one).
    void SetMaxLines(int lines);

public slots:
    void AddLog(int level, QString text);
    void ClearLog();
    void ClearLogs();
    void ShowLogList();
    void TimerShine();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowText(const QString& text);

    short blinkCount = 0;
    QString currentText;
    QPushButton* banner;
    int lastLevel = -999;
    QTimer blinkTimer;
    QStringList history;
    int maxLines;
    int styleChanges = 0; // how often the level colour was set, so a repeated level is seen to cost nothing
};
