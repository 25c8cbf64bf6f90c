// vyl-logdemo: opens the first controller found with the command log on and makes a few device and
// system calls, so the log lines show what a program sent. Without an argument the log goes to the
// debugger output (standard error); with a file name it goes to that file, which is printed at the end.
#include "vyl_ziv20.h"

#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// Error texts are GBK; the terminal wants UTF-8.
std::string Utf8(const char* gbk) {
    char out[256] = {};
    char* in = const_cast<char*>(gbk);
    char* dst = out;
    size_t inLeft = strlen(gbk), outLeft = sizeof out - 1;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == (iconv_t)-1)
        return gbk;
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    return out;
}

void Report(const char* what, int16_t r) {
    char text[84] = {};
    VYL_GetErrDesc(r, text);
    printf("%-28s -> %d %s\n", what, r, Utf8(text).c_str());
}

void PrintFile(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f)
        return;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        fwrite(buf, 1, n, stdout);
    fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : nullptr;
    setvbuf(stdout, nullptr, _IOLBF, 0); // keep the results in step with the log lines on standard error
    VYL_SetCommPara(0, 20000, 5);
    if (VYL_SetCmdDebug(file ? 2 : 4, file) != 0) {
        printf("cannot start the command log\n");
        return 1;
    }
    uint16_t dev = 0;
    if (VYL_DevOpen(0, &dev) != 0) {
        printf("no controller found\n");
        return 1;
    }
    uint8_t version[8] = {}, id[16] = {};
    Report("VYL_GetVersion", VYL_GetVersion(dev, version));
    Report("VYL_DevReadID", VYL_DevReadID(dev, id));
    const uint8_t para[4] = {1, 2, 3, 4};
    uint8_t back[4] = {};
    Report("VYL_UserParaWr", VYL_UserParaWr(dev, 0, sizeof para, para));
    Report("VYL_UserParaRd", VYL_UserParaRd(dev, 0, sizeof back, back));
    Report("VYL_UserParaRd (n = 1001)", VYL_UserParaRd(dev, 0, 1001, back));
    uint8_t card[96] = {};
    Report("VYL_GetCardInfo", VYL_GetCardInfo(dev, card));
    int16_t axes = 0;
    memcpy(&axes, card + 44, 2);
    printf("user parameters read back: %d %d %d %d; %d axes\n", back[0], back[1], back[2], back[3], axes);
    VYL_UserPrint("VYL_UserPrint: done with device %d\r\n", dev);
    VYL_DevClose(&dev);
    VYL_SetCmdDebug(0, nullptr);
    if (file) {
        printf("---- %s ----\n", file);
        PrintFile(file);
    }
    return 0;
}
