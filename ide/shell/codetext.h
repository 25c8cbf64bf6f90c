// A status code as a user reads it in a message: its number, then its text when the code has one.
#pragma once
#include <QString>

// "31（回零:使能错误）" for a code with a text, "7" for one without.
QString CodeText(int code);
