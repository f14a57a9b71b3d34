// The Linux registry layer's key tree: look-up without regard to case, new
// keys kept in order, values in the order they were first written.
#include "RegistryTree.h"

namespace zvds {
namespace registry {

namespace {

// Only ASCII A to Z are folded; bytes from 0x80 up stay as they are, so letters outside ASCII
// match only in the same case.
unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

int CompareNames(const std::string& a, const std::string& b) {
    // Compares over the shorter length first; when one name is a prefix of the other, the shorter
    // sorts first: "ab" against "ABC" gives -1, and "Abc" against "abd" gives -1 at the third
    // letter.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// "/" and blanks are ordinary characters.
bool ValidKeyName(const std::string& name) {
    // An empty name fails, which is what rejects doubled backslashes in AppendPath.
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        if (c == '\\' || IsControl(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

LONG AppendPath(const std::string& text, std::vector<std::string>& path) {
    if (text.empty()) {
        return ERROR_SUCCESS;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string name = text.substr(start, end - start);
        if (!ValidKeyName(name)) {
            return ERROR_BAD_PATHNAME;
        }
        path.push_back(std::move(name));
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

Key* FindChild(const Key& key, const std::string& name) {
    for (const auto& child : key.children) {
        if (CompareNames(child->name, name) == 0) {
            return child.get();
        }
    }
    return nullptr;
}

Key& AddChild(Key& key, const std::string& name, bool& created) {
    auto at = key.children.begin();
    // Children are sorted, so the walk stops at the first greater name and inserts there: with a
    // and c, adding B goes between them. A match returns the existing child under its stored case.
    while (at != key.children.end()) {
        const int order = CompareNames((*at)->name, name);
        if (order == 0) {
            created = false;
            return **at;
        }
        if (order > 0) {
            break;
        }
        ++at;
    }
    auto child = std::make_unique<Key>();
    child->name = name;
    created = true;
    return **key.children.insert(at, std::move(child));
}

void RemoveChild(Key& parent, const Key* child) {
    // Erasing the unique_ptr destroys the whole subtree, so child dangles afterwards; a pointer
    // that is no child here changes nothing.
    for (auto at = parent.children.begin(); at != parent.children.end(); ++at) {
        if (at->get() == child) {
            parent.children.erase(at);
            return;
        }
    }
}

Key* Find(Key& root, const std::vector<std::string>& path) {
    // An empty path gives root itself.
    Key* key = &root;
    for (const std::string& name : path) {
        key = FindChild(*key, name);
        if (key == nullptr) {
            return nullptr;
        }
    }
    return key;
}

Value* FindValue(Key& key, const std::string& name) {
    for (Value& value : key.values) {
        if (CompareNames(value.name, name) == 0) {
            return &value;
        }
    }
    return nullptr;
}

void SetValue(Key& key, const std::string& name, DWORD type, std::string data) {
    Value* value = FindValue(key, name);
    if (value == nullptr) {
        key.values.push_back(Value{name, type, std::move(data)});
    } else {
        value->type = type;
        value->data = std::move(data);
    }
}

bool SameTree(const Key& a, const Key& b) {
    // Unlike CompareNames, names compare exactly here, and value order matters, so the same values
    // written in another first order differ.
    if (a.name != b.name || a.values.size() != b.values.size() ||
        a.children.size() != b.children.size()) {
        return false;
    }
    for (size_t i = 0; i < a.values.size(); ++i) {
        const Value& x = a.values[i];
        const Value& y = b.values[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) {
            return false;
        }
    }
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (!SameTree(*a.children[i], *b.children[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace registry
}  // namespace zvds
