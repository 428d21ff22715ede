#include "process_launcher.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteErrorAndExit(int pipeWrite, int error) {
    // Only async-signal-safe calls between fork and exec.
    ssize_t ignored = write(pipeWrite, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

bool StartDetachedProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;

    // Everything that allocates is done before forking.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The pipe stays open until the grandchild has executed the program
    // (close-on-exec) or has written why it could not.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        const pid_t grandchild = fork();
        if (grandchild < 0) WriteErrorAndExit(fds[1], errno);
        if (grandchild == 0) {
            setsid();
            execvp(args[0], args.data());
            WriteErrorAndExit(fds[1], errno);
        }
        _exit(0);
    }

    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(fds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(fds[0]);
    const bool childOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return childOk && got == 0;
}
