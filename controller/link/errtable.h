// The error-text table: the text of every status code, as GBK bytes.
#pragma once
#include <cstdint>

namespace vyl {

constexpr int kErrDescSize = 84; // the caller's buffer of VYL_GetErrDesc: 83 text bytes and the NUL

// The code's text, or the empty text when the table has none. Valid for the life of the process.
const char* ErrTextCStr(int32_t code);
// Number of codes in the table (first occurrences only).
int ErrTableSize();

} // namespace vyl
