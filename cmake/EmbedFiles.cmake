# Writes a C++ file with the given files as byte arrays and a table of them
# (zvds_tool::kWebFiles, see tools/zvds/WebFiles.h).
# cmake -DOUTPUT=<file.cpp> -DMANIFEST=<list> -P EmbedFiles.cmake, the list
# holding one "<url>|<type>|<path>" a line.
set(body "// Generated at build time from the page's files: do not edit.\n#include \"WebFiles.h\"\n\nnamespace zvds_tool {\n\nnamespace {\n")
set(table "")
set(index 0)
file(STRINGS "${MANIFEST}" entries)
foreach(entry ${entries})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 url)
  list(GET parts 1 type)
  list(GET parts 2 path)
  file(READ "${path}" hex HEX)
  file(SIZE "${path}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A NUL after the bytes, so that an empty file still makes an array.
  string(APPEND body "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${url}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst WebFile kWebFiles[] = {\n${table}};\nconst size_t kWebFileCount = ${index};\n\n}  // namespace zvds_tool\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
