// How many lines the output pane and the log history keep, as a terminal does: the oldest go first. The
// key of config/app.cfg's group "AppConfig" changes it (missing or not a number: the default; values
// below the least are raised to it).
#pragma once

constexpr int kHistoryLinesDefault = 10000;
constexpr int kHistoryLinesLeast = 100;
constexpr char kHistoryLinesKey[] = "HistoryLines";
