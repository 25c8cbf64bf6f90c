// The project view's script editor: one editor per open source file (16 at most), loading and auto-save,
// breakpoint and debug-line markers, read-only while a script runs, appearance and call tips.
#include "ideprojectview.h"

#include "kvsavefile.h"
#include "log.h"
#include "msgboxseam.h"
#include "prjpaths.h"
#include "scptedit.h"
#include "scptproject.h"
#include "scpttoolkit.h"
#include "sourcecodec.h"
#include "uiassistscpt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCodec>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// markerAdd and markerDelete take a marker number, while markersAtLine and markerFindNext work
// with bit masks. The two are easy to mix up here: kBpMask is 1 << 1 = 2, the same value as the
// number kDebugMarker.
enum { kBpMarker = 1, kDebugMarker = 2, kBpMask = 1 << kBpMarker };

// Width of the line-number margin for a line count; 0 keeps the width it has.
int NumberMarginWidth(int lineCount) {
    // The first step whose limit lies above the count wins, so the steps must stay in ascending
    // order: 9 lines give 12 pixels, 10 lines give 20. From 100000 lines on no step matches and
    // the result is 0.
    static const struct {
        int below;
        int width;
    } steps[] = {{10, 12}, {100, 20}, {1000, 26}, {10000, 35}, {100000, 43}};
    for (const auto& s : steps)
        if (lineCount < s.below)
            return s.width;
    return 0;
}

// The dot is left out on purpose: WordAtCaret accepts it to the left of the caret but stops at it
// on the right.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

} // namespace

// Expects editorMenu, toolBar and mainSplitter to exist already. The editor made here belongs to
// no slot; it holds the place beside the tool bar until OpenSorFile swaps in a slot's editor
// through PutEditor.
void CIdeProjectView::BuildEditorPane() {
    auto* frame = new QFrame;
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* caption = new QLabel(QString::fromUtf8("程序"));
    caption->setFixedHeight(26);
    caption->setStyleSheet(QString::fromUtf8("font: 75 11pt \"微软雅黑\";border: 1px solid rgb(120, 120,120);"
                                             "background-color: rgb(202, 202, 202);"));
    box->addWidget(caption);

    const QString comboSheet = QString::fromUtf8(
        "font: 75 11pt \"微软雅黑\";color: rgb(0, 0, 0);background-color: rgb(202, 202, 202);");
    fileCombo = new QComboBox;
    fileCombo->setObjectName("fileCombo");
    fileCombo->setStyleSheet(comboSheet);
    funCombo = new QComboBox;
    funCombo->setObjectName("funCombo");
    funCombo->setStyleSheet(comboSheet);
    connect(funCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(FunctionListSelectChange(int)));
    posBox = new QLineEdit(QStringLiteral("0,0"));
    posBox->setObjectName("posBox");
    posBox->setReadOnly(true);
    posBox->setEnabled(false);
    posBox->setFixedSize(100, 32);
    posBox->setStyleSheet(QString::fromUtf8("font: 75 11pt \"微软雅黑\";border: 1px solid rgb(120, 120,120);"
                                            "color: rgb(0, 0, 0);background-color: rgb(202, 202, 202);"));
    auto* row = new QSplitter(Qt::Horizontal);
    row->setHandleWidth(0);
    row->setStyleSheet("background-color: rgb(202, 202, 202);");
    row->addWidget(fileCombo);
    row->addWidget(funCombo);
    row->addWidget(posBox);
    row->setStretchFactor(0, 20);
    row->setStretchFactor(1, 50);
    row->setStretchFactor(2, 5);
    row->setFixedHeight(posBox->height());
    box->addWidget(row);

    editorRow = new QHBoxLayout;
    editorRow->setContentsMargins(1, 1, 1, 1);
    editorRow->setSpacing(1);
    firstEditor = new CScptEdit(this);
    firstEditor->setObjectName("firstEditor");
    // Set before SetupEditor connects the signals, because slots such as documentWasModified use
    // curEditor without a null check.
    curEditor = firstEditor;
    SetupEditor(firstEditor);
    firstEditor->setUserMenu(editorMenu);
    editorRow->addWidget(firstEditor);
    editorRow->addWidget(toolBar);
    box->addLayout(editorRow);

    mainSplitter->addWidget(frame);
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);
}

// Gives an editor its fixed behaviour, margins, markers and signal connections. The colours set
// here are defaults that UpdateUi may replace, so UpdateUi has to run after this.
void CIdeProjectView::SetupEditor(CScptEdit* ed) {
    ed->setUtf8(true);
    ed->setTabWidth(4);
    // One lexer serves all the editors, so a font or paper colour that UpdateUi sets on it shows
    // in every open file, not just in the current one.
    if (!lexer)
        lexer = new QsciLexerLua;
    ed->setLexer(lexer);
    ed->setBraceMatching(QsciScintilla::StrictBraceMatch);
    ed->setIndentationGuides(true);
    ed->setAutoIndent(true);
    ed->setCaretLineVisible(true);
    ed->setAutoCompletionSource(QsciScintilla::AcsAll);
    ed->setAutoCompletionCaseSensitivity(false);
    ed->setAutoCompletionThreshold(1);
    ed->setCaretForegroundColor(QColor(0, 100, 0));
    ed->setCaretLineBackgroundColor(QColor(0, 0, 211));
    ed->setCaretLineVisible(true);
    ed->setCaretWidth(2);

    // Margin 0 shows line numbers, 1 the breakpoints, 2 the debug arrow and 3 the folds. The
    // marker masks keep a breakpoint out of the arrow margin and the arrow out of the breakpoint
    // margin.
    ed->setMarginType(0, QsciScintilla::NumberMargin);
    ed->setMarginWidth(0, 15);
    ed->setMarginLineNumbers(0, true);
    ed->setMarginType(1, QsciScintilla::SymbolMargin);
    ed->setMarginWidth(1, 18);
    ed->setMarginSensitivity(1, true);
    ed->setMarginMarkerMask(1, kBpMask);
    ed->setMarginType(2, QsciScintilla::SymbolMargin);
    // The arrow margin is almost closed while editing is allowed and opens to 18 pixels otherwise.
    // SetEditable applies the same two widths to editors that already exist.
    ed->setMarginWidth(2, editable ? 1 : 18);
    ed->setMarginMarkerMask(2, 1 << kDebugMarker);
    ed->setMarginType(3, QsciScintilla::SymbolMargin);
    ed->setMarginWidth(3, 8);
    ed->setMarginSensitivity(3, true);
    ed->markerDefine(QsciScintilla::Circle, kBpMarker);
    ed->setMarkerBackgroundColor(QColor("#ee1111"), kBpMarker);
    ed->markerDefine(QsciScintilla::RightArrow, kDebugMarker);
    ed->setMarkerBackgroundColor(QColor(255, 199, 6), kDebugMarker);
    ed->setFolding(QsciScintilla::PlainFoldStyle, 3);
    // These definitions must follow setFolding, which defines the fold markers itself and would
    // overwrite them. The plain style leaves the nested fold headers without a symbol, so they get
    // plus and minus here as well.
    ed->markerDefine(QsciScintilla::Minus, QsciScintilla::SC_MARKNUM_FOLDEROPEN);
    ed->markerDefine(QsciScintilla::Plus, QsciScintilla::SC_MARKNUM_FOLDER);
    ed->markerDefine(QsciScintilla::Minus, QsciScintilla::SC_MARKNUM_FOLDEROPENMID);
    ed->markerDefine(QsciScintilla::Plus, QsciScintilla::SC_MARKNUM_FOLDEREND);

    ed->setCallTipsPosition(QsciScintilla::CallTipsBelowText);
    ed->setCallTipsStyle(QsciScintilla::CallTipsContext);
    ed->setCallTipsVisible(2);

    // The connected slots act on curEditor and not on the sender. An editor therefore has to be
    // made current before its text is changed by the program, as OpenSorFile does before it calls
    // LoadSlot.
    connect(ed, SIGNAL(selectionChanged()), this, SLOT(documentSelectionChanged()));
    connect(ed, SIGNAL(textChanged()), this, SLOT(documentWasModified()));
    connect(ed, SIGNAL(marginClicked(int, int, Qt::KeyboardModifiers)), this,
            SLOT(on_margin_clicked(int, int, Qt::KeyboardModifiers)));
    connect(ed, SIGNAL(cursorPositionChanged(int, int)), this, SLOT(EditorCursorPositionChanged(int, int)));
}

// Null means either an index outside the slots or a slot whose file has not been opened yet, so
// callers must test the result.
CScptEdit* CIdeProjectView::SlotEditor(int slot) const {
    return slot >= 0 && slot < kEditorSlots ? slots_[slot].editor : nullptr;
}

QString CIdeProjectView::SlotPath(int slot) const {
    return slot >= 0 && slot < kEditorSlots ? slots_[slot].path : QString();
}

bool CIdeProjectView::IsCurrentModified() const {
    return curEditor && curEditor->isModified();
}

// A slot counts when it has an editor and a path longer than one character, the same test
// TimerAutoSave uses to pick what it saves.
bool CIdeProjectView::IsAnyModified() const {
    for (const TEditorSlot& s : slots_)
        if (s.editor && s.path.size() > 1 && s.editor->isModified())
            return true;
    return false;
}

// Empty when the entry would reach a file outside the project folder.
QString CIdeProjectView::SourcePath(int fileIndex) const {
    return PrjFileInFolder(project->prjStorePath, project->sorList->at(fileIndex));
}

// Puts `ed` in the editor's place beside the tool bar and makes it current.
void CIdeProjectView::PutEditor(CScptEdit* ed) {
    if (ed != curEditor) {
        delete editorRow->replaceWidget(curEditor, ed); // the old place's layout item is ours to free
        // The replaced editor is hidden, not deleted: its slot still points to it, and its text
        // and undo history are there when the file is shown again.
        curEditor->hide();
        curEditor = ed;
    }
    ed->show();
}

// Switches the view to a source file. The checks come before any state changes, so after a refusal
// curFile still names the old file; GotoFileLine and ShowDebugLine compare curFile with the wanted
// index to notice that.
void CIdeProjectView::OpenSorFile(int fileIndex) {
    if (!project || fileIndex < 0 || fileIndex >= project->sorList->size())
        return;
    if (fileIndex >= kEditorSlots) {
        // The editor holds the first 16 sources; the others stay reachable through the tree's file list.
        LogError(QString::fromUtf8("编辑器只能打开前16个源文件: ") + project->sorList->at(fileIndex));
        return;
    }
    QString why;
    if (PrjFileInFolder(project->prjStorePath, project->sorList->at(fileIndex), &why).isEmpty()) {
        LogError(QString::fromUtf8("源文件无法打开：%1（%2）").arg(project->sorList->at(fileIndex), why));
        return;
    }
    // Reads the breakpoint lines back from the editor being left. It must run while curFile and
    // curEditor still describe that editor, and before a reload replaces its text.
    SyncBreakPoints(3);
    for (TEditorSlot& s : slots_)
        if (s.editor && s.editor != curEditor)
            s.editor->hide();
    TEditorSlot& slot = slots_[fileIndex];
    // A nonzero flag asks for the file to be read again although its editor exists. It is cleared
    // here, so the reload happens once.
    bool load = slot.needsLoading != 0;
    slot.needsLoading = 0;
    if (!slot.editor) {
        slot.editor = new CScptEdit(this);
        slot.editor->setObjectName(QStringLiteral("editor%1").arg(fileIndex));
        // The order matters: UpdateUi styles curEditor, so the new editor has to be current first,
        // and it uses the lexer and overrides the colours that SetupEditor puts in place.
        PutEditor(slot.editor);
        SetupEditor(slot.editor);
        UpdateUi();
        slot.editor->setUserMenu(editorMenu);
        slot.editor->setReadOnly(!editable || readOnlyProject);
        load = true;
    } else {
        PutEditor(slot.editor);
    }
    curFile = fileIndex;
    // LoadSlot reads the file from slot.path, so the path is stored before loading.
    slot.path = SourcePath(fileIndex);
    curPath = slot.path;
    fileCombo->clear();
    fileCombo->addItem(QFileInfo(curPath).fileName());
    fileCombo->setCurrentIndex(0);
    if (load)
        LoadSlot(fileIndex);
    int line = 0, index = 0;
    curEditor->getCursorPosition(&line, &index); // the box follows the editor on view
    posBox->setText(QStringLiteral("(%1,%2)").arg(line + 1).arg(index));
    FillFunctionList();
    // Draws the breakpoints from bpList after the text is in place, because markers set before a
    // load would not stay on their lines.
    SyncBreakPoints(4);
}

// Replaces the editor's text with the file's content; the slot must already have its editor and
// path. The editor's read-only state is kept, except that an unreadable file always locks it.
void CIdeProjectView::LoadSlot(int fileIndex) {
    TEditorSlot& slot = slots_[fileIndex];
    const bool readOnly = slot.editor->isReadOnly();
    slot.editor->setReadOnly(false); // a read-only editor refuses even the program's own edits
    slot.editor->clear();
    QByteArray bytes;
    QString why;
    // A FIFO would block for good and a huge file stall the window: both are refused before reading, and
    // a source that cannot be read is shown empty and never saved over.
    const KvRead r = KvReadFile(slot.path, kKvSourceLimit, &bytes, &why);
    // A missing file is not an error here: the editor starts empty and may stay editable, and a
    // later save can create the file.
    slot.unreadable = r != KvRead::Ok && r != KvRead::Missing;
    if (slot.unreadable)
        LogError(QString::fromUtf8("源文件无法读取：%1（%2）").arg(QDir::toNativeSeparators(slot.path), why));
    // The codec is derived from the file's own bytes and kept in the slot, so that TimerAutoSave
    // writes the text back in the encoding it was read with.
    slot.codec = KvSourceCodec(bytes);
    if (!bytes.isEmpty())
        slot.editor->setText(slot.codec->toUnicode(bytes));
    // Filling in the text counts as a change. Without this reset the next auto-save would write
    // back a file nobody has edited.
    slot.editor->setModified(false);
    slot.editor->setReadOnly(readOnly || slot.unreadable);
    RememberDisk(slot);
    slot.declinedTimeMs = -1;
}

// Records size and modification time as the stamp MayOverwrite compares against. A missing file is
// stored as -1 for both, so a file that appears there later differs from the stamp.
void CIdeProjectView::RememberDisk(TEditorSlot& slot) {
    const QFileInfo info(slot.path);
    slot.diskSize = info.exists() ? info.size() : -1;
    slot.diskTimeMs = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

// True when the file on disk is still the one loaded or last saved, or the user chose to overwrite the
// changed one.
bool CIdeProjectView::MayOverwrite(TEditorSlot& slot) {
    // The old stamp is copied first because RememberDisk overwrites it with the present state of
    // the file. Size and time must both match, which catches a change that leaves one of them as
    // it was.
    const qint64 size = slot.diskSize, time = slot.diskTimeMs;
    RememberDisk(slot);
    if (slot.diskSize == size && slot.diskTimeMs == time)
        return true;
    if (slot.diskTimeMs == slot.declinedTimeMs)
        return false;
    const auto answer = CMsgBoxSeam::Show(
        this, {QMessageBox::Question, QString::fromUtf8("源文件已被修改"),
               QString::fromUtf8("源文件在载入后已在磁盘上被修改：\n%1\n是否用编辑器中的内容覆盖它？")
                   .arg(QDir::toNativeSeparators(slot.path)),
               QMessageBox::Yes | QMessageBox::No});
    if (answer == QMessageBox::Yes)
        return true;
    slot.declinedTimeMs = slot.diskTimeMs;
    slot.diskSize = size; // asked again only when the file changes again
    slot.diskTimeMs = time;
    return false;
}

void CIdeProjectView::GotoFileLine(int fileIdx, int lineIdx) {
    OpenSorFile(fileIdx);
    // OpenSorFile reports no failure, so curFile shows whether the file really came up. Lines
    // count from 0: in a file of 20 lines, 19 is the last one accepted.
    if (curFile != fileIdx || lineIdx < 0 || lineIdx >= curEditor->lines())
        return;
    curEditor->setCursorPosition(lineIdx, 0);
    curEditor->setFocus();
}

// Applies the run state to the editors that exist. The value is also stored, because editors
// opened later take their read-only state and arrow margin width from it.
void CIdeProjectView::SetEditable(bool on) {
    for (TEditorSlot& s : slots_) {
        if (!s.editor)
            continue;
        // Editing needs all three conditions: it is switched on, the project is not read-only, and
        // the file could be read. Dropping the last one would let an empty editor replace a file
        // whose content was never loaded.
        s.editor->setReadOnly(!on || readOnlyProject || s.unreadable);
        s.editor->setMarginWidth(2, on ? 1 : 18);
    }
    editable = on;
}

void CIdeProjectView::SetProjectReadOnly(bool readOnly) {
    readOnlyProject = readOnly;
    // Passing the stored value back in recomputes each editor with the new project flag and leaves
    // the run state as it was.
    SetEditable(editable);
}

// True (and said) when the project is open read-only.
bool CIdeProjectView::RefuseReadOnly() {
    if (!readOnlyProject)
        return false;
    LogError(QString::fromUtf8("工程以只读方式打开，不能修改"));
    return true;
}

// Moves the debug arrow to a line counted from 0; a negative line removes it. If the line is in
// the file on view, only the marker and caret move, otherwise the other file is opened first.
void CIdeProjectView::ShowDebugLine(int fileIndex, int line) {
    // Status updates that repeat the same position end here, so the user can scroll or move the
    // caret while the script stands still.
    if (fileIndex == debugFile && line == debugLine)
        return;
    debugFile = fileIndex;
    debugLine = line;
    if (fileIndex == curFile && curFile >= 0) {
        if (line < 0) {
            curEditor->markerDeleteAll(kDebugMarker);
            debugMarkerLine = -1;
        } else if (line != debugMarkerLine) {
            // The old arrow is removed before the new one is set, since adding a marker leaves
            // those on other lines in place.
            curEditor->markerDeleteAll(kDebugMarker);
            curEditor->markerAdd(line, kDebugMarker);
            debugMarkerLine = line;
            curEditor->setCursorPosition(line, 0);
        }
        return;
    }
    // Clears the arrow in the file on view before leaving it. With fileIndex -1 that is all that
    // happens, as OpenSorFile returns at once for a negative index.
    curEditor->markerDeleteAll(kDebugMarker);
    debugMarkerLine = -1;
    if (curFile < 0)
        return;
    OpenSorFile(fileIndex);
    // The halted line of the file just opened gets its arrow at once.
    if (curFile == fileIndex && line >= 0) {
        // An editor opened earlier may still carry the arrow of a former halt.
        curEditor->markerDeleteAll(kDebugMarker);
        curEditor->markerAdd(line, kDebugMarker);
        debugMarkerLine = line;
        curEditor->setCursorPosition(line, 0);
    }
}

void CIdeProjectView::UpdateScptSts(TScptSts& sts) {
    if (!project)
        return;
    if (sts.runSts == 4) {
        short file = -1, line = -1;
        project->DbgGetCurLine(sts.curLine, &file, &line);
        ShowDebugLine(file, line - 1);
    } else {
        ShowDebugLine(-1, -1);
    }
}

// Success is judged by what is still modified after the save pass. The result is false when the
// user declined an overwrite, a write failed, or a read-only project holds changed text.
bool CIdeProjectView::SaveAllSor() {
    TimerAutoSave();
    for (const TEditorSlot& s : slots_)
        if (s.editor && s.path.size() > 1 && s.editor->isModified())
            return false;
    return true;
}

// Writes the modified sources to disk, one slot after the other. A slot is marked unmodified only
// after its file was written.
void CIdeProjectView::TimerAutoSave() {
    if (readOnlyProject)
        return;
    for (TEditorSlot& s : slots_) {
        if (!s.editor || s.path.size() <= 1 || !s.editor->isModified() || s.unreadable)
            continue;
        if (!MayOverwrite(s))
            continue; // the editor stays modified: its text is kept, the file on disk too
        // The source is replaced only once its new text is wholly on disk; until then the editor stays
        // modified, so the edit is neither lost nor passed off as saved.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString why;
        // Encodes with the codec chosen at load; a slot without one gets the codec KvSourceCodec
        // picks for empty input.
        const QByteArray bytes =
            (s.codec ? s.codec : KvSourceCodec(QByteArray()))->fromUnicode(s.editor->text());
        // The folder may have changed since the file was opened: a link out of it is never written through.
        const bool inFolder =
            project && PrjFileInFolder(project->prjStorePath, QFileInfo(s.path).fileName(), &why) == s.path;
        const KvSave r = inFolder ? KvSaveWhole(s.path, bytes, &why) : KvSave::CannotCreate;
        // Restored before the message box below, which would otherwise show the wait cursor.
        QApplication::restoreOverrideCursor();
        if (r != KvSave::Ok) {
            CMsgBoxSeam::Warning(this, QStringLiteral("Application"),
                                 QStringLiteral("Cannot write file %1:\n%2.")
                                     .arg(QDir::toNativeSeparators(s.path), why));
            // One failure ends the pass, so a full disk brings up one box instead of one per file.
            // The remaining editors stay modified and are tried again on the next call.
            return;
        }
        s.editor->setModified(false);
        // Takes the stamp of the file just written; otherwise MayOverwrite would treat this save
        // as a change made by someone else.
        RememberDisk(s);
    }
}

void CIdeProjectView::documentWasModified() {
    setWindowModified(curEditor->isModified());
    // The number margin follows the line count: growing from 99 to 100 lines widens it from 20 to
    // 26 pixels.
    const int width = NumberMarginWidth(curEditor->lines());
    if (width > 0)
        curEditor->setMarginWidth(0, width);
}

// Returns the lower-case name around the caret, with its qualifiers on the left. In "x =
// axis.Move(1)" a caret inside Move gives "axis.move", while one inside axis gives just "axis".
QString CIdeProjectView::WordAtCaret() const {
    int line = 0, index = 0;
    curEditor->getCursorPosition(&line, &index);
    QString text = curEditor->text(line);
    // The editor returns a line together with its line ending, which must not count as text when
    // the caret position is clamped below.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    index = qBound(0, index, text.size());
    int end = index;
    while (end < text.size() && IsWordChar(text[end]))
        ++end;
    int begin = index;
    while (begin > 0 && (IsWordChar(text[begin - 1]) || text[begin - 1] == '.'))
        --begin;
    return text.mid(begin, end - begin).trimmed().toLower();
}

void CIdeProjectView::documentSelectionChanged() {
    if (!curEditor->hasSelectedText())
        return;
    const QString word = WordAtCaret();
    if (!word.isEmpty())
        curEditor->showSelCallTip(word);
}

void CIdeProjectView::on_margin_clicked(int margin, int line, Qt::KeyboardModifiers) {
    // Margin 3 is sensitive too, for folding, so clicks there also arrive here and must not set
    // breakpoints.
    if (!project || margin != 1)
        return;
    ToggleBreakPoint(line);
}

void CIdeProjectView::ToggleBreakPoint(int line) {
    // The placeholder editor belongs to no file, so a breakpoint in it would have no file index to
    // be stored under.
    if (curFile < 0 || curEditor != slots_[curFile].editor)
        return;
    QString msg;
    // Each branch updates three places: the marker in the editor, the project's debugger and
    // bpList through SyncBreakPoints. An existing breakpoint can be removed even if its line has
    // since become blank, but a blank line gets no new one.
    if (curEditor->markersAtLine(line) & kBpMask) {
        curEditor->markerDelete(line, kBpMarker);
        project->DbgRemoveBp(curFile, line, &msg, toolkit);
        SyncBreakPoints(1, curFile, line);
    } else if (!curEditor->text(line).trimmed().isEmpty()) {
        curEditor->markerAdd(line, kBpMarker);
        project->DbgSetBp(curFile, line, &msg, toolkit);
        SyncBreakPoints(0, curFile, line);
    }
}

// Keeps bpList and the editor's markers in step. Mode 0 adds an entry, 1 removes one, 2 clears the
// list and 4 just redraws; these end in RedrawBreakPoints. Mode 3 goes the other way and rebuilds
// the current file's entries from its markers.
void CIdeProjectView::SyncBreakPoints(int mode, int fileIdx, int lineIdx) {
    auto at = [&](const TCodeBreakPoint& b) { return b.fileIdx == fileIdx && b.lineIdx == lineIdx; };
    switch (mode) {
    case 0:
        // A duplicate changes nothing, so there is no redraw and no signal.
        if (std::any_of(bpList.cbegin(), bpList.cend(), at))
            return;
        bpList.append(TCodeBreakPoint{fileIdx, lineIdx, QString(), QString()});
        break;
    case 1:
        for (int i = 0; i < bpList.size(); ++i)
            if (at(bpList[i])) {
                bpList.removeAt(i);
                break;
            }
        break;
    case 2:
        bpList.clear();
        break;
    case 3: {
        if (bpList.isEmpty() || curFile < 0)
            return;
        const int before = bpList.size();
        bpList.erase(std::remove_if(bpList.begin(), bpList.end(),
                                    [this](const TCodeBreakPoint& b) { return b.fileIdx == curFile; }),
                     bpList.end());
        if (bpList.size() == before)
            return;
        // The search includes its start line, so it resumes at l + 1; starting at l would find the
        // same marker for ever. A negative result ends the loop.
        for (int l = curEditor->markerFindNext(0, kBpMask); l >= 0;
             l = curEditor->markerFindNext(l + 1, kBpMask))
            bpList.append(TCodeBreakPoint{curFile, l, QString(), QString()});
        return;
    }
    case 4:
        break;
    default:
        return;
    }
    RedrawBreakPoints();
}

// Draws just the current file's breakpoints; those of other files appear when OpenSorFile shows
// them. The signal carries a pointer to the view's own list, not a copy.
void CIdeProjectView::RedrawBreakPoints() {
    curEditor->markerDeleteAll(kBpMarker);
    for (const TCodeBreakPoint& b : bpList)
        if (b.fileIdx == curFile && curFile >= 0)
            curEditor->markerAdd(b.lineIdx, kBpMarker);
    emit signalBpListChanged(&bpList);
}

// Applies the configured fonts and colours to curEditor and to the shared lexer. Other editors
// keep their own caret and margin colours until this runs while they are current.
short CIdeProjectView::UpdateUi() {
    CScptEdit* ed = curEditor;
    ed->setStyleSheet("background-color: rgb(212, 212, 212);font: 14pt \"Courier New\"");
    QString value;
    const bool hasFont =
        uiAssist && uiAssist->GetUnit(QString::fromUtf8("代码编辑器字体"), nullptr, nullptr, &value) == 0;
    QFont editorFont = font();
    if (hasFont)
        editorFont.fromString(value);
    lexer->setFont(editorFont);
    if (hasFont)
        ed->setFont(editorFont);
    lexer->setDefaultPaper(QColor(100, 100, 0));
    lexer->setDefaultColor(QColor(100, 100, 0));
    lexer->setPaper(QColor(100, 100, 0));
    QFont marginFont;
    marginFont.fromString("\"Courier New\",8,-1,5,75,0,0,0,0,0");
    ed->setMarginsFont(marginFont);
    // Returns false and leaves the colour untouched when the setting is absent. The callers must
    // test the result, since c still holds the colour of the setting before.
    auto colour = [this, &value](const char* unit, QColor* c) {
        if (!uiAssist || uiAssist->GetUnit(QString::fromUtf8(unit), nullptr, nullptr, &value) != 0)
            return false;
        *c = CUiAssistScpt::StrToColor(value);
        return true;
    };
    QColor c;
    if (colour("代码编辑器背景颜色", &c))
        lexer->setPaper(c);
    if (colour("代码编辑器Caret颜色", &c))
        ed->setCaretForegroundColor(c);
    if (colour("代码编辑器当前行颜色", &c))
        ed->setCaretLineBackgroundColor(c);
    if (colour("代码编辑器Margin颜色", &c)) {
        ed->setMarginsBackgroundColor(c);
        // The fold margin is tinted slightly off the other margins: (200, 200, 200) becomes (202,
        // 200, 201). The cap at 255 keeps light colours in range.
        QColor fold(qMin(255, c.red() + 2), c.green(), qMin(255, c.blue() + 1));
        ed->setFoldMarginColors(fold, fold);
    }
    setStyleSheet(
        "QComboBox{border: 1px solid gray;border-radius: 3px;padding: 1px 2px 1px 2px; min-width: 9em; "
        "background-color:rgb(255,255,255);}QComboBox::drop-down{subcontrol-origin: padding;"
        "subcontrol-position:  top right;width:20px;border-left-color: darkgray;border-left-style: solid; "
        "border-top-right-radius: 3px; border-bottom-right-radius: 3px;border-left-width: 2px;"
        "image:url(:/images/Resources/scollDown1.png);}");
    ApplyScrollBarSheets(ed);
    return 0;
}

void CIdeProjectView::ApplyScrollBarSheets(CScptEdit* ed) {
    // Here %1 is the orientation and %2 the dimension that gets a minimum size. The percent signs
    // of the opacities are followed by a bracket, not a digit, so arg leaves them alone.
    const QString handle = "QScrollBar::handle:%1{background:rgba(0,0,0,15%);border-radius:4px;min-%2:20px;}"
                           "QScrollBar::handle:%1:hover{background:rgba(0,0,0,25%);}"
                           "QScrollBar::add-page:%1,QScrollBar::sub-page:%1{background:transparent;}";
    const QString arrows = "QScrollBar::sub-line:%1{width:9px;height:8px;border-image:url(%2);}"
                           "QScrollBar::sub-line:%1:hover{border-image:url(%3);}"
                           "QScrollBar::add-line:%1{width:9px;height:8px;border-image:url(%4);}"
                           "QScrollBar::add-line:%1:hover{border-image:url(%5);}";
    ed->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical{width:16px;background:rgb(202,202,202);padding-top:9px;padding-bottom:9px;}" +
        handle.arg("vertical", "height") +
        arrows.arg("vertical", ":/images/Resources/scollUp1.png", ":/images/Resources/scollUp2.png",
                   ":/images/Resources/scollDown1.png", ":/images/Resources/scollDown2.png"));
    ed->horizontalScrollBar()->setStyleSheet("QScrollBar:horizontal{height:16px;background:rgb(202,202,202);"
                                             "padding-left:16px;padding-right:16px;}" +
                                             handle.arg("horizontal", "width") +
                                             arrows.arg("horizontal", ":/images/Resources/scollLeft1.png",
                                                        ":/images/Resources/scollLeft2.png",
                                                        ":/images/scollRight1", ":/images/scollRight2"));
}
