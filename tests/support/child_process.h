#pragma once
// A forked child that a test kills on purpose: killed and reaped on every way out of the test,
// so a failed assertion never leaves it running.
//
//   test::Child child;
//   child.pid = fork();
//   if (child.pid == 0) { ...; _exit(0); }
//   child.KillAndReap();   // SIGKILL, then child.status holds what waitpid saw

#include <signal.h>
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

}  // namespace hoist::test
