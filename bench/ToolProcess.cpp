/*
 * Runs the zvds tool as a child process, with its stdout and stderr sent to /dev/null and the
 * given variables added to its environment, and waits for it; the result is its peak resident size
 * from wait4's rusage, or -1 when fork, exec or a nonzero exit fails.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zbench {

long RunTool(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZVDS_TOOL_PATH));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        for (const std::string& variable : environment) {
            putenv(const_cast<char*>(variable.c_str()));
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails; exit 127 is nonzero, so the parent returns -1 for it.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;  // kB on Linux
}

}  // namespace zbench
