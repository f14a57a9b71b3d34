// The Linux registry store's text form with any text: a text that parses is
// written out and parsed again, which must give the same tree and the same
// text; every key and value of the tree is found again by its name; a text
// that does not parse names a line it has.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "posix/RegistryText.h"

namespace {

using namespace zvds::registry;

// Every child and value is found under its own name, without regard to case.
void FindEveryName(Key& key) {
    for (const auto& child : key.children) {
        zfuzz::Require(FindChild(key, child->name) == child.get(), "a key not found by its name");
        FindEveryName(*child);
    }
    for (Value& value : key.values) {
        zfuzz::Require(FindValue(key, value.name) == &value, "a value not found by its name");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Key tree;
    TextError error;
    if (!ParseText(text, tree, &error)) {
        size_t lines = 1;
        for (const char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        zfuzz::Require(error.line >= 1 && error.line <= lines, "a fault on a line the text lacks");
        return 0;
    }
    FindEveryName(tree);

    const std::string written = SerializeText(tree);
    Key again;
    zfuzz::Require(ParseText(written, again, &error), "a written tree that does not parse");
    zfuzz::Require(SameTree(tree, again), "a written tree that reads back as another");
    zfuzz::Require(SerializeText(again) == written, "a tree written twice in two ways");
    return 0;
}
