// The find results: one row per line that the editor's find-all matched, with the line's text; a chosen
// row takes the editor there. Built like the breakpoint list, with a third column.
#pragma once
#include "toolsviewbreakpoint.h"

class CToolsViewFindResults : public CToolsViewBreakPoint {
    Q_OBJECT
public:
    explicit CToolsViewFindResults(QWidget* parent = nullptr);

    QString GetCaption() override;

protected:
    void FillRow(int row, const TCodeBreakPoint& bp) override;
};
