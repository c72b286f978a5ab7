// Starts a program with signals blocked, as some launchers do: a blocked mask outlives exec.
//   blocking_launcher <signal>[,<signal>...] program [argument...]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: blocking_launcher <signal>[,<signal>...] program [argument...]\n",
                   stderr);
        return 2;
    }
    sigset_t blocked;
    sigemptyset(&blocked);
    for (char* item = std::strtok(argv[1], ","); item != nullptr;
         item = std::strtok(nullptr, ",")) {
        sigaddset(&blocked, std::atoi(item));
    }
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    execv(argv[2], argv + 2);
    std::perror("blocking_launcher: exec");
    return 127;
}
