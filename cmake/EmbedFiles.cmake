# cmake -DOUTPUT=table.h -DFILES="a;b" -P EmbedFiles.cmake
# Writes a header with every file's bytes and its name (without folders):
#   struct EmbeddedFile { const char *name; const unsigned char *bytes; size_t size; };
#   kEmbeddedWebFiles[]
set(body "// Made by cmake/EmbedFiles.cmake at build time.\n#pragma once\n#include <cstddef>\n\nnamespace vok::cli {\n\nstruct EmbeddedFile {\n    const char *name;\n    const unsigned char *bytes;\n    std::size_t size;\n};\n\n")
set(entries "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "inline constexpr unsigned char kEmbedded${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", kEmbedded${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "\ninline constexpr EmbeddedFile kEmbeddedWebFiles[] = {\n${entries}    {\"\", nullptr, 0},\n};\n\n}  // namespace vok::cli\n")
file(WRITE ${OUTPUT}.new "${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
