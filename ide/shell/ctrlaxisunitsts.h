// One row of the controller-status view: the user picks an axis; the owning view hands the row that axis's
// position and status word on every poll. Style sheets and the status text change only when the status word
// does, and the position text when the position does: a steady status costs nothing.
#pragma once
#include <QWidget>

class QComboBox;
class QLabel;

class CCtrlAxisUnitSts : public QWidget {
    Q_OBJECT
public:
    explicit CCtrlAxisUnitSts(QWidget* parent = nullptr);

    int GetAxisIndex() const;
    void SetAxisIndex(int index);
    // The two integers are not read (the owner passes 0 for both).
    void UpdateAxisSts(double pos, int, int, unsigned short sts);
    // The form of the other owners: the second value plays no part.
    void UpdateAxisSts(double pos, double, unsigned short sts) { UpdateAxisSts(pos, 0, 0, sts); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QComboBox* axisCombo;
    QLabel* posLabel;
    QLabel* spacerLabel;
    QLabel* negLamp;
    QLabel* posLamp;
    QLabel* stsLabel;
    double lastPos = 0.0;
    unsigned short lastSts = 0;
};
