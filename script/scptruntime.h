// The run-time operations: every Scpt_ call checks its arguments on the PC, builds its script command
// packets and hands them to a link (the controller link, or the compile link for compiles). The object keeps
// the connection state with one failure rule: three transport failures of the status poll in a row.
#pragma once
#include "kvscptcomm_global.h"
#include "packet/scptpacket.h"
#include "vyl_ziv20.h"

#include <QString>

class CKvSaveFile;

class CVylParent;
class CVylSim;

class KV_SCPT_COMM_EXPORT CScptRunTime {
public:
    CScptRunTime();
    ~CScptRunTime(); // stops and frees the links
    CScptRunTime(const CScptRunTime&) = delete;
    CScptRunTime& operator=(const CScptRunTime&) = delete;

    // ---- connection ----------------------------------------------------------------------------------
    short Scpt_Init(int mode, int timeout, int retries);
    short Scpt_DisableSim(short flag);
    short Scpt_Connect(short devNo);
    short Scpt_ConnectByHandle(unsigned short handle);
    // Someone else now holds handle as well (the library hands out one handle per controller): when the
    // link opened that handle itself, it leaves it open when it is freed.
    void KeepHandleOpen(unsigned short handle);
    short Scpt_Exit();
    short Scpt_IsConnectOk();
    int Scpt_GetRtMode();
    short Scpt_GetErrCode(short unused = 0);
    short Scpt_GetDevInfoList(int* count, TDeviceInfo* list); // list holds kMaxDevInfo records

    // ---- status and run control ----------------------------------------------------------------------
    short Scpt_GetSts(TScptSts* sts);
    short Scpt_GetTaskRunSts(short task, TScptTaskSts* sts);
    short Scpt_GetStatsData(unsigned long* buf); // buf holds 128 words
    short Scpt_Run(short debug);
    short Scpt_Stop(short stop);
    short Scpt_RunControl(short cmd, int p1, int p2);
    short Scpt_RunTaskMask(int mask);
    short Scpt_PauseTaskMask(int mask);
    short Scpt_ResumeTaskMask(int mask);
    short Scpt_StopTaskMask(int mask);
    short Scpt_SetWatchVarList(char* list);
    short Scpt_SetConditionBP(QString var, short op, double value);
    short Scpt_GetGlobalVarValue(char* name, char* value); // value holds 32 bytes
    short Scpt_SetGlobalVarValue(char* name, char* value);
    short Scpt_ShellExe(char* line);
    short Scpt_DoExtCommand(short cmd, int a, int b, int c, int d);
    short Scpt_SetAutoRunParam(TScptConfig* cfg);
    short Scpt_ClrAutoRunInfo();
    short Scpt_RWUserVar(short area, short write, short type, short address, short count, void* data);
    short Scpt_RWModbusReg(short write, short count, short* types, short* offsets, int* values);

    // ---- files and compile ---------------------------------------------------------------------------
    short Scpt_BuildBin(QString file, TScptSts* sts);
    short Scpt_UpdateBinFile(QString name);
    short Scpt_DownLoadBinFile(QString name);
    short Scpt_DownloadFile(QString localPath, QString targetName);
    short Scpt_DownloadDataFile(QString localPath, QString targetName);
    short Scpt_UploadFile(QString remoteName, QString localPath);
    short Scpt_UpLoadScriptBin(QString remoteName, QString localPath, QString password);
    short Scpt_GetDirFileList(QString dir, QString localPath);
    short Scpt_DelFile(QString name);

    // Upper bounds of the block loops (a run-time that never ends a transfer cannot hold the caller).
    void SetTransferLimits(int uploadBlocks, int dirBlocks);
    // Puts link in the place of the controller link, which is closed and freed; the object owns link from
    // now on and connects through it as through any other. Lets a stand-in link answer the packets.
    void UseLink(CVylParent* link);
    // The links, for owners that tune them (search and clear patience, run-time entry points).
    CVylParent* Link() const { return m_link; }
    CVylSim* CompileLink() const { return m_compileLink; }

private:
    short Scpt_CheckConnectSts(short r);
    void FreeLinks();
    void DropLink(); // closes (when it opened it) and frees the controller link
    short Connected(short r, unsigned short handle);
    short Send(uint8_t* buf, int len);
    short Query(CVylParent* link, uint8_t* buf, int len, uint8_t* reply);
    short Download(const QString& localPath, const QString& targetName, bool dataFile);
    short AbortUpload(CKvSaveFile& file);
    short StartFetch(uint8_t* req, int len, CKvSaveFile& file);
    QByteArray DiskName(const QString& name) const;

    short connected = 0;
    short failCount = 0;
    int rtMode = 0;
    short simDisabled = 0;
    CVylParent* m_link = nullptr;
    CVylSim* m_compileLink = nullptr;
    short lastErr = 0;

    int m_uploadBlockLimit = 1 << 16;
    int m_dirBlockLimit = 1 << 12;
    bool m_linkOpened = false; // the controller link holds a handle that Scpt_Connect opened
};
