// Sends one of two fixed series of console commands to the controller, 500 ms apart, on a thread of its
// own. Only failed commands are reported, as output lines of the log hub.
#pragma once
#include <QThread>

class CScptToolkit;

class QThreadRunScript : public QThread {
    Q_OBJECT
public:
    QThreadRunScript();
    // Asks the series to stop at its next pause and waits for the thread.
    ~QThreadRunScript() override;

    void Init(CScptToolkit* toolkit, int mode);
    // Pause after each command, in milliseconds (500 unless a caller needs a faster series).
    void SetInterval(int ms) { intervalMs = ms; }

protected:
    void run() override;

private:
    void Pause();

    int mode = 0;
    CScptToolkit* toolkit = nullptr;
    int intervalMs = 500;
};
