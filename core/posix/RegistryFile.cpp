// The Linux registry store's file transaction: the lock file, the new store
// beside the old one, fsync and rename, and what failed writers leave behind.
#include "RegistryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "../RegistryStore.h"
#include "RegistryText.h"

namespace zvds {
namespace registry {

namespace {

const char kStoreName[] = "machine.reg";
const char kLockName[] = "machine.lock";

LONG FromErrno(int error, LONG otherwise) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOENT:
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        default:
            return otherwise;
    }
}

// Creates the store's directory and its parents where they are missing;
// failures show in the lock or the write that follows.
void MakeDirectories(const std::string& dir) {
    for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        mkdir(dir.substr(0, at).c_str(), 0755);
        if (at == std::string::npos) {
            break;
        }
    }
}

LONG ReadStore(const std::string& file, Key& root) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No store yet is an empty store.
        return (errno == ENOENT) ? ERROR_SUCCESS : FromErrno(errno, ERROR_CANTREAD);
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            close(fd);
            return FromErrno(error, ERROR_CANTREAD);
        }
    }
    close(fd);
    return ParseText(text, root) ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FromErrno(errno, ERROR_CANTWRITE);
        }
        done += static_cast<size_t>(n);
    }
    return ERROR_SUCCESS;
}

// Removes the new stores that writers killed before their rename left
// behind. Only a writer holding the lock makes one, so with the lock held
// every one found is stale.
void RemoveStaleTemps(const std::string& dir) {
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) {
        return;
    }
    const std::string prefix = std::string(kStoreName) + ".";
    const size_t length = prefix.size() + 6;  // the six characters mkostemp adds
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0) {
            unlink((dir + "/" + name).c_str());
        }
    }
    closedir(entries);
}

}  // namespace

RegistryFile::~RegistryFile() {
    if (m_lock >= 0) {
        close(m_lock);
    }
}

std::string RegistryFile::Directory() {
    const char* dir = std::getenv(kDirectoryVariable);
    return (dir != nullptr && dir[0] != '\0') ? dir : kDefaultDirectory;
}

std::string RegistryFile::Path() {
    return Directory() + "/" + kStoreName;
}

LONG RegistryFile::Read(Key& root) {
    return ReadStore(Path(), root);
}

LONG RegistryFile::Begin() {
    m_dir = Directory();
    MakeDirectories(m_dir);
    const std::string lock = m_dir + "/" + kLockName;
    m_lock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_lock < 0) {
        m_lock = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (m_lock < 0) {
        m_lockError = errno;
    } else {
        while (flock(m_lock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_lockError = errno;
                close(m_lock);
                m_lock = -1;
                break;
            }
        }
    }
    return ReadStore(m_dir + "/" + kStoreName, m_root);
}

LONG RegistryFile::Commit() {
    if (m_lock < 0) {
        return FromErrno(m_lockError, ERROR_CANTWRITE);
    }
    RemoveStaleTemps(m_dir);
    const std::string text = SerializeText(m_root);
    const std::string store = m_dir + "/" + kStoreName;
    std::string temp = store + ".XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        return FromErrno(errno, ERROR_CANTWRITE);
    }
    LONG status = WriteAll(fd, text);
    // Readable by hosts that run without root.
    if (status == ERROR_SUCCESS && fchmod(fd, 0644) != 0) {
        status = FromErrno(errno, ERROR_CANTWRITE);
    }
    if (status == ERROR_SUCCESS && fsync(fd) != 0) {
        status = FromErrno(errno, ERROR_CANTWRITE);
    }
    if (close(fd) != 0 && status == ERROR_SUCCESS) {
        status = FromErrno(errno, ERROR_CANTWRITE);
    }
    if (status == ERROR_SUCCESS && rename(temp.c_str(), store.c_str()) != 0) {
        status = FromErrno(errno, ERROR_CANTWRITE);
    }
    if (status != ERROR_SUCCESS) {
        unlink(temp.c_str());
        return status;
    }
    // Make the rename itself durable.
    const int dir = open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ERROR_SUCCESS;
}

}  // namespace registry
}  // namespace zvds
