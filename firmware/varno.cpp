// The firmware-upgrade engine: UD_UpdateByNo checks the image on the PC, then a worker thread opens the
// controller, sends the image block by block through the generic write channel, has the controller check
// and write it, and restarts the controller. The caller polls state, progress and error; UD_UpdateStop asks
// the worker to end and joins it. One state machine, changed in one place (Finish / SetState).
#include "varno.h"
#include "varno_image.h"

#include "vyl_ziv20.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace varno;

class CEngine {
public:
    ~CEngine() { Stop(); }

    int Start(int no, const char* path) {
        std::lock_guard<std::mutex> lock(m_control);
        if (Running())
            return UD_ERR_BUSY;
        if (m_worker.joinable())
            m_worker.join();
        if (!path)
            return UD_ERR_FILE_OPEN;
        m_stop = false;
        m_percent = 0;
        m_err = UD_ERR_OK;
        m_state = UD_STS_PREPARE;
        m_worker = std::thread([this, no, file = std::string(path)] { Finish(Run(no, file)); });
        return 0;
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(m_control);
        m_stop = true;
        if (m_worker.joinable())
            m_worker.join();
    }

    int State() const { return m_state; }
    int Percent() const { return m_percent; }
    int Err() const { return m_err; }

private:
    bool Running() const { return m_state == UD_STS_PREPARE || m_state == UD_STS_TRANSFER; }

    void Finish(int err) {
        m_err = err;
        if (err == UD_ERR_OK)
            m_percent = 100;
        m_state = err == UD_ERR_OK ? UD_STS_DONE : UD_STS_FAILED;
    }

    static int ReadImage(const std::string& path, std::vector<uint8_t>* image) {
        // Only a regular file no larger than an image can be is opened: a FIFO would block the worker (and
        // the stop that joins it) for good.
        std::error_code ec;
        const std::filesystem::path file(path); // a host path, in the file system's encoding
        if (!std::filesystem::is_regular_file(file, ec))
            return UD_ERR_FILE_OPEN;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec)
            return UD_ERR_FILE_OPEN;
        if (size > kHeaderSize + kMaxBody)
            return UD_ERR_FILE_LENGTH;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return UD_ERR_FILE_OPEN;
        uint8_t buf[64 * 1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (image->size() + n > kHeaderSize + kMaxBody) {
                std::fclose(f);
                return UD_ERR_FILE_LENGTH;
            }
            image->insert(image->end(), buf, buf + n);
        }
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        return failed ? UD_ERR_FILE_READ : UD_ERR_OK;
    }

    static int CheckFile(const std::vector<uint8_t>& image) {
        switch (CheckImage(image.data(), uint32_t(image.size()))) {
        case 0:
            return UD_ERR_OK;
        case 2:
            return UD_ERR_FILE_LENGTH;
        default:
            return image.size() < kHeaderSize ? UD_ERR_FILE_LENGTH : UD_ERR_FILE_CHK;
        }
    }

    static int OpenDevice(int no, uint16_t* dev) {
        if (no < 0 || no > 15)
            return UD_ERR_DEVICE_FOUND;
        TDeviceInfo list[16];
        uint16_t count = 0;
        if (VYL_DevSearch(0, &count, list) != 0)
            return UD_ERR_DEVICE_SCAN;
        if (no >= count)
            return UD_ERR_DEVICE_FOUND;
        return VYL_DevOpen(int16_t(no), dev) == 0 ? UD_ERR_OK : UD_ERR_DEVICE_OPEN;
    }

    // The controller's refusal of the first request means it has no such upgrade road.
    int Send(uint16_t dev, const std::vector<uint8_t>& image) {
        uint8_t begin[4];
        PutLe32(begin, uint32_t(image.size()));
        if (VYL_CommonWrite(dev, kSubBegin, begin, sizeof begin) != 0)
            return UD_ERR_DEVICE_UNSUPPORT;
        m_state = UD_STS_TRANSFER;
        uint8_t block[4 + kBlock];
        for (uint32_t at = 0; at < image.size(); at += kBlock) {
            if (m_stop) {
                VYL_CommonWrite(dev, kSubAbort, nullptr, 0);
                return UD_ERR_USER_TERMINATE;
            }
            const uint32_t n = std::min<uint32_t>(kBlock, uint32_t(image.size()) - at);
            PutLe32(block, at);
            std::copy(image.begin() + at, image.begin() + at + n, block + 4);
            if (VYL_CommonWrite(dev, kSubData, block, uint16_t(4 + n)) != 0)
                return UD_ERR_ACK_ERR;
            // 100 is kept for the end: the image is in only when the controller has checked it.
            m_percent = int(uint64_t(at + n) * 99 / image.size());
        }
        if (VYL_CommonWrite(dev, kSubEnd, nullptr, 0) != 0)
            return UD_ERR_ACK_ERR;
        return VYL_CommonWrite(dev, kSubReset, nullptr, 0) == 0 ? UD_ERR_OK : UD_ERR_RESET;
    }

    int Run(int no, const std::string& path) {
        std::vector<uint8_t> image;
        int r = ReadImage(path, &image);
        if (r == UD_ERR_OK)
            r = CheckFile(image);
        if (r != UD_ERR_OK)
            return r;
        if (m_stop)
            return UD_ERR_USER_TERMINATE;
        uint16_t dev = 0;
        r = OpenDevice(no, &dev);
        // The generic channel takes a handle whose high byte is the device.
        return r != UD_ERR_OK ? r : Send(uint16_t(dev << 8), image);
    }

    static void PutLe32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }

    std::mutex m_control; // start and stop, never held by the worker
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_state{UD_STS_IDLE};
    std::atomic<int> m_percent{0};
    std::atomic<int> m_err{UD_ERR_OK};
};

CEngine& Engine() {
    static CEngine engine;
    return engine;
}

} // namespace

extern "C" {

UD_API int UD_UpdateByNo(int no, const char* path) {
    try {
        return Engine().Start(no, path);
    } catch (...) {
        return UD_ERR_BUSY;
    }
}

UD_API int UD_GetStatus(int* status) {
    if (!status)
        return 1;
    *status = Engine().State();
    return 0;
}

UD_API int UD_GetPercent(int* percent) {
    if (!percent)
        return 1;
    *percent = Engine().Percent();
    return 0;
}

UD_API int UD_GetErr(int* err) {
    if (!err)
        return 1;
    *err = Engine().Err();
    return 0;
}

UD_API int UD_UpdateStop(void) {
    try {
        Engine().Stop();
    } catch (...) {
        return 1;
    }
    return 0;
}

} // extern "C"
