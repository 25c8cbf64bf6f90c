# Turns a file into the body of a C byte-array initialiser: cmake -DIN=file -DOUT=file.inc -P this.
# Used for the GBK bytes of the error-text list, so those bytes never pass through a source file's
# character set.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 24 row) # CMake's regular expressions have no {n}
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated at build time from errtexts.txt; do not edit.\n${bytes}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
