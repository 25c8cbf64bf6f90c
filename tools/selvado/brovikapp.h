// The script download program: runs its one dialog modally, then ends.
#pragma once
#include <QString>

class CBrovikApp {
public:
    // Runs the dialog on the folder of test.bin; returns the dialog's result.
    int InitInstance(const QString& folder);
};
