// The editor opens and saves only files of the project folder: a source that is, or became, a link out of
// the folder is neither shown nor written through.
#include "wb_editor_util.h"

#include "log.h"

#include <QFile>

namespace {

TEST(WbEditorConfine, SourceThatIsALinkOutIsNeitherShownNorOpened) {
    ViewWithProject w(ThreeSources());
    const QString outside = w.sample.tk.App("outside.txt");
    WriteText(outside, "SECRET\n");
    QFile::remove(w.sample.Source(1));
    ASSERT_TRUE(QFile::link(outside, w.sample.Source(1)));
    QStringList errors;
    QObject::connect(w.sample.tk.get()->log, &CLog::LogOutput, [&](int, const QString& t) { errors << t; });
    w.view.OpenSorFile(1);
    EXPECT_EQ(w.view.CurrentFileIndex(), 0);
    EXPECT_EQ(w.view.SlotEditor(1), nullptr);
    EXPECT_FALSE(w.Ed()->text().contains("SECRET"));
    EXPECT_EQ(errors.filter("lib.sc").size(), 1) << errors.join('\n').toStdString();
}

TEST(WbEditorConfine, SourceThatBecameALinkOutIsNeverWrittenThrough) {
    ViewWithProject w(ThreeSources());
    w.Ed()->setText("edited\n");
    const QString outside = w.sample.tk.App("outside.txt");
    WriteText(outside, "SECRET\n");
    QFile::remove(w.sample.Source(0));
    ASSERT_TRUE(QFile::link(outside, w.sample.Source(0)));
    MsgBoxAnswer yes(QMessageBox::Yes); // "write over the changed file?": yes
    EXPECT_FALSE(w.view.SaveAllSor());
    EXPECT_EQ(ReadText(outside), "SECRET\n");
    EXPECT_TRUE(QFileInfo(w.sample.Source(0)).isSymLink());
    EXPECT_TRUE(w.view.SlotEditor(0)->isModified()); // the edit is kept, not passed off as saved
    ASSERT_FALSE(yes.boxes.empty());
    EXPECT_TRUE(yes.boxes.back().text.startsWith("Cannot write file "))
        << yes.boxes.back().text.toStdString();
}

} // namespace
