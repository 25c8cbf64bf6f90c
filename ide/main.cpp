// Korvane's entry point: high-DPI scaling, the fusion style, the application style sheet, the start window.
#include "korvaneapp.h"
#include "toolcommandline.h"

int main(int argc, char* argv[]) {
    if (const int r = ToolEarlyCommandLine(argc, argv, "korvane",
                                           "Script development environment for network motion controllers.",
                                           "", "");
        r >= 0)
        return r;
    return KorvaneMain(argc, argv, TStartUpHooks::Defaults(), {});
}
