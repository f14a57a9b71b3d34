// The Linux registry store's file, machine.reg: where it is, reading it
// without the lock, and one locked read-modify-write of it. A change is
// written to a new file, synced and renamed over the old one, so that two
// installers at once lose nothing and a crash or a full disk leaves the old
// store whole.
#pragma once

#include <string>

#include "RegistryTree.h"

namespace zvds {
namespace registry {

class RegistryFile {
public:
    RegistryFile() = default;
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    // The store's directory and file as the environment now says.
    static std::string Directory();
    static std::string Path();
    // Reads the store without the lock (renames keep it whole). No store yet
    // is an empty one; ERROR_BADDB for a file that is not a store.
    static LONG Read(Key& root);

    // Takes the lock where it can and reads the store. Without the lock the
    // store can still be read; Commit then fails. The lock goes with the
    // object.
    LONG Begin();
    Key& Root() { return m_root; }
    // Writes the whole store to a new file, then puts it in place.
    LONG Commit();

private:
    std::string m_dir;
    int m_lock = -1;
    int m_lockError = 0;
    Key m_root;
};

}  // namespace registry
}  // namespace zvds
