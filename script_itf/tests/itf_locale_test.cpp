// Global values travel as texts with a decimal point, also when the host program runs under a locale whose
// decimal separator is a comma (a Qt program on Linux takes its numeric locale from the environment).
#include "itf_fixture.h"

#include <QProcess>
#include <clocale>
#include <cstdlib>

namespace {

// Builds a locale whose only definition is a comma as decimal separator and makes it the numeric locale
// of the process for the life of the object.
class CommaLocale {
public:
    CommaLocale() {
        if (!m_dir.isValid())
            return;
        QFile src(m_dir.filePath("comma.src"));
        if (!src.open(QIODevice::WriteOnly))
            return;
        src.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
        src.close();
        // localedef warns about the categories left out and returns 1, yet writes the locale.
        QProcess::execute("localedef",
                          {"-c", "-f", "UTF-8", "-i", src.fileName(), m_dir.filePath("comma.UTF-8")});
        const char* old = std::getenv("LOCPATH");
        m_oldLocPath = old ? old : "";
        m_hadLocPath = old != nullptr;
        setenv("LOCPATH", m_dir.path().toLocal8Bit().constData(), 1);
        m_active = std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (m_hadLocPath)
            setenv("LOCPATH", m_oldLocPath.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool Active() const { return m_active; }

private:
    QTemporaryDir m_dir;
    std::string m_oldLocPath;
    bool m_hadLocPath = false;
    bool m_active = false;
};

using ItfLocale = ItfEmuTest;

TEST_F(ItfLocale, GlobalValuesUseADecimalPointUnderACommaLocale) {
    InitSlot0();
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale could be built here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the process formats with a comma now";

    char name[] = "speed";
    ASSERT_EQ(ScptItf_SetGlobalNumVarValue(0, name, 1.5), 0);
    const auto sent = PacketsOf(kClsRunCtrl, kSubSetGlobal);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TextAt(sent[0], 32, 32), "1.5000");

    Respond([](uint8_t, const Bytes&) {
        Answer a;
        a.data = {'1', '2', '.', '5'};
        return a;
    });
    double value = 0;
    ASSERT_EQ(ScptItf_GetGlobalNumVarValue(0, name, &value), 0);
    EXPECT_EQ(value, 12.5);
}

} // namespace
