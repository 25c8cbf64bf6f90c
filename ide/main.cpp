// Korvane's entry point: high-DPI scaling, the fusion style, the application style sheet, the start window.
#include "korvaneapp.h"

int main(int argc, char* argv[]) {
    return KorvaneMain(argc, argv, TStartUpHooks::Defaults(), {});
}
