// One script project: its properties, its source files and task tables (kept in the XML project file
// <name>.prj), the build of the combined script that is downloaded, and the download, run and debug control
// of that script through the toolkit's run-time.
#pragma once
#include "kvscptcomm_global.h"
#include "prjcfgrecords.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CScptToolkit;
class QDialog;
struct TScptSts;

// Results of the project operations that have no run-time code of their own.
enum PrjResult : short {
    kPrjOk = 0,
    kPrjErrSaveOpen = 2,  // the project file cannot be created
    kPrjErrSaveWrite = 4, // the project file could not be written or put in place
    kPrjErrNoSource = 20061,
    kPrjErrCreateBin = 20062,
    kPrjErrNoMcCfg = 20063,
    kPrjErrReadMcCfg = 20064,
    kPrjErrOpenSource = 20065,
    kPrjErrNoBinFile = 20067,
    kPrjErrLoadOpen = 20068,
    kPrjErrLoadName = 20069,     // also: a project name that cannot be a folder name
    kPrjErrNewCancel = 20070,    // also: a project of that name already exists
    kPrjErrCreateSource = 20071, // also: a source rename that could not be carried out
    kPrjErrSourceIndex = 20072,
    kPrjErrReadHmiCfg = 20077,
};

class KV_SCPT_COMM_EXPORT CScptProject {
public:
    CScptProject();
    ~CScptProject();
    CScptProject(const CScptProject&) = delete;
    CScptProject& operator=(const CScptProject&) = delete;

    // ---- project file and sources ----------------------------------------------------------------------
    // Resets p, asks for its properties (new-project dialog) and makes it on disk under dir.
    short PrjNew(QString dir, CScptProject* p);
    short PrjLoad(QString file);
    // The same; why (when given) gets the reason of a refusal, naming the element whose value was refused.
    // Every number must be a decimal number in its field's range, every source entry a file of the project
    // folder (no separator, no "..", no drive, no link leading out).
    short PrjLoad(QString file, QString* why);
    // Writes dir/<prjName>.prj through a temporary file; 0, or 2 / 4 when it could not be written.
    short PrjSave(QString dir);
    // kind 1 = source file; other kinds do nothing. An empty or missing file makes a new testN.sc.
    short PrjAddFile(QString file, short kind);
    short PrjDelFile(short kind, short index);
    short PrjRenameFile(short kind, short index, QString newName);

    // ---- modal editors ---------------------------------------------------------------------------------
    // 1 accepted (and carried out), 0 cancelled, else a failure code (nothing changed).
    short PrjPropEdit(bool isNew);
    short PrjMcCfgEdit();
    short PrjTaskEdit();
    short PrjHMIEdit(bool unused = false);

    // ---- build -----------------------------------------------------------------------------------------
    // Writes <prjStorePath>/<prjName>.bin (plain or scrambled) and, for a plain build, the line map.
    short BuildMe(QString* err, CScptToolkit* tk, short scramble);
    // Combined-script line (from 1) -> source index and line (from 1); -1 / -1 when not in a source.
    short DbgGetCurLine(int binLine, short* file, short* line);
    // Source index and editor line (from 0) -> combined-script line (from 1); -1 for an unknown source or a
    // line outside the source.
    short DbgGetBinLine(short file, short line, int* binLine);

    // ---- download, run and debug -----------------------------------------------------------------------
    short Download(QString* err, CScptToolkit* tk);
    short Download(QString* err, QString binFile, QString targetName, CScptToolkit* tk);
    short RunMe(QString* err, CScptToolkit* tk);
    short DebugMe(QString* err, CScptToolkit* tk);
    short PauseRun(QString* err, CScptToolkit* tk);
    short BreakRun(QString* err, CScptToolkit* tk);
    short DbgStepInto(QString* err, CScptToolkit* tk);
    short DbgStepOver(QString* err, CScptToolkit* tk);
    // Editor lines count from 0.
    short DbgSetBp(int file, int line, QString* err, CScptToolkit* tk);
    short DbgRemoveBp(int file, int line, QString* err, CScptToolkit* tk);
    short DbgSetWatchVarList(char* list, CScptToolkit* tk);

    // ---- helpers -------------------------------------------------------------------------------------
    void InitPrjSection();
    // <prjPath>/<prjName>.prj and <prjStorePath><prjName>.bin; the second is empty when that name is a link
    // out of the project folder (so the build writes nothing through it and the download sends nothing).
    QString PrjFilePath() const;
    QString BinFilePath() const;
    // A project or source name that can be used as a file name: PrjNameIsPlain.
    static bool IsValidName(const QString& name);

    // Runs a modal dialog and returns its exec() result; tests put an answering function here.
    using ModalRunner = std::function<int(QDialog*)>;
    static void SetModalRunner(ModalRunner runner);
    static int RunModal(QDialog* dlg);

    // One entry of the build line map: lines firstLine .. endLine - 1 of the combined script are lines 1.. of
    // source fileIdx.
    // Lines are ints: a combined script easily passes 32767 lines.
    struct TBuildLine {
        short fileIdx;
        int firstLine; // line after the source's marker line
        int endLine;   // line of the next marker, or the last line of the file
        int lineCount; // lines of the source itself
    };
    // The line map of the last plain build (one per process).
    static const std::vector<TBuildLine>& BuildLineMap();

    int prjVer;
    int sysVer;
    qint64 crtTime; // ms since the epoch
    qint64 modTime; // ms since the epoch
    QString prjName;
    QString prjDesc;
    QString prjAuthor;
    QString prjPath;      // folder of the project file
    QString prjStorePath; // project folder: prjPath/prjName/ (ends with a separator)
    QStringList* sorList; // source file names relative to prjStorePath
    TPrjTaskRec task[kPrjTaskCount];
    TPrjTaskRec exTask[kPrjTaskCount]; // record 0: the cyclic task
    short taskCfgSent;                 // 1 once a download told the controller to take the task table
    short mcCfgSent; // 1 once a download told the controller to take the controller configuration

private:
    short NewPrjBase(CScptProject* p);
    short PreBuild(QString);
    // Takes accepted properties: validates the name, moves the project folder, saves the project file and
    // only then deletes the old project file and combined script. 1 done, else a failure code.
    short ApplyProperties(const QString& name, const QString& desc, const QString& author);
    friend struct ScptProjectTestAccess;
    // detail, when not empty, follows the place after "：".
    void ReportMapped(CScptToolkit* tk, const QString& prefix, int binLine, int code,
                      const QString& detail = QString());
    void ReportPreCompile(CScptToolkit* tk, short r, const TScptSts& sts);
};
