// A scripted instrument on a pseudo-terminal: whatever opens the device path
// talks to it through the operating system's serial layer. Each command
// (bytes up to a line feed) gets the reply the script gives for it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyInstrument {
public:
    // Reply bytes for one command (without its line feed).
    typedef std::function<std::string(const std::string& command)> Script;

    explicit PtyInstrument(Script script);
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    bool Ok() const { return m_master >= 0; }
    const std::string& Path() const { return m_path; }
    // Bytes put on the line now, outside any command's reply.
    void Send(const std::string& bytes);
    // The commands received so far.
    std::vector<std::string> Commands();

private:
    void Serve();

    Script m_script;
    int m_master = -1;
    int m_slave = -1;  // kept open, so the master never sees the line hang up
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::thread m_thread;
};
