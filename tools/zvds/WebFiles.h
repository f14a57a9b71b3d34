// The files of zvds view's page, built into the tool (generated from
// tools/zvds/web/ and the page's npm packages at build time).
#pragma once

#include <cstddef>

namespace zvds_tool {

struct WebFile {
    const char* path;  // as requested, e.g. "/view.js"
    const char* type;  // its media type; every file is UTF-8 text
    const unsigned char* data;
    size_t size;
};

extern const WebFile kWebFiles[];
extern const size_t kWebFileCount;

}  // namespace zvds_tool
