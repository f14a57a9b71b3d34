// Linux: the registry functions that CRegistry uses and the read API of
// ../RegistryStore.h, over the one text file of HKEY_LOCAL_MACHINE. Both find
// a key the same way; every change is one locked RegistryFile transaction.
#include "../RegistryStore.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "RegistryFile.h"
#include "RegistryTree.h"

// What a handle from RegCreateKeyExA points to: the key's path, looked up
// again in the store by every call (another process may have changed it).
struct ZvdsRegistryKey {
    std::vector<std::string> path;  // components below HKEY_LOCAL_MACHINE
};

namespace zvds {
namespace registry {

namespace {

// The handles handed out and not closed yet. A handle is known by its
// address alone, never read before it is found here: a closed or made-up one
// gives ERROR_INVALID_HANDLE, as on Windows, instead of a read of freed memory.
std::mutex g_handlesLock;
std::unordered_set<HKEY> g_handles;

bool IsOpenHandle(HKEY key) {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    return g_handles.count(key) != 0;
}

HKEY NewHandle(std::vector<std::string> path) {
    auto handle = std::make_unique<ZvdsRegistryKey>();
    handle->path = std::move(path);
    std::lock_guard<std::mutex> lock(g_handlesLock);
    g_handles.insert(handle.get());
    return handle.release();
}

// False for a handle that is not open (closed already, or never given out).
bool DeleteHandle(HKEY key) {
    {
        std::lock_guard<std::mutex> lock(g_handlesLock);
        if (g_handles.erase(key) == 0) {
            return false;
        }
    }
    delete key;
    return true;
}

// The look-up shared by every function: the path of `subKey` below the key
// that a handle stands for; `baseLength` receives how many of its components
// are the handle's own.
LONG KeyPath(HKEY key, const std::string& subKey, std::vector<std::string>& path,
             size_t* baseLength = nullptr) {
    path.clear();
    if (key != HKEY_LOCAL_MACHINE) {
        if (!IsOpenHandle(key)) {
            return ERROR_INVALID_HANDLE;  // no other root has a store
        }
        path = key->path;
    }
    if (baseLength != nullptr) {
        *baseLength = path.size();
    }
    return AppendPath(subKey, path);
}

// Runs a body of the layer; running out of memory becomes a status.
template <class Body>
LONG Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Reads the store without the lock, for the read API.
LONG FindForReading(const std::string& keyPath, Key& root, Key*& key) {
    std::vector<std::string> path;
    LONG status = KeyPath(HKEY_LOCAL_MACHINE, keyPath, path);
    if (status == ERROR_SUCCESS) {
        status = RegistryFile::Read(root);
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    key = Find(root, path);
    return key != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::string StorePath() {
    return RegistryFile::Path();
}

LONG ListSubKeys(const std::string& keyPath, std::vector<std::string>& names) {
    return Guarded([&] {
        names.clear();
        Key root;
        Key* key = nullptr;
        const LONG status = FindForReading(keyPath, root, key);
        if (status == ERROR_SUCCESS) {
            for (const auto& child : key->children) {
                names.push_back(child->name);
            }
        }
        return status;
    });
}

LONG ListValues(const std::string& keyPath, std::vector<std::string>& names) {
    return Guarded([&] {
        names.clear();
        Key root;
        Key* key = nullptr;
        const LONG status = FindForReading(keyPath, root, key);
        if (status == ERROR_SUCCESS) {
            for (const Value& value : key->values) {
                names.push_back(value.name);
            }
        }
        return status;
    });
}

LONG ReadValue(const std::string& keyPath, const std::string& name, DWORD& type,
               std::vector<uint8_t>& data) {
    return Guarded([&] {
        data.clear();
        Key root;
        Key* key = nullptr;
        LONG status = FindForReading(keyPath, root, key);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        const Value* value = FindValue(*key, name);
        if (value == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        type = value->type;
        data.assign(value->data.begin(), value->data.end());
        return ERROR_SUCCESS;
    });
}

}  // namespace registry
}  // namespace zvds

using namespace zvds::registry;

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
    if (result == nullptr || subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    return Guarded([&] {
        std::vector<std::string> path;
        size_t baseLength = 0;
        LONG status = KeyPath(key, subKey, path, &baseLength);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        RegistryFile store;
        status = store.Begin();
        if (status != ERROR_SUCCESS) {
            return status;
        }
        Key* at = &store.Root();
        bool createdAny = false;
        for (size_t i = 0; i < path.size(); ++i) {
            if (i < baseLength) {
                at = FindChild(*at, path[i]);
                if (at == nullptr) {
                    return ERROR_KEY_DELETED;  // the parent handle's key is gone
                }
                continue;
            }
            bool created = false;
            at = &AddChild(*at, path[i], created);
            createdAny = createdAny || created;
        }
        if (createdAny) {
            status = store.Commit();
            if (status != ERROR_SUCCESS) {
                return status;
            }
        }
        if (disposition != nullptr) {
            *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
        *result = NewHandle(std::move(path));
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (data == nullptr && size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return Guarded([&] {
        std::vector<std::string> path;
        LONG status = KeyPath(key, "", path);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        RegistryFile store;
        status = store.Begin();
        if (status != ERROR_SUCCESS) {
            return status;
        }
        Key* at = Find(store.Root(), path);
        if (at == nullptr) {
            return ERROR_KEY_DELETED;
        }
        SetValue(*at, name != nullptr ? name : "", type,
                 std::string(reinterpret_cast<const char*>(data), size));
        return store.Commit();
    });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
    if (subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Guarded([&] {
        std::vector<std::string> path;
        LONG status = KeyPath(key, subKey, path);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        if (path.empty()) {
            return ERROR_ACCESS_DENIED;  // the root stays
        }
        RegistryFile store;
        status = store.Begin();
        if (status != ERROR_SUCCESS) {
            return status;
        }
        const std::string name = path.back();
        path.pop_back();
        Key* parent = Find(store.Root(), path);
        Key* victim = parent != nullptr ? FindChild(*parent, name) : nullptr;
        if (victim == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (!victim->children.empty()) {
            return ERROR_ACCESS_DENIED;  // as on Windows: sub keys go first
        }
        RemoveChild(*parent, victim);
        return store.Commit();
    });
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) {
        return ERROR_SUCCESS;
    }
    return DeleteHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
