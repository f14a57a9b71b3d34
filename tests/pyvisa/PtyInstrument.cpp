/*
 * Runs a scripted instrument on a pseudo-terminal pair. The constructor opens the master side,
 * puts the slave side in raw mode and starts a thread running Serve. Serve reads the master,
 * splits the input at line feeds, asks the script for each reply, then records the command and
 * writes the reply under m_lock. Send and Commands take the same lock, so bytes sent outside a
 * reply never land in the middle of one. The destructor sets m_stop, joins the thread and only
 * then closes both descriptors.
 */
#include "PtyInstrument.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Loops because write may take fewer bytes than asked. On an error or a zero-byte write it stops
// silently, so the peer may get a truncated reply.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

PtyInstrument::PtyInstrument(Script script) : m_script(std::move(script)) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure here the constructor returns before the thread starts, so the destructor's
    // joinable check skips the join.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        return;
    }
    const char* name = ptsname(m_master);
    if (name == nullptr) {
        return;
    }
    m_path = name;
    m_slave = open(name, O_RDWR | O_NOCTTY);
    termios mode = {};
    if (m_slave >= 0 && tcgetattr(m_slave, &mode) == 0) {
        // No echo, no line editing, no translation: a plain byte stream.
        cfmakeraw(&mode);
        tcsetattr(m_slave, TCSANOW, &mode);
    }
    // Started last, so Serve never reads the descriptors before they are set.
    m_thread = std::thread([this] { Serve(); });
}

PtyInstrument::~PtyInstrument() {
    // Serve checks the flag once per poll round of at most 50 ms, which bounds how long the join
    // waits beyond a running script call.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_slave >= 0) {
        close(m_slave);
    }
    if (m_master >= 0) {
        close(m_master);
    }
}

void PtyInstrument::Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    WriteAll(m_master, bytes);
}

std::vector<std::string> PtyInstrument::Commands() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

void PtyInstrument::Serve() {
    std::string pending;
    while (!m_stop) {
        pollfd wait = {m_master, POLLIN, 0};
        // A short poll time-out, so a stop request is noticed even while nothing arrives.
        if (poll(&wait, 1, 50) <= 0 || (wait.revents & POLLIN) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        // One read may hold several commands or part of one. Complete commands are served in
        // order, and a trailing fragment stays in `pending` until its line feed arrives.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The script runs outside the lock, and only recording and writing hold it.
            const std::string reply = m_script(command);
            std::lock_guard<std::mutex> lock(m_lock);
            m_commands.push_back(command);
            WriteAll(m_master, reply);
        }
    }
}
