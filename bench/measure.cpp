// Runs one command and prints its wall time, peak resident memory and exit status:
//   bench_measure OUT CPU_SECONDS COMMAND [ARG...]
// prints "NANOSECONDS MAXRSS_KIB STATUS" (STATUS: the exit code, or "signal N").
// Standard output of the command goes to OUT. CPU_SECONDS (0: none) bounds a slow peer.
//
// Linked statically and kept tiny because a child's peak resident memory starts at
// the size of the process that forked it: started from a script interpreter, even
// cat would show more than ten megabytes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: bench_measure OUT CPU_SECONDS COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const char* out_path = argv[1];
    long cpu_seconds = std::atol(argv[2]);
    // A file that is truncated and written again has ext4 write it out when it is
    // closed, at the command's exit: a cost of the measuring, which the floors, writing
    // to /dev/null, don't pay. Each run's output goes to a file made afresh.
    struct stat st {};
    if (lstat(out_path, &st) == 0 && S_ISREG(st.st_mode)) unlink(out_path);
    int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        std::perror(out_path);
        return 2;
    }
    timespec start{}, stop{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        dup2(out, 1);
        close(out);
        if (cpu_seconds > 0) {
            rlimit limit{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds)};
            setrlimit(RLIMIT_CPU, &limit);
        }
        execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }
    close(out);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &stop);
    long long ns = (stop.tv_sec - start.tv_sec) * 1000000000LL + (stop.tv_nsec - start.tv_nsec);
    if (WIFSIGNALED(status))
        std::printf("%lld %ld signal %d\n", ns, usage.ru_maxrss, WTERMSIG(status));
    else
        std::printf("%lld %ld %d\n", ns, usage.ru_maxrss, WEXITSTATUS(status));
    return 0;
}
