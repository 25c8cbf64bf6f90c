// Writes the seed corpora of the fuzz targets with the project's own writers: the emulator's frame and
// search-reply encoders, the motion-configuration saver (against an emulated controller), the packet
// builders, the run-time's replies, the configuration code generator and scrambler, and the file writers of
// projects, configuration records, external libraries and the appearance store.
// usage: fuzz-seeds <corpus folder>   (run it in a network namespace of its own: see scripts/fuzz.sh)
#include "controller_emulator.h"
#include "vyl_ziv20.h"
#include "wire.h"

#include "core/packethost.h"
#include "core/translator.h"
#include "machine/machine.h"
#include "machine/machineclock.h"
#include "packet/scptpacket.h"

#include "fuzz_util.h"
#include "prjcfgrecords.h"
#include "scpt_reply_calls.h"
#include "scptextlibutil.h"
#include "scptproject.h"
#include "scptruntime.h"
#include "vylparent.h"
#include "uiassistscpt.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Builds starting inputs for the fuzz targets by running the project's own encoders, savers and
// packet builders and storing what they produce, one folder per target. A seed group makes its
// bytes in memory or through a scratch file, then hands them to Put, which writes below g_root, so
// main must set g_root first. Packet and reply seeds come from run-times in this process, stepped
// by hand on a manual clock. A failed write sets g_failed, which only changes the exit code at the
// end; the remaining groups still run.
fs::path g_root;
bool g_failed = false;

// Writes a seed through a temporary file of its folder, renamed only once every byte is out.
void Put(const char* target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_root / target;
    std::error_code ec;
    // The error is not checked here: without the folder the stream below cannot open, and the
    // write fails there.
    fs::create_directories(dir, ec);
    const fs::path tmp = dir / (name + ".tmp");
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the last buffered bytes, so fail() must be asked after it; a full disk may
    // show up only now.
    out.close();
    bool ok = !out.fail();
    if (ok) {
        // The temporary file sits in the same folder, so the rename stays on one file system and
        // replaces an older seed of that name in one step.
        fs::rename(tmp, dir / name, ec);
        ok = !ec;
    }
    if (!ok) {
        fprintf(stderr, "fuzz-seeds: %s/%s could not be written\n", target, name.c_str());
        fs::remove(tmp, ec);
        g_failed = true;
    }
}

Bytes FileBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty result rather than an error, so callers check
    // that the writer succeeded before they read.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A scratch path for a writer that wants a file name.
fs::path Scratch(const std::string& name) {
    return fs::path(kvfuzz::ScratchDir()) / name;
}

// ---- transport and search ----------------------------------------------------------------------------

void TransportSeeds() {
    struct {
        const char* name;
        uint8_t type;
        uint32_t tag;
        Bytes payload;
    } cases[] = {{"query", 8, 0x12, {0, 0, 1, 2, 3, 4}},
                 {"long_form", 11, 0x01020304, {0, 0, 9, 8, 7, 6, 5, 4, 3, 2}},
                 {"user_write", 7, 3, {0, 0}},
                 {"no_data", 9, 0x7f, {}}};
    for (const auto& c : cases) {
        emu::Request req;
        req.type = c.type;
        req.tag = c.tag;
        req.longForm = c.type == 10 || c.type == 11;
        const Bytes reply = emu::EncodeReply(req, c.payload);
        // The seed is [type][tag, 4 bytes][payload length, 2 bytes][reply frame], numbers low byte
        // first. The query case therefore starts 08 12 00 00 00 06 00.
        Bytes seed = {c.type};
        for (int i = 0; i < 4; ++i)
            seed.push_back(uint8_t(c.tag >> (8 * i)));
        seed.push_back(uint8_t(c.payload.size()));
        seed.push_back(uint8_t(c.payload.size() >> 8));
        seed.insert(seed.end(), reply.begin(), reply.end());
        Put("transport_reply", c.name, seed);
    }
}

void SearchSeeds() {
    Put("search_reply", "emulator", emu::EncodeSearchReply("ZIV20-EMU"));
    // These 15 characters are the longest ID that still leaves room for the NUL in the 16-byte
    // field of the search target.
    Put("search_reply", "longest_id", emu::EncodeSearchReply("ABCDEFGHIJKLMNO"));
    Put("search_reply", "no_id", emu::EncodeSearchReply(""));
}

// The motion configuration as the library saves it from an emulated controller.
bool IniSeeds() {
    emu::CControllerEmulator controller;
    std::string error;
    // The emulator has to be running before the library opens the device below.
    if (!controller.Start(&error)) {
        fprintf(stderr, "fuzz-seeds: no emulator: %s\n", error.c_str());
        return false;
    }
    uint16_t dev = 0;
    VYL_SetCommPara(0, 200000, 3);
    const fs::path file = Scratch("motion.ini");
    // The save is tried only on an opened device. The close and the stop below run in either case,
    // in that order, so the device is closed while the controller is still there.
    const bool ok = VYL_DevOpen(0, &dev) == 0 && VYL_SaveConfigToFile(dev, file.c_str()) == 0;
    VYL_DevClose(&dev);
    controller.Stop();
    if (!ok) {
        fprintf(stderr, "fuzz-seeds: the motion configuration could not be saved\n");
        return false;
    }
    Put("ini", "motion_config", FileBytes(file));
    return true;
}

// ---- script packets and the run-time ------------------------------------------------------------------

struct TSeedPacket {
    // Decides how the packet is played: true goes through ReadProc and yields a reply, false goes
    // through WriteProc.
    bool read;
    Bytes bytes;
};

template <typename Build> TSeedPacket Packet(bool read, Build build) {
    // The builder writes into a zeroed buffer of the full packet size and returns the length used.
    // A zero or negative length gives an empty packet.
    uint8_t buf[kvpkt::kPacketSize] = {};
    const int len = build(buf);
    return {read, Bytes(buf, buf + (len > 0 ? len : 0))};
}

std::vector<std::pair<const char*, TSeedPacket>> Requests() {
    // The builders capture these locals by reference but run while the returned list is being
    // made, so the locals are still alive. Only the finished bytes leave the function.
    const std::string script = "x = 1\nprint(x)\n";
    TScptConfig cfg{};
    cfg.cfgCode = 1;
    std::strcpy(cfg.runFile, "t.bin");
    const int16_t types[2] = {0, 1}, offsets[2] = {0, 4};
    return {
        {"status", Packet(true, [](uint8_t* b) { return kvpkt::BuildStatus(b); })},
        {"shell", Packet(false, [](uint8_t* b) { return kvpkt::BuildShell(b, "print(1)"); })},
        {"ext_cmd", Packet(false, [](uint8_t* b) { return kvpkt::BuildExtCmd(b, 1, 2, 3, 4, 5); })},
        {"run", Packet(false, [](uint8_t* b) { return kvpkt::BuildRunControl(b, kvpkt::kSubRun); })},
        {"set_bp", Packet(false, [](uint8_t* b) { return kvpkt::BuildRunControl(b, kvpkt::kSubSetBp, 1); })},
        {"watch", Packet(false, [](uint8_t* b) { return kvpkt::BuildWatchList(b, "x,pos001["); })},
        {"set_global", Packet(false, [](uint8_t* b) { return kvpkt::BuildSetGlobal(b, "x", "2.5"); })},
        {"cond_bp", Packet(false, [](uint8_t* b) { return kvpkt::BuildCondBp(b, "x", kvpkt::kOpGe, 2); })},
        {"get_global", Packet(true, [](uint8_t* b) { return kvpkt::BuildGetGlobal(b, "x"); })},
        {"task_sts", Packet(true, [](uint8_t* b) { return kvpkt::BuildTaskSts(b, 1); })},
        {"run_mask", Packet(false, [](uint8_t* b) { return kvpkt::BuildTaskMask(b, kvpkt::kSubRunMask, 3); })},
        {"download_start", Packet(false, [](uint8_t* b) { return kvpkt::BuildDownloadStart(b, "t.bin"); })},
        {"download_data", Packet(false, [&](uint8_t* b) {
             // The script is 15 bytes long and goes out as a single data packet between the start
             // and end packets.
             return kvpkt::BuildDownloadData(b, reinterpret_cast<const uint8_t*>(script.data()),
                                             int(script.size()));
         })},
        {"download_end", Packet(false, [](uint8_t* b) { return kvpkt::BuildDownloadEnd(b); })},
        {"load", Packet(true, [](uint8_t* b) { return kvpkt::BuildLoad(b, "t.bin"); })},
        {"upload_start", Packet(false, [](uint8_t* b) { return kvpkt::BuildUploadStart(b, "t.bin"); })},
        {"upload_block", Packet(true, [](uint8_t* b) { return kvpkt::BuildUploadBlock(b, 1); })},
        {"upload_abort", Packet(false, [](uint8_t* b) { return kvpkt::BuildUploadAbort(b); })},
        {"dir_start", Packet(false, [](uint8_t* b) { return kvpkt::BuildDirStart(b, ""); })},
        {"dir_block", Packet(true, [](uint8_t* b) { return kvpkt::BuildDirBlock(b, 1); })},
        {"delete", Packet(false, [](uint8_t* b) { return kvpkt::BuildDelete(b, "t.bin"); })},
        {"compile", Packet(true, [](uint8_t* b) { return kvpkt::BuildCompile(b, "t.bin"); })},
        {"auto_run", Packet(false, [&](uint8_t* b) { return kvpkt::BuildAutoRun(b, cfg); })},
        {"user_var_read", Packet(true, [](uint8_t* b) {
             // A read carries no values, hence the null pointer.
             return kvpkt::BuildUserVar(b, 0, false, 1, 0, 4, nullptr);
         })},
        {"modbus_read", Packet(true, [&](uint8_t* b) {
             return kvpkt::BuildModbus(b, false, 2, types, offsets, nullptr);
         })},
        {"password", Packet(false, [](uint8_t* b) { return kvpkt::BuildPassword(b, "secret"); })},
        {"stats", Packet(true, [](uint8_t* b) { return kvpkt::BuildStats(b, false); })},
    };
}

// [kind][length][packet] records, as the dispatcher target reads them.
Bytes Records(const std::vector<TSeedPacket>& packets) {
    Bytes out;
    for (const TSeedPacket& p : packets) {
        out.push_back(p.read ? 1 : 0);
        // A read packet of 300 bytes is stored as 01 2C 01 and then its bytes. The length has 16
        // bits, so a packet must stay below 65536 bytes.
        out.push_back(uint8_t(p.bytes.size()));
        out.push_back(uint8_t(p.bytes.size() >> 8));
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}

// A fresh run-time on an empty scratch disk, with a machine of its own on a manual clock.
struct TSeedRuntime {
    // The same clock drives the machine inside the run-time, so advancing it here moves the
    // script's time. Being declared first, this reference is released after the run-time is
    // destroyed.
    std::shared_ptr<kvm::CManualClock> clock;
    std::unique_ptr<kvrt::CPacketHost> rt;
};

TSeedRuntime FreshRuntime(const char* diskName) {
    const fs::path disk = Scratch(diskName);
    // Files of an earlier run would otherwise show up in directory listings and change the seeds.
    // A run-time using the same disk name must be gone by now.
    fs::remove_all(disk);
    TSeedRuntime s;
    // A fixed start instead of the wall clock keeps the machine's time the same from one run to
    // the next.
    s.clock = std::make_shared<kvm::CManualClock>(1000000);
    kvrt::TRuntimeOptions options;
    options.diskRoot = disk.string();
    options.machine = std::make_shared<kvm::CMachine>(s.clock);
    s.rt = std::make_unique<kvrt::CPacketHost>(options);
    return s;
}

// Runs packets on a fresh run-time and returns the reply of the last one.
Bytes LastReply(const std::vector<TSeedPacket>& packets) {
    const TSeedRuntime fresh = FreshRuntime("disk");
    kvrt::CPacketHost& rt = *fresh.rt;
    Bytes reply(kvpkt::kPacketSize);
    int len = 0;
    for (const TSeedPacket& p : packets) {
        // Reset for each packet, so that a sequence ending in a write returns an empty reply and
        // not the length of an earlier read.
        len = 0;
        if (p.read)
            rt.ReadProc(p.bytes.data(), int(p.bytes.size()), reply.data(), int(reply.size()), &len);
        else
            rt.WriteProc(p.bytes.data(), int(p.bytes.size()));
        // One step per packet lets the run-time act on it before the next arrives. The clock
        // starts at 1000000 and stands at 1010000 after the first packet.
        rt.Main();
        fresh.clock->Advance(10000);
    }
    // The buffer was a full packet long; only the bytes the last read reported are kept.
    reply.resize(size_t(len));
    return reply;
}

void PacketAndDispatcherSeeds() {
    const auto requests = Requests();
    std::map<std::string, TSeedPacket> by;
    for (const auto& r : requests) {
        Put("packet", r.first, r.second.bytes);
        by[r.first] = r.second;
    }
    // Each run-time starts with an empty disk, so sequences that load, compile, upload or list
    // t.bin have to download it first.
    const std::vector<TSeedPacket> download = {by["download_start"], by["download_data"], by["download_end"]};
    // The head is taken by value, so download can be extended many times without changing. Names
    // must match those in Requests: the map's operator[] would quietly add an empty packet for an
    // unknown one.
    auto with = [&](std::vector<TSeedPacket> head, std::initializer_list<const char*> tail) {
        for (const char* name : tail)
            head.push_back(by[name]);
        return head;
    };
    const auto upload = with(download, {"upload_start", "upload_block"});
    const auto dir = with(download, {"dir_start", "dir_block"});
    // The sequence ends with the block read, so the reply kept is the uploaded block itself. It
    // joins the requests in the packet corpus.
    Put("packet", "upload_reply", LastReply(upload));
    Put("packet", "dir_reply", LastReply(dir));
    Put("dispatcher", "run", Records(with(download, {"load", "set_bp", "run", "status", "watch", "status"})));
    Put("dispatcher", "debug", Records(with(download, {"load", "cond_bp", "set_global", "get_global",
                                                       "task_sts", "run_mask", "status"})));
    Put("dispatcher", "upload", Records(upload));
    // Lists the disk, deletes the file and lists again, which covers a listing both with and
    // without t.bin.
    Put("dispatcher", "dir", Records(with(dir, {"delete", "dir_start", "dir_block"})));
    // These requests do not use the downloaded script, so the sequence starts from an empty head.
    Put("dispatcher", "tables", Records(with({}, {"user_var_read", "modbus_read", "stats", "password",
                                                   "auto_run", "ext_cmd", "shell", "status"})));
    Put("dispatcher", "compile", Records(with(download, {"compile", "status"})));
}

// ---- replies of a run-time, as the link's readers get them -------------------------------------------------

// A link to a run-time of this process that steps it after every packet and keeps every read's reply.
class CRuntimeLink : public CVylParent {
public:
    // Only references are kept: the run-time and the clock must outlive the link.
    CRuntimeLink(kvrt::CPacketHost& rt, kvm::CManualClock& clock) : m_rt(rt), m_clock(clock) {}
    short OpenByHandle(unsigned short h) override {
        // No device is opened; the link just notes the handle and marks itself ready.
        handle = h;
        ready = 1;
        return 0;
    }
    short Read(unsigned char* request, short length, unsigned char* reply, unsigned short* room) override {
        int n = 0;
        // Without a room pointer the reply buffer is taken to hold a full packet.
        const short st = m_rt.ReadProc(request, length, reply, room ? *room : kvpkt::kPacketSize, &n);
        // Kept before the status is looked at, so a failed read also leaves an entry and the
        // replies stay in step with the reads.
        replies.emplace_back(reply, reply + n);
        Step();
        return st;
    }
    short Write(unsigned char* request, short length, unsigned char*, unsigned short*) override {
        // A write adds nothing to the replies, since the reply target's input holds only what
        // reads return.
        const short st = m_rt.WriteProc(request, length);
        Step();
        return st;
    }
    void Step() {
        m_rt.Main();
        m_clock.Advance(10000);
    }
    std::vector<Bytes> replies;

private:
    kvrt::CPacketHost& m_rt;
    kvm::CManualClock& m_clock;
};

// The replies a run-time that has run a short script gives the call, as the reply target's input.
Bytes ReplySeed(kvfuzz::EReplyCall call, uint8_t a, uint8_t b, const std::string& extra = "") {
    // Declared before the caller's run-time and so destroyed after it, because the link refers to
    // both the host and its clock.
    const TSeedRuntime fresh = FreshRuntime("replies-disk");
    auto* link = new CRuntimeLink(*fresh.rt, *fresh.clock);
    CScptRunTime rt;
    rt.UseLink(link);
    rt.Scpt_ConnectByHandle(1);
    // Over one upload block, so that an upload takes two.
    const std::string script = "x = 12.5\nprint(x)\n" + extra + std::string(1200, '-') + "\n";
    const fs::path source = Scratch("replies.sc");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the download reads it. The script's long row of dashes is one Lua comment and does not stop
    // it from compiling.
    std::ofstream(source, std::ios::binary) << script;
    rt.Scpt_DownloadFile(QString::fromStdString(source.string()), "t.bin");
    rt.Scpt_UpdateBinFile("t.bin");
    rt.Scpt_Run(0);
    // Gives the script time to run and its output time to collect before anything is read: 100
    // steps move the clock by 1000000.
    for (int i = 0; i < 100; ++i)
        link->Step();
    // Drops what connecting, downloading and starting have read. Without this the target would
    // feed those replies to the call first.
    link->replies.clear();
    // The result is ignored, as the replies are worth keeping even when the call reports an error.
    kvfuzz::RunReplyCall(rt, call, a, b, kvfuzz::ScratchDir());
    return kvfuzz::EncodeReplyInput({call, a, b, link->replies});
}

void ReplySeeds() {
    using kvfuzz::EReplyCall;
    // The values a and b mean what RunReplyCall makes of them: user_var with 1 and 4 asks for type
    // 1, area 0, count 4, and output_long with 7 allows eight records.
    const struct {
        const char* name;
        EReplyCall call;
        uint8_t a, b;
        const char* extra = "";
    } seeds[] = {
        {"status", EReplyCall::Status, 0, 0},
        {"task_status", EReplyCall::TaskStatus, 1, 0},
        {"global_value", EReplyCall::GlobalValue, 0, 0},
        {"user_var", EReplyCall::UserVar, 1, 4},     // four 4-byte words
        {"user_var_full", EReplyCall::UserVar, 0, 125}, // the longest read: 125 doubles
        {"stats", EReplyCall::Stats, 0, 0},
        {"modbus", EReplyCall::Modbus, 2, 0},
        {"modbus_full", EReplyCall::Modbus, 126, 1},
        {"upload", EReplyCall::Upload, 0, 0},
        {"dir", EReplyCall::Dir, 0, 0},
        {"output", EReplyCall::Output, 0, 0},
        // A line of 1200 bytes in three marked pieces between two whole lines.
        {"output_long", EReplyCall::Output, 7, 0, "print('a') print(string.rep('x', 1200)) print('b')\n"},
    };
    // Each seed gets a run-time of its own, so one call cannot use up output or change state that
    // the next one reads.
    for (const auto& s : seeds)
        Put("scpt_replies", s.name, ReplySeed(s.call, s.a, s.b, s.extra));
}

// ---- scripts -------------------------------------------------------------------------------------------

void TranslatorSeeds() {
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    std::string config = "function mc_config()\n";
    for (const QByteArray& line : PrjMcConfigLines(mc))
        config += line.toStdString();
    config += "end\n";
    // Comment marks inside the long bracket and the quotes are string text, while the same marks
    // outside are comments. Block comments run over a line end, which tests that the translation
    // keeps its line count.
    const std::string comments = "-- lua comment /* kept */\ns = [[http://x\n/* y ]] // gone\n"
                                 "t = 'a // b' /* block\ncomment */ u = \"q\\\"\" // end\n";
    Put("translator", "config_calls", Text(config));
    Put("translator", "comments", Text(comments));
    // The same text in scrambled form, so that the fuzzer also starts from an input that
    // Descramble has to undo.
    Put("translator", "scrambled", Text(kvrt::Scramble(config + comments)));
    // Lua's own lexing: "\z" over lines, escaped CR LF, long brackets of any level, every line end kind.
    const std::string lexing = "#!/usr/bin/lua5.4\r\ns = \"a\\z\r\n  /* kept */ b\" // gone\r\n"
                               "t = 'c\\\r\nd\\x41\\u{48}\\65' --[==[ ]] /* ]==] u = 1\n\r"
                               "v = [=[\n]]// kept]=] function f() return 1 end\rw = f() /* a\r\nb */\n";
    Put("translator", "lua_lexing", Text(lexing));
    // The literal is split after the byte order mark because the f of function is a hex digit and
    // would be read as part of the \xBF escape.
    Put("translator", "bom_crlf", Text("\xEF\xBB\xBF" "function g(a)\r\n  return a // half\r\nend\r\n"));
}

// ---- files of kv_scpt_comm and the IDE --------------------------------------------------------------

void ProjectSeeds() {
    CScptProject p;
    p.prjName = "demo";
    // Non-ASCII letters and the XML characters for markup make the writer encode and escape the
    // text.
    p.prjDesc = "描述 <&>";
    p.prjAuthor = "author";
    // The order matters: motion.sc comes second and so becomes the SOR2 entry that the variants
    // below replace.
    p.sorList->append({"main.sc", "motion.sc"});
    // Filled only because PrjTaskDefaults takes both arrays; the project saves just its own task
    // records.
    TPrjTaskRec exTask[kPrjTaskCount];
    PrjTaskDefaults(p.task, exTask);
    const fs::path dir = Scratch("project");
    fs::create_directories(dir);
    if (p.PrjSave(QString::fromStdString(dir.string())) != 0)
        return;
    const Bytes demo = FileBytes(dir / "demo.prj");
    Put("project_xml", "demo", demo);
    // Hostile shapes of the same file: source entries leading out of the folder (the fuzz target's project
    // folder holds link.sc, a link out of it, and alias.sc, a link to main.sc) and numbers that are none.
    const std::string text(demo.begin(), demo.end());
    // The priority variants put text in front of the saved number: a 5 would become x5 or 99995.
    const struct {
        const char* name;
        const char* from;
        const char* to;
    } variants[] = {
        {"dotdot_source", "<SOR2>motion.sc</SOR2>", "<SOR2>../../outside/victim.txt</SOR2>"},
        {"absolute_source", "<SOR2>motion.sc</SOR2>", "<SOR2>/etc/passwd</SOR2>"},
        {"drive_source", "<SOR2>motion.sc</SOR2>", "<SOR2>C:\\outside\\victim.txt</SOR2>"},
        {"link_out_source", "<SOR2>motion.sc</SOR2>", "<SOR2>link.sc</SOR2>"},
        {"link_in_source", "<SOR2>motion.sc</SOR2>", "<SOR2>alias.sc</SOR2>"},
        {"bad_priority", "<TASK_Prio>", "<TASK_Prio>x"},
        {"priority_out_of_range", "<TASK_Prio>", "<TASK_Prio>9999"},
    };
    for (const auto& v : variants) {
        std::string hostile = text;
        // Only the first match is changed, so one task gets the bad priority and the others keep
        // theirs.
        const size_t at = hostile.find(v.from);
        // If the writer's format changes, the text is no longer found. That is reported as a
        // failure, so a variant is not stored as a plain copy of the demo.
        if (at == std::string::npos) {
            fprintf(stderr, "fuzz-seeds: project_xml/%s has no place to change\n", v.name);
            g_failed = true;
            continue;
        }
        hostile.replace(at, strlen(v.from), v.to);
        Put("project_xml", v.name, Text(hostile));
    }
}

void ConfigRecordSeeds() {
    // The three writers share this one file, so put has to run right after each write, before the
    // next record replaces it.
    const fs::path file = Scratch("record.cfg");
    const QString path = QString::fromStdString(file.string());
    auto put = [&](uint8_t selector, const char* name) {
        // The selector byte in front tells the target which record kind follows: 0, 1 or 2 in the
        // order below.
        Bytes seed = {selector};
        const Bytes bytes = FileBytes(file);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        Put("config_records", name, seed);
    };
    TPrjMcCfg mc;
    PrjMcCfgFactoryDefault(&mc);
    // After a failed write the file could still hold the previous record, which would then be
    // stored under the wrong selector.
    if (WriteMcCfg(path, &mc) == kPrjCfgOk)
        put(0, "mc");
    TPrjHmiCfg hmi;
    PrjHmiCfgDefault(&hmi);
    if (WriteHmiCfg(path, &hmi) == kPrjCfgOk)
        put(1, "hmi");
    TPrjTaskRec task[kPrjTaskCount], exTask[kPrjTaskCount];
    PrjTaskDefaults(task, exTask);
    if (WriteTaskCfg(path, task) == kPrjCfgOk)
        put(2, "task");
}

void ExtLibSeeds() {
    const fs::path file = Scratch("demo.lib");
    // The first pair is a version and a description, not a function. Both function texts carry two
    // '>' marks, which gives three parts each.
    QList<TExtLibFunUnit> list = {{"1.0", "demo library"},
                                  {"AxisMove", "moves one axis>axis, distance>0 on success"},
                                  {"IoSet", "sets an output>port, value>0"}};
    if (CScptExtLibUtil().SaveAsLibFunList(QString::fromStdString(file.string()), list, true))
        Put("extlib", "demo", FileBytes(file));
}

void AppearanceSeeds() {
    const fs::path file = Scratch("ui.cfg");
    CUiAssistScpt store;
    // The three units differ in the shape of their value: four comma-separated numbers, a font
    // description and a single flag.
    store.SetUnit(QString::fromUtf8("工具栏按钮背景颜色"), 1, 1, "10,20,30,255");
    store.SetUnit(QString::fromUtf8("代码编辑器字体"), 1, 2, "Monospace,10,-1,5,50,0,0,0,0,0");
    store.SetUnit(QString::fromUtf8("生成加密的运行文件"), 1, 4, "1");
    if (store.SaveConfig(QString::fromStdString(file.string())) == 0)
        Put("appearance", "units", FileBytes(file));
}

} // namespace

// One command frame per seed, as the emulator_words target reads it: [type selector][word][handle][args]
// (selector 0 a query, type 8; 1 a setting, type 9). Words that store or size by their arguments.
void EmulatorWordSeeds() {
    // Low byte first: word 1253 is 0x04E5 and goes out as E5 04.
    auto le16 = [](Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto le32 = [&](Bytes& b, uint32_t v) {
        le16(b, uint16_t(v));
        le16(b, uint16_t(v >> 16));
    };
    // The grid_points frame starts 01 E5 04 00, then come its arguments.
    auto frame = [&](uint8_t sel, uint16_t word, uint8_t handle, const Bytes& args) {
        Bytes b{sel};
        le16(b, word);
        b.push_back(handle);
        b.insert(b.end(), args.begin(), args.end());
        return b;
    };
    Bytes grid, ecat, sdo, param, user, reply80, readBack;
    // The comma operator works from left to right, so the fields land in the order written. This
    // makes three words and 24 bytes of 1, 30 bytes in all.
    le16(grid, 4), le16(grid, 2), le16(grid, 0), grid.insert(grid.end(), 24, 1);
    // The last word, 8, equals the number of data bytes that follow it.
    le16(ecat, 1007), le16(ecat, 1), le16(ecat, 0), le16(ecat, 8), ecat.insert(ecat.end(), 8, 2);
    le16(sdo, 1001), le16(sdo, 4), le16(sdo, 1), le16(sdo, 0x6040), le32(sdo, 0), le32(sdo, 2), le16(sdo, 15);
    le32(param, 7), le32(param, 1234);
    le32(user, 0), le32(user, 16);
    // One byte followed by two 4-byte numbers, nine bytes without padding.
    reply80.push_back(1), le32(reply80, 0), le32(reply80, 8);
    le32(readBack, 1000);
    Put("emulator_words", "grid_points", frame(1, 1253, 0, grid));
    Put("emulator_words", "ecat_image", frame(1, 1253, 0, ecat));
    Put("emulator_words", "slave_object", frame(0, 1252, 0, sdo));
    Put("emulator_words", "device_param", frame(1, 156, 0, param));
    Put("emulator_words", "user_area_read", frame(0, 163, 0, user));
    Put("emulator_words", "reply_sized", frame(0, 80, 0, reply80));
    // The only frame here with a handle other than 0.
    Put("emulator_words", "axis_setting", frame(1, 8, 1, readBack));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz-seeds <corpus folder>\n");
        return 2;
    }
    // Created before the seed groups, which use Qt classes and writers.
    QCoreApplication app(argc, argv);
    g_root = argv[1];
    TransportSeeds();
    SearchSeeds();
    // The result is kept and not acted on yet, so a missing emulator does not cost the other
    // seeds.
    const bool ini = IniSeeds();
    PacketAndDispatcherSeeds();
    ReplySeeds();
    TranslatorSeeds();
    ProjectSeeds();
    ConfigRecordSeeds();
    ExtLibSeeds();
    AppearanceSeeds();
    EmulatorWordSeeds();
    // Returns 0 only when the motion configuration was saved and no failure was noted; wrong usage
    // returned 2 above.
    return ini && !g_failed ? 0 : 1;
}
