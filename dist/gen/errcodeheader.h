// The error-code header the error-code view reads: one "#define ERR_<area>_<code> <code> //category:text"
// line for every positive status code that has a text, as the tools themselves describe it.
#pragma once
#include <QString>

QString ErrCodeHeader();
