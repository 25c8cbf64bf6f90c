// The run-time operations. Each checks on the PC what the packet cannot carry, builds its packet with the
// shared packet module and passes it to a link; results of the link and of the run-time go back unchanged.
// Only the status poll changes the connection state, and only transport failures (negative results)
// count towards losing it: a status that the run-time answered proves the link alive.
#include "scptruntime.h"

#include "kvsavefile.h"
#include "localcodec.h"

#include "vylparent.h"
#include "vylsim.h"
#include "vyludp.h"

#include <QByteArray>
#include <QFile>
#include <QTextCodec>
#include <cstring>
#include <limits>

using namespace kvpkt;

namespace {

constexpr int kReplyCapacity = kReplyRoom;
constexpr int kFailLimit = 3;         // transport failures of the poll in a row that clear the connection
constexpr int kMaxCompilePath = 255;  // bytes of a compile path
constexpr int kGlobalValueBytes = 32; // the caller's buffer of a global's value text
constexpr int kTaskStsBytes = 16;
constexpr int kStatsWords = 128;
constexpr short kErrArgument = 1; // a required argument is missing or cannot be carried
constexpr short kErrLocalFile = 2;
constexpr short kErrNotConnected = 6;
constexpr short kErrPassword = 20076;
constexpr short kErrUserVar = 20079;
constexpr short kErrGlobalName = 20080;
constexpr short kErrGlobalValue = 20081;
const char kScrambleMark[] = "/1/2/0";
constexpr int kScrambleMarkLen = 6;

// Lower case by characters, so that the second byte of a double-byte character is never touched.
QByteArray LowerLocal(const char* text) {
    QTextCodec* codec = LocalCodec();
    return codec ? codec->fromUnicode(codec->toUnicode(text).toLower()) : QByteArray(text).toLower();
}

// Block requests alternate 1, 2, 1, ... from the first.
uint8_t BlockToggle(int block) {
    return block % 2 == 0 ? 1 : 2;
}

std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

} // namespace

// A name on the controller's disk. The simulated controller's disk is a folder of this PC, so there its names
// are host file names; a real controller's are in its code page.
QByteArray CScptRunTime::DiskName(const QString& name) const {
    return rtMode == 1 ? ToHostPath(name) : ToLocal8Bit(name);
}

CScptRunTime::CScptRunTime() = default;

CScptRunTime::~CScptRunTime() {
    FreeLinks();
}

void CScptRunTime::DropLink() {
    if (m_link && m_linkOpened)
        m_link->Close();
    delete m_link; // a simulation link stops and joins its thread here
    m_link = nullptr;
    m_linkOpened = false;
}

void CScptRunTime::FreeLinks() {
    DropLink();
    delete m_compileLink;
    m_compileLink = nullptr;
}

void CScptRunTime::UseLink(CVylParent* link) {
    DropLink();
    m_link = link;
    connected = 0;
    failCount = 0;
}

// ---- connection ----------------------------------------------------------------------------------------

// A repeated call replaces the links: the old ones are stopped and freed, so no two threads ever step the
// run-time for one object.
short CScptRunTime::Scpt_Init(int mode, int timeout, int retries) {
    FreeLinks();
    connected = 0;
    failCount = 0;
    rtMode = mode > 0 ? 1 : 0;
    if (rtMode == 1)
        m_link = new CVylSim(timeout, retries);
    else
        m_link = new CVylUdp(timeout, retries);
    if (!simDisabled)
        m_compileLink = new CVylSim(timeout, retries);
    return 0;
}

short CScptRunTime::Scpt_DisableSim(short flag) {
    simDisabled = flag;
    return 0;
}

short CScptRunTime::Connected(short r, unsigned short attachHandle) {
    if (r == 0) {
        connected = 1;
        lastErr = 0;
    } else {
        connected = 0;
    }
    failCount = 0;
    if (!simDisabled && m_compileLink)
        m_compileLink->Attach(attachHandle);
    return r;
}

short CScptRunTime::Scpt_Connect(short devNo) {
    if (!m_link)
        return kErrNotConnected;
    const short r = m_link->Open(devNo);
    unsigned short h = 0;
    m_linkOpened = r == 0;
    if (r == 0)
        m_link->GetHandle(&h);
    return Connected(r, h);
}

short CScptRunTime::Scpt_ConnectByHandle(unsigned short handle) {
    if (!m_link)
        return kErrNotConnected;
    m_linkOpened = false; // the caller's handle stays the caller's
    return Connected(m_link->OpenByHandle(handle), handle);
}

void CScptRunTime::KeepHandleOpen(unsigned short handle) {
    unsigned short own = 0;
    if (m_link && m_linkOpened && m_link->GetHandle(&own) == 0 && own == handle)
        m_linkOpened = false;
}

short CScptRunTime::Scpt_Exit() {
    connected = 0;
    m_linkOpened = false;
    return m_link ? m_link->Close() : 0;
}

short CScptRunTime::Scpt_IsConnectOk() {
    return connected;
}

int CScptRunTime::Scpt_GetRtMode() {
    return rtMode;
}

short CScptRunTime::Scpt_GetErrCode(short) {
    return lastErr;
}

short CScptRunTime::Scpt_GetDevInfoList(int* count, TDeviceInfo* list) {
    return m_link ? m_link->GetDevInfoList(count, list) : kErrNotConnected;
}

short CScptRunTime::Scpt_CheckConnectSts(short r) {
    lastErr = r;
    if (r < 0) {
        if (++failCount >= kFailLimit)
            connected = 0;
    } else {
        failCount = 0;
    }
    return 0;
}

void CScptRunTime::SetTransferLimits(int uploadBlocks, int dirBlocks) {
    m_uploadBlockLimit = uploadBlocks;
    m_dirBlockLimit = dirBlocks;
}

// ---- carriers ------------------------------------------------------------------------------------------

// A builder's refusal (-1) means the arguments do not fit the packet: nothing is sent.
short CScptRunTime::Send(uint8_t* buf, int len) {
    if (len < 0)
        return kErrArgument;
    if (!m_link)
        return kErrNotConnected;
    return m_link->Write(buf, short(len), nullptr, nullptr);
}

short CScptRunTime::Query(CVylParent* link, uint8_t* buf, int len, uint8_t* reply) {
    if (len < 0)
        return kErrArgument;
    if (!link)
        return kErrNotConnected;
    memset(reply, 0, kReplyCapacity);
    unsigned short replyLength = kReplyCapacity;
    return link->Read(buf, short(len), reply, &replyLength);
}

// ---- status and run control -------------------------------------------------------------------------------

short CScptRunTime::Scpt_GetSts(TScptSts* sts) {
    if (!connected)
        return kErrNotConnected;
    if (!sts)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const short r = Query(m_link, req, BuildStatus(req), rep);
    if (r == 0) {
        memcpy(sts, rep + 2, sizeof(TScptSts));
        failCount = 0;
        return 0;
    }
    if (r != kErrNotConnected)
        Scpt_CheckConnectSts(r);
    return r;
}

short CScptRunTime::Scpt_GetTaskRunSts(short task, TScptTaskSts* sts) {
    if (!sts)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const short r = Query(m_link, req, BuildTaskSts(req, uint16_t(task)), rep);
    if (r == 0) {
        memcpy(sts, rep + 2, kTaskStsBytes);
        failCount = 0;
    }
    return r;
}

short CScptRunTime::Scpt_GetStatsData(unsigned long* buf) {
    if (!connected)
        return kErrNotConnected;
    if (!buf)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const short r = Query(m_link, req, BuildStats(req, buf[0] == 9999), rep);
    if (r == 0)
        for (int i = 0; i < kStatsWords; ++i)
            buf[i] = GetU32(rep + 2 + 4 * i);
    return r;
}

short CScptRunTime::Scpt_Run(short debug) {
    uint8_t req[kPacketSize];
    return Send(req, BuildRunControl(req, debug != 0 ? kSubDebugRun : kSubRun));
}

short CScptRunTime::Scpt_Stop(short stop) {
    uint8_t req[kPacketSize];
    return Send(req, BuildRunControl(req, stop != 0 ? kSubStop : kSubPause));
}

// Any sub-code in the generic 16-byte form (p1 at 4, p2 at 8).
short CScptRunTime::Scpt_RunControl(short cmd, int p1, int p2) {
    if (cmd < 0 || cmd > 0xFF)
        return kErrArgument;
    uint8_t req[kPacketSize];
    const int len = BuildRunControl(req, 0, p1, p2); // sub-code 0 has no row of its own: the generic form
    req[2] = uint8_t(cmd);
    return Send(req, len);
}

short CScptRunTime::Scpt_RunTaskMask(int mask) {
    uint8_t req[kPacketSize];
    return Send(req, BuildTaskMask(req, kSubRunMask, uint32_t(mask)));
}

short CScptRunTime::Scpt_PauseTaskMask(int mask) {
    uint8_t req[kPacketSize];
    return Send(req, BuildTaskMask(req, kSubPauseMask, uint32_t(mask)));
}

short CScptRunTime::Scpt_ResumeTaskMask(int mask) {
    uint8_t req[kPacketSize];
    return Send(req, BuildTaskMask(req, kSubResumeMask, uint32_t(mask)));
}

short CScptRunTime::Scpt_StopTaskMask(int mask) {
    uint8_t req[kPacketSize];
    return Send(req, BuildTaskMask(req, kSubStopMask, uint32_t(mask)));
}

// A list that does not fit the packet with its NUL is refused whole rather than cut.
short CScptRunTime::Scpt_SetWatchVarList(char* list) {
    if (!list)
        return kErrArgument;
    uint8_t req[kPacketSize];
    return Send(req, BuildWatchList(req, list));
}

// A name of 16 characters or more cannot be a condition's variable: refused with 20080, nothing sent.
short CScptRunTime::Scpt_SetConditionBP(QString var, short op, double value) {
    if (var.length() > kMaxCondName)
        return kErrGlobalName;
    const QByteArray name = ToLocal8Bit(var);
    if (name.size() > kMaxCondName)
        return kErrGlobalName;
    const uint16_t sentOp = var.length() < 2 ? uint16_t(kOpNone) : uint16_t(op);
    uint8_t req[kPacketSize];
    return Send(req, BuildCondBp(req, View(name), sentOp, value));
}

short CScptRunTime::Scpt_GetGlobalVarValue(char* name, char* value) {
    if (!name || name[0] == 0 || strlen(name) > size_t(kMaxGlobalReadName))
        return kErrGlobalName;
    if (!value)
        return kErrArgument;
    const QByteArray lower = LowerLocal(name);
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const short r = Query(m_link, req, BuildGetGlobal(req, View(lower)), rep);
    if (r == 0) {
        memcpy(value, rep + 2, kGlobalValueBytes);
        value[kGlobalValueBytes - 1] = 0; // the caller gets a text even when the run-time filled every byte
        failCount = 0;
    }
    return r;
}

short CScptRunTime::Scpt_SetGlobalVarValue(char* name, char* value) {
    if (!name || name[0] == 0 || strlen(name) > size_t(kMaxGlobalName))
        return kErrGlobalName;
    if (!value || value[0] == 0 || strlen(value) > size_t(kMaxGlobalValue))
        return kErrGlobalValue;
    const QByteArray lower = LowerLocal(name);
    uint8_t req[kPacketSize];
    return Send(req, BuildSetGlobal(req, View(lower), value));
}

short CScptRunTime::Scpt_ShellExe(char* line) {
    if (!line)
        return kErrArgument;
    uint8_t req[kPacketSize];
    return Send(req, BuildShell(req, line));
}

short CScptRunTime::Scpt_DoExtCommand(short cmd, int a, int b, int c, int d) {
    uint8_t req[kPacketSize];
    return Send(req, BuildExtCmd(req, uint16_t(cmd), a, b, c, d));
}

short CScptRunTime::Scpt_SetAutoRunParam(TScptConfig* cfg) {
    if (!cfg)
        return kErrArgument;
    uint8_t req[kPacketSize];
    return Send(req, BuildAutoRun(req, *cfg));
}

short CScptRunTime::Scpt_ClrAutoRunInfo() {
    return m_link ? m_link->Special(1, 0) : kErrNotConnected;
}

short CScptRunTime::Scpt_RWUserVar(short area, short write, short type, short address, short count,
                                   void* data) {
    if (!connected)
        return kErrNotConnected;
    VYL_UserPrint("Scpt_RWUserVar(%d,%d,%d,%d,%d,*val)", area, write, type, address, count);
    const int size = UserVarElementSize(type) * count;
    if (size < 1 || size > kMaxUserVarBytes)
        return kErrUserVar;
    if (!data)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const int len = BuildUserVar(req, uint16_t(area), write != 0, uint16_t(type), uint16_t(address),
                                 uint16_t(count), data);
    const short r = Query(m_link, req, len, rep);
    if (r == 0 && write == 0) {
        // The run-time's byte count is trusted only up to the size the caller asked for.
        const int n = GetU16(rep + 2);
        memcpy(data, rep + 4, size_t(n < size ? n : size));
    }
    return r;
}

short CScptRunTime::Scpt_RWModbusReg(short write, short count, short* types, short* offsets, int* values) {
    if (!connected)
        return kErrNotConnected;
    VYL_UserPrint("Scpt_RWModbusReg(%d,%d)", write, count);
    if (count < 1 || count > kMaxModbusRegisters)
        return kErrUserVar;
    if (!types || !offsets || !values)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const int len = BuildModbus(req, write != 0, count, types, offsets, write != 0 ? values : nullptr);
    const short r = Query(m_link, req, len, rep);
    if (r == 0 && write == 0)
        for (int i = 0; i < count; ++i)
            values[i] = GetI32(rep + 2 + 4 * i);
    return r;
}

// ---- files and compile ------------------------------------------------------------------------------------

short CScptRunTime::Scpt_BuildBin(QString file, TScptSts* sts) {
    if (file.isEmpty())
        return kErrArgument;
    if (simDisabled)
        return 0;
    const QByteArray path = ToHostPath(file); // the combined script on this PC
    if (path.size() > kMaxCompilePath)
        return kErrArgument;
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    const short r = Query(m_compileLink, req, BuildCompile(req, View(path)), rep);
    if (r == 0)
        return 0;
    if (!connected)
        return kErrNotConnected;
    const short s = Query(m_compileLink, req, BuildStatus(req, true), rep);
    if (s != 0 && s != 26)
        return s;
    if (sts) {
        memcpy(sts, rep + 2, sizeof(TScptSts));
        sts->errCode = r;
    }
    return 1;
}

short CScptRunTime::Scpt_UpdateBinFile(QString name) {
    if (name.isEmpty())
        return kErrArgument;
    const QByteArray bytes = DiskName(name);
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    return Query(m_link, req, BuildLoad(req, View(bytes)), rep);
}

short CScptRunTime::Scpt_DownLoadBinFile(QString) {
    return 0;
}

short CScptRunTime::Scpt_DownloadFile(QString localPath, QString targetName) {
    return Download(localPath, targetName, false);
}

short CScptRunTime::Scpt_DownloadDataFile(QString localPath, QString targetName) {
    return Download(localPath, targetName, true);
}

// A local read error ends the transfer with 2 and no end packet, so the target never takes a cut file
// for a whole one.
short CScptRunTime::Download(const QString& localPath, const QString& targetName, bool dataFile) {
    if (localPath.isEmpty())
        return kErrArgument;
    const QByteArray target = DiskName(targetName);
    uint8_t req[kPacketSize];
    short r = Send(req, BuildDownloadStart(req, View(target), dataFile));
    if (r != 0)
        return r;
    // A FIFO would block the open, a device never end: only a regular file is sent, one that is not
    // counts as missing.
    QFile file(localPath);
    if (KvCheckRead(localPath, std::numeric_limits<qint64>::max()) != KvRead::Ok ||
        !file.open(QIODevice::ReadOnly))
        return kErrLocalFile;
    uint8_t block[kTransferBlock];
    qint64 n = 0;
    do {
        n = file.read(reinterpret_cast<char*>(block), kTransferBlock);
        if (n < 0)
            return kErrLocalFile;
        if (n > 0 && (r = Send(req, BuildDownloadData(req, block, int(n), dataFile))) != 0)
            return r;
    } while (n == kTransferBlock);
    file.close();
    return Send(req, BuildDownloadEnd(req, dataFile));
}

// Ends an upload that cannot complete: the local file keeps what it held before and the target is told to
// stop.
short CScptRunTime::AbortUpload(CKvSaveFile& file) {
    file.Cancel();
    uint8_t req[kPacketSize];
    Send(req, BuildUploadAbort(req));
    return kErrArgument;
}

// The start of an upload or a listing: the start packet (req, len) goes first, then the local file's
// replacement is opened beside it. 0, the start's failure, or 2. The local file changes only when the whole
// transfer has been written and put in place, so a controller that stops answering leaves it as it was.
short CScptRunTime::StartFetch(uint8_t* req, int len, CKvSaveFile& file) {
    const short r = Send(req, len);
    if (r != 0)
        return r;
    return file.Open() ? 0 : kErrLocalFile;
}

short CScptRunTime::Scpt_UploadFile(QString remoteName, QString localPath) {
    if (remoteName.isEmpty() || localPath.isEmpty())
        return kErrArgument;
    const QByteArray remote = DiskName(remoteName);
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    CKvSaveFile file(localPath);
    short r = StartFetch(req, BuildUploadStart(req, View(remote)), file);
    if (r != 0)
        return r;
    for (int block = 0; block < m_uploadBlockLimit; ++block) {
        if ((r = Query(m_link, req, BuildUploadBlock(req, BlockToggle(block)), rep)) != 0)
            return r; // the local file stays as it was
        int n = 0;
        const uint8_t* data = nullptr;
        if (!ReadUploadReply(rep, kPacketSize, &n, &data))
            return AbortUpload(file); // a block count the reply cannot hold
        if (block == 0 && n >= kScrambleMarkLen && memcmp(data, kScrambleMark, kScrambleMarkLen) == 0)
            memset(rep + 6, ' ', kScrambleMarkLen);
        if (n > 0 && !file.Write(reinterpret_cast<const char*>(data), n))
            return AbortUpload(file);
        if (n < kTransferBlock)
            return file.Commit() == KvSave::Ok ? 0 : AbortUpload(file);
    }
    return AbortUpload(file); // the run-time never ended the upload
}

short CScptRunTime::Scpt_UpLoadScriptBin(QString remoteName, QString localPath, QString password) {
    const QByteArray pass = ToLocal8Bit(password);
    if (password.length() > kMaxPassword || pass.size() > kMaxPassword)
        return kErrPassword;
    uint8_t req[kPacketSize];
    const short r = Send(req, BuildPassword(req, View(pass)));
    if (r != 0)
        return r;
    return Scpt_UploadFile(remoteName, localPath);
}

short CScptRunTime::Scpt_GetDirFileList(QString dir, QString localPath) {
    if (localPath.isEmpty())
        return kErrArgument;
    const QByteArray name = DiskName(dir);
    uint8_t req[kPacketSize], rep[kReplyCapacity];
    CKvSaveFile file(localPath);
    short r = StartFetch(req, BuildDirStart(req, View(name)), file);
    if (r != 0)
        return r;
    for (int block = 0; block < m_dirBlockLimit; ++block) {
        if ((r = Query(m_link, req, BuildDirBlock(req, BlockToggle(block)), rep)) != 0)
            return r;
        bool last = false;
        std::string_view text;
        ReadDirReply(rep, kPacketSize, &last, &text); // bounded by the packet, with or without a NUL
        if (!text.empty() && !file.Write(text.data(), qint64(text.size())))
            return kErrLocalFile;
        if (last)
            return file.Commit() == KvSave::Ok ? 0 : kErrLocalFile;
    }
    return kErrArgument; // the run-time never marked a last block
}

short CScptRunTime::Scpt_DelFile(QString name) {
    if (name.isEmpty())
        return kErrArgument;
    const QByteArray bytes = DiskName(name);
    uint8_t req[kPacketSize];
    return Send(req, BuildDelete(req, View(bytes)));
}
