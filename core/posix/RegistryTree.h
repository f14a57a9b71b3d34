// The Linux registry layer's keys and values in memory: a tree below
// HKEY_LOCAL_MACHINE, the case rules of its names and the look-up of a key by
// its path. Neither the text form nor the file is known here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../RegistryApi.h"

namespace zvds {
namespace registry {

struct Value {
    std::string name;
    DWORD type;
    std::string data;  // the exact bytes
};

struct Key {
    std::string name;
    std::vector<Value> values;                   // in the order they were first written
    std::vector<std::unique_ptr<Key>> children;  // sorted without regard to case
};

// Names compare as the Windows registry does for 8-bit text: ASCII letters
// without regard to case, everything else as it is. <0, 0 or >0.
int CompareNames(const std::string& a, const std::string& b);

// Control characters: never in a key name, escaped in the text form.
bool IsControl(unsigned char c);
// A key name is printable and holds no backslash.
bool ValidKeyName(const std::string& name);
// Appends the components of a backslash-separated path; one trailing
// backslash is allowed, empty components are not (ERROR_BAD_PATHNAME).
LONG AppendPath(const std::string& text, std::vector<std::string>& path);

Key* FindChild(const Key& key, const std::string& name);
// The child of that name, made in its place among the others when there is
// none; `created` says which.
Key& AddChild(Key& key, const std::string& name, bool& created);
// Removes a child with its values and its own children.
void RemoveChild(Key& parent, const Key* child);
// The key at `path` below `root`, or nullptr.
Key* Find(Key& root, const std::vector<std::string>& path);

Value* FindValue(Key& key, const std::string& name);
// Replaces the type and data of a value of that name, keeping its place
// and stored case, or appends a new one.
void SetValue(Key& key, const std::string& name, DWORD type, std::string data);

// The same names in the same case and order, the same types and bytes.
bool SameTree(const Key& a, const Key& b);

}  // namespace registry
}  // namespace zvds
