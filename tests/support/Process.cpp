/*
 * Runs a child program with its standard output and error sent to files, and waits for its exit
 * status. It uses CreateProcessA on Windows and fork with execvp elsewhere. It also sets or
 * removes environment variables, which the children then inherit. On Windows the argument vector
 * is joined into one command line that the C runtime splits back into the same arguments.
 * FreshFolder puts its folders under one folder per process in the temporary directory, named with
 * the process id, which is emptied on first use and removed at exit.
 */
#include "Process.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ztest {

#if defined(_WIN32)

namespace {

// One argument as the C runtime's command-line parser splits it again:
// quoted when it holds blanks or quotes, backslashes doubled before a quote.
std::string Quote(const std::string& argument) {
    // An argument with no blank, tab or quote passes through as it is. An empty argument is
    // quoted, because otherwise it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote. There, each one is doubled and one more is added
        // to escape the quote, so a\"b becomes a\\\"b inside the quotes.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

HANDLE OpenForWriting(const std::string& path) {
    // The inheritable handle lets CreateProcessA, called with inheritance on, hand the file to the
    // child. CREATE_ALWAYS truncates any file that is already there.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& outFile, const std::string& errFile) {
    std::string line = Quote(program);
    for (const std::string& argument : arguments) {
        line += " " + Quote(argument);
    }
    HANDLE out = OpenForWriting(outFile);
    HANDLE err = OpenForWriting(errFile);
    int status = -1;
    // If either file failed to open, the child is never started and -1 is returned. Any handle
    // that did open is still closed below.
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process = {};
        // CreateProcessA may write into the command-line buffer, which is why it gets the
        // non-const &line[0].
        if (CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code)) {
                status = static_cast<int>(code);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
    }
    if (err != INVALID_HANDLE_VALUE) {
        CloseHandle(err);
    }
    return status;
}

void SetEnvironment(const std::string& name, const char* value) {
    // The C runtime's copy, which getenv reads, and the process's, which
    // CreateProcessA hands on.
    _putenv_s(name.c_str(), value != nullptr ? value : "");
    // With a null value this removes the variable from the process's block, which children
    // inherit.
    SetEnvironmentVariableA(name.c_str(), value);
}

const char* NullDevice() {
    return "NUL";
}

#else

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& outFile, const std::string& errFile) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The argument vector is built before the fork, so the child calls nothing but open, dup2,
    // execvp and _exit.
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Exit status 127 means the child's files could not be set up or the program could not be
        // run. The parent cannot tell this apart from a program that itself exits with 127.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    int raw = 0;
    // waitpid is retried when a signal interrupts it. A child killed by a signal gives -1.
    while (waitpid(child, &raw, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void SetEnvironment(const std::string& name, const char* value) {
    if (value != nullptr) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
}

const char* NullDevice() {
    return "/dev/null";
}

#endif

namespace {

unsigned long ProcessId() {
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// One folder for the program, removed when it ends, so that runs leave
// nothing behind however many folders their tests take. Never destroyed:
// the removal at exit runs after the static objects' destructors.
const std::filesystem::path& ProgramFolder() {
    namespace fs = std::filesystem;
    static const fs::path* const folder = [] {
        const auto* path =
            new fs::path(fs::temp_directory_path() / ("zvds-tests-" + std::to_string(ProcessId())));
        // Clears any folder left behind by an earlier process that had the same id.
        fs::remove_all(*path);
        std::atexit([] {
            // The error_code overload keeps a failed removal from throwing an exception out of the
            // exit handler.
            std::error_code ignored;
            fs::remove_all(ProgramFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

}  // namespace

std::string FreshFolder(const std::string& name) {
    const std::filesystem::path folder = ProgramFolder() / name;
    // Whatever an earlier test left under the same name is removed first, so the caller starts
    // with an empty folder. create_directories also makes the program's folder on the first call.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace ztest
