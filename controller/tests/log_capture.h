// Captures the command log in a temporary file so that a test can read the lines an export wrote.
#pragma once
#include "vyl_ziv20.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class LogCapture {
public:
    LogCapture() : m_path(::testing::TempDir() + "vyl_capture_" + std::to_string(getpid()) + ".log") {
        EXPECT_EQ(VYL_SetCmdDebug(2, m_path.c_str()), 0);
    }
    ~LogCapture() {
        VYL_SetCmdDebug(0, nullptr);
        unlink(m_path.c_str());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What the log received since the previous call.
    std::string TakeNew() {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string all = ss.str();
        const std::string fresh = all.size() > m_seen ? all.substr(m_seen) : std::string();
        m_seen = all.size();
        return fresh;
    }

private:
    std::string m_path;
    size_t m_seen = 0;
};
