// The modal frame that hosts one configuration widget: sized to the widget, centred on the screen, the widget
// laid in without margins. The hosted widget ends the dialog by closing its window.
#pragma once
#include "kvscptcomm_global.h"

#include <QDialog>
#include <QRect>
#include <QSize>

class KV_SCPT_COMM_EXPORT CDlgContain : public QDialog {
    Q_OBJECT
public:
    explicit CDlgContain(QWidget* parent = nullptr);
    ~CDlgContain() override;

    // Places the frame for w and makes w its only content.
    void SetWidget(QWidget* w);

    // Frame geometry for a widget of the given size on a screen of the given size: centred, truncated toward
    // zero; a widget not shorter than the screen goes to top 35. The screen's origin is not added.
    static QRect Placement(const QSize& screen, const QSize& widget);
};
