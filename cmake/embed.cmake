# Turns a file into a C++ source holding its bytes: cmake -DIN=... -DOUT=... -DNAME=... -P embed.cmake
# With -DPREFIX=... that file's bytes come first: a script that shares a module with another ships as one.
file(READ "${IN}" hex HEX)
if(DEFINED PREFIX)
  file(READ "${PREFIX}" prefix_hex HEX)
  set(hex "${prefix_hex}${hex}")
endif()
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <string_view>\nnamespace kvizor::embedded {\nstatic const unsigned char k${NAME}[] = {\n${bytes}0};\nstd::string_view ${NAME}() { return {reinterpret_cast<const char*>(k${NAME}), ${size}}; }\n}\n")
