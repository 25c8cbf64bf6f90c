// Helpers of the configuration dialog tests: controls by object name, an answering message-box seam, files.
#pragma once
#include "msgboxseam.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>
#include "kvtest/qt.h"

template <typename T> T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

using kvtest::FileBytes;

// Answers every box with OK and remembers what it showed; the real box comes back at the end of the scope.
class BoxRecorder {
public:
    BoxRecorder() {
        m_previous = CMsgBoxSeam::SetHandler([this](QWidget*, const CMsgBoxSeam::Box& box) {
            boxes.push_back(box);
            return QMessageBox::Ok;
        });
    }
    ~BoxRecorder() { CMsgBoxSeam::SetHandler(m_previous); }
    std::vector<CMsgBoxSeam::Box> boxes;

private:
    CMsgBoxSeam::Handler m_previous;
};
