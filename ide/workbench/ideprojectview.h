// The project view of the workbench: the project tree on the left and the multi-file script editor on the
// right, with the editor commands (snippets, comments, go to definition, caret history, labels, breakpoints,
// find and replace). It edits the sources of a project it is handed but does not own.
#pragma once
#include "codebreakpoint.h"
#include "ideparentview.h"

#include <QList>
#include <QModelIndex>
#include <QString>

class CFindAndReplaceDlg;
class CScptApis;
class CScptEdit;
class CScptProject;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QSplitter;
class QStandardItemModel;
class QToolBar;
class QTreeView;
class QTextCodec;
class QTimer;
class QsciLexerLua;

// One entry of the caret history; tag kCaretTag marks a filled entry.
struct TCaretPos {
    qint16 tag;
    qint16 fileIdx;
    qint16 line;
};

class CIdeProjectView : public CIdeParentView {
    Q_OBJECT
public:
    enum {
        kEditorSlots = 16,    // source files 0..15 have an editor
        kNodeIdRole = 101,    // item data role of a tree node's id
        kFileNodeBase = 1000, // node id of source file i: 1000 + i
        kCaretHistory = 16,
        kCaretTag = 999,
        kAutoSaveMs = 180000,
    };

    explicit CIdeProjectView(QWidget* parent = nullptr);
    ~CIdeProjectView() override;

    short Init(CScptToolkit* toolkit) override;
    // Builds the editors' completion list again: the keywords and the installed external functions.
    void LoadApis();
    short SetUiAssist(CUiAssistScpt* uiAssist) override;
    short UpdateUi() override;

    // Keeps the project (not owned), rebuilds the tree, marks every editor for reloading from disk, opens
    // source file 0 and clears the breakpoints. Emits signalPrjChanged. Returns 0.
    short BuildPrjTree(CScptProject* project);
    // Shows the editor of source file fileIndex, creating and loading it when needed.
    void OpenSorFile(int fileIndex);
    void SetEditable(bool editable);
    // A project opened read-only (another instance has it open): no editor takes edits, nothing is saved
    // and the source list does not change.
    void SetProjectReadOnly(bool readOnly);
    bool IsProjectReadOnly() const { return readOnlyProject; }
    // Moves the debug-line arrow; (-1, -1) removes it.
    void ShowDebugLine(int fileIndex, int line);
    // Writes every modified editor back; false when a file could not be written (that pass stopped there).
    bool SaveAllSor();
    // mode 0 add, 1 remove, 2 clear, 3 re-collect the current file from its markers, 4 redraw.
    void SyncBreakPoints(int mode, int fileIdx = 0, int lineIdx = 0);
    CScptEdit* CurrentEditor() const { return curEditor; }
    bool IsCurrentModified() const;
    // Whether any open source (one the auto-save would write) holds unsaved edits.
    bool IsAnyModified() const;
    void FillFunctionList();

    // The splitter between tree and editor; the workbench saves and restores its state with its layout.
    QSplitter* Splitter() const { return mainSplitter; }
    CScptProject* Project() const { return project; }
    QTreeView* TreeView() const { return treeView; }
    QMenu* TreeMenu() const { return treeMenu; }
    QMenu* EditorMenu() const { return editorMenu; }
    QToolBar* ToolBar() const { return toolBar; }
    QComboBox* FileCombo() const { return fileCombo; }
    QComboBox* FunctionCombo() const { return funCombo; }
    QLineEdit* PositionBox() const { return posBox; }
    CFindAndReplaceDlg* FindDialog() const { return findDlg; }
    CScptApis* Apis() const { return apis; }
    CScptEdit* SlotEditor(int slot) const;
    QString SlotPath(int slot) const;
    int CurrentFileIndex() const { return curFile; }
    QString CurrentPath() const { return curPath; }
    const QList<TCodeBreakPoint>& BreakPoints() const { return bpList; }
    // The last find-all results; the list stays the view's and is replaced by the next search.
    const QList<TCodeBreakPoint>& FindResults() const { return findResults; }
    bool IsEditable() const { return editable; }
    int DebugMarkerLine() const { return debugMarkerLine; }
    int CaretHistoryIndex() const { return caretIndex; }
    TCaretPos CaretHistoryEntry(int i) const { return caretHistory[i]; }
    int LineJumpValue() const { return lineJump; }
    QTimer* AutoSaveTimer() const { return autoSaveTimer; }

public slots:
    void UpdateScptSts(TScptSts& sts) override;

    // ---- tree ----
    void NewSor();
    void EditSor();
    void DelSor();
    void SorRename();
    void TreeViewDbEdit(const QModelIndex index);
    // 1 open the project folder, 2 tasks, 3 controller configuration, 4 properties, 5 read-me, 6 HMI map.
    void PrjCmd(int cmd);

    // ---- editor ----
    void GotoFileLine(int fileIdx, int lineIdx);
    void TimerAutoSave();
    void documentWasModified();
    void documentSelectionChanged();
    void on_margin_clicked(int margin, int line, Qt::KeyboardModifiers state);
    void EditorCursorPositionChanged(int line, int index);

    // ---- commands ----
    void InsertCmd(int cfgType);
    void CommentSelected(bool unCommentFlag);
    void GotoDef(int cmd);
    void CaretPosCmd(int cmd);
    void DebugBpCmd(int bpCmd);
    void InsertText(const QString& txt);
    void FunctionListSelectChange(int index);
    void Find(const QString& str, Qt::CaseSensitivity cs);
    void TextFindNextSelect();
    void FindAll(const QString& str, Qt::CaseSensitivity cs);
    void RelaceText(const QString& str, Qt::CaseSensitivity cs, const QString& replaceStr);
    void RelaceTextAll(const QString& str, Qt::CaseSensitivity cs, const QString& replaceStr);
    void PrjFind();
    void PrjReplace();
    void PrjUpdate(int fileIndex);

signals:
    void signalPrjChanged(CScptProject* project);
    // The project file was written with everything the project holds.
    void signalPrjSaved(CScptProject* project);
    // The pointer stays the view's; receivers copy what they keep.
    void signalBpListChanged(QList<TCodeBreakPoint>* listBps);
    // The pointer stays the view's until the next search; receivers copy what they keep.
    void signalFdResListChanged(QList<TCodeBreakPoint>* listBps);
    void signalAddLabel(int fileIdx, int lineIdx, QString fileName, QString text);
    void signalOpLabel(int opType, int opData);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct TEditorSlot {
        CScptEdit* editor = nullptr;
        QString path;
        qint16 needsLoading = 1;
        QTextCodec* codec = nullptr; // the file's encoding, kept for writing it back
        bool unreadable = false;     // the file could not be read: its editor is never saved over it
        // The file on disk as last loaded or saved (size and time); a save first checks it is still so.
        qint64 diskSize = -1;
        qint64 diskTimeMs = -1;
        qint64 declinedTimeMs = -1; // a changed file the user chose not to overwrite: not asked again
    };

    void BuildTreePane();
    void BuildEditorPane();
    void BuildActions();
    void BuildCommandActions();
    void SetupEditor(CScptEdit* editor);
    void PutEditor(CScptEdit* editor);
    void LoadSlot(int fileIndex);
    void RememberDisk(TEditorSlot& slot);
    bool MayOverwrite(TEditorSlot& slot);
    bool RefuseReadOnly();
    void RedrawBreakPoints();
    void ToggleBreakPoint(int line);
    void ApplyScrollBarSheets(CScptEdit* editor);
    QString SourcePath(int fileIndex) const;
    QString WordAtCaret() const;
    int CurrentNodeId() const;
    void JumpTo(int fileIdx, int line);
    QString AskText(const QString& title, const QString& label, const QString& initial, bool* ok);
    void LogError(const QString& text);

    CScptProject* project = nullptr;
    QTreeView* treeView = nullptr;
    QStandardItemModel* model = nullptr;
    QMenu* treeMenu = nullptr;
    QMenu* editorMenu = nullptr;
    QToolBar* toolBar = nullptr;
    QSplitter* mainSplitter = nullptr;
    QHBoxLayout* editorRow = nullptr;
    QComboBox* fileCombo = nullptr;
    QComboBox* funCombo = nullptr;
    QLineEdit* posBox = nullptr;
    CFindAndReplaceDlg* findDlg = nullptr;
    QTimer* autoSaveTimer = nullptr;

    TEditorSlot slots_[kEditorSlots];
    CScptEdit* firstEditor = nullptr; // shown until a source file is opened; belongs to no slot
    CScptEdit* curEditor = nullptr;
    int curFile = -1;
    QString curPath;
    QsciLexerLua* lexer = nullptr;
    CScptApis* apis = nullptr;
    bool editable = true;
    bool readOnlyProject = false;
    int debugMarkerLine = -1;
    int debugFile = -2; // last pair asked for by ShowDebugLine
    int debugLine = -2;
    QList<TCodeBreakPoint> bpList;
    QList<TCodeBreakPoint> findResults;
    int funListSkip = 0;
    TCaretPos caretHistory[kCaretHistory];
    int caretIndex = -1;
    int lineJump = 100;
};
