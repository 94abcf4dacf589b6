#pragma once
// A forked child that a test kills on purpose: killed and reaped on every way out of the test,
// so a failed assertion never leaves it running.
//
//   test::Child child;
//   child.pid = fork();
//   if (child.pid == 0) { ...; _exit(0); }
//   child.KillAndReap();   // SIGKILL, then child.status holds what waitpid saw

#include <signal.h>
#include <unistd.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace hoist::test {

struct Child {
    pid_t pid = -1;
    int status = 0;
    void KillAndReap() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Child() { KillAndReap(); }
};

/// Forks a child that reports to the parent through a pipe: the child runs `body(writeFd)`,
/// which ends the child itself (_exit) or waits to be killed; the parent gets the pipe's read
/// end in `readFd`. False where the pipe or the fork could not be made.
template <class Body>
bool ForkReporting(Child& child, int& readFd, Body body) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    child.pid = fork();
    if (child.pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child.pid == 0) {
        close(fds[0]);
        body(fds[1]);
        _exit(5);  // a body that returned: never a report the parent waits for
    }
    close(fds[1]);
    readFd = fds[0];
    return true;
}

}  // namespace hoist::test
