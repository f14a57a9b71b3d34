// The text form of the Linux registry store (described in ../RegistryStore.h):
// a key tree to text and back, and where and why a text is not a store.
// Pure: no file is read or written here.
#pragma once

#include <cstddef>
#include <string>

#include "RegistryTree.h"

namespace zvds {
namespace registry {

// The first line of every store.
extern const char kTextHeader[];

// Why a text is not a store: the first line at fault (from 1) and what is
// wrong with it.
struct TextError {
    size_t line = 0;
    const char* what = "";
};

// Reads a store's text into `root`, which is emptied first. False for
// anything that is not a store, with `error` (when given) saying where; an
// empty text is an empty store. Lines may end in CR LF; blank lines and lines
// that start with ';' are skipped; a key named twice is one key and a value
// given twice keeps the last.
bool ParseText(const std::string& text, Key& root, TextError* error = nullptr);

// The store's text of a tree: every key gets its own section, also an empty
// one, the root only when it has values. ParseText gives the same tree back.
std::string SerializeText(const Key& root);

}  // namespace registry
}  // namespace zvds
