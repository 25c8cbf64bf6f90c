// Korvane's whole run, shared by the program and by the start-up benchmark, which watches it.
#pragma once
#include "scriptmainform.h"

#include <functional>

class QApplication;

// The fusion style with its light palette, and the application style sheet drawn for that palette.
void ApplyKorvaneLook(QApplication& app);

// High-DPI scaling and raster windows, the application, resources and view registrations, the fusion style
// and the style sheet, the start window (with `hooks`, defaults where empty), the event loop. `prepared` runs
// once the application exists, before the start window. Returns the event loop's result.
int KorvaneMain(int argc, char* argv[], const TStartUpHooks& hooks, const std::function<void()>& prepared);
