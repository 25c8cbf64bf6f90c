// Korvane's manual in a window of its own: the shipped HTML pages read by a text browser, with back, forward
// and contents, so that help never depends on a viewer the desktop may lack.
#pragma once
#include <QWidget>

class QTextBrowser;

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows page (a local HTML file); its folder becomes the contents page's folder.
    void Open(const QString& page);
    QTextBrowser* Browser() const { return browser; }

private:
    QTextBrowser* browser = nullptr;
};
