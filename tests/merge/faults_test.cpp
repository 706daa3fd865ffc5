// What a failure or an interruption leaves: the data file byte for byte as it
// was (or, once the run has finished, as it was written), the documented message
// and status, and nothing in TEMP or beside the data file.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/stop_signal.h"
#include "merge/kvmerge_run.h"
#include "merge/nul_check.h"
#include "util/clock.h"

using namespace kalvio::testing;

namespace {

// A data file of many labels past the in-memory entries, and an addition that
// names half of them and brings new ones: long enough a run to interrupt.
struct LargePair {
    std::string data, addition;
};

LargePair large_pair(int labels, int entries) {
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    LargePair p;
    for (int l = 0; l < labels; ++l) {
        const std::string label = "@L" + std::to_string(l) + "ラベル\n";
        p.data += label;
        for (int e = 0; e < entries; ++e) {
            p.data += std::to_string(1 + next(12)) + "/" + std::to_string(1 + next(28)) + ",予定 " +
                      std::to_string(next(5000)) + "\n";
        }
        if (l % 2 == 1) continue;
        p.addition += label;
        for (int e = 0; e < entries / 5; ++e) p.addition += "*月/" + std::to_string(next(3)) + ",追加 " + std::to_string(next(900)) + "\n";
    }
    for (int l = 0; l < 3; ++l) {
        p.addition += "@N" + std::to_string(l) + "\n";
        for (int e = 0; e < entries / 3; ++e) p.addition += "x" + std::to_string(next(400)) + ",新規\n";
    }
    p.data = dos(p.data);
    p.addition = dos(p.addition);
    return p;
}

const LargePair& large() {
    static const LargePair p = large_pair(16, 800);
    return p;
}

// A tmpfs mounted on a folder for the life of the object, when the system lets us.
class Tmpfs {
public:
    Tmpfs(const std::string& dir, std::size_t size, bool read_only = false) : dir_(dir) {
        mkdir(dir.c_str(), 0777);
        const std::string options = "size=" + std::to_string(size) + ",mode=0777";
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool remount_read_only() const {
        return mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

// Starts the program with its standard output on `out_fd` and its standard error
// on `err_fd` (default /dev/null).
pid_t spawn(const RunRequest& r, int out_fd = -1, int err_fd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        // run_program leaves this process ignoring SIGPIPE, and an ignored signal
        // stays ignored in the program; it must start as a user's would.
        signal(SIGPIPE, SIG_DFL);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(out_fd >= 0 ? out_fd : null_fd, 1);
        dup2(err_fd >= 0 ? err_fd : null_fd, 2);
        if (chdir(r.cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv, envp;
        argv.push_back(const_cast<char*>(r.program.c_str()));
        for (const auto& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> env = r.real_clock ? r.env : with_test_today(r.env);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(r.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

const std::vector<std::string> merge_args = {"D.DAT", "A.DAT"};

// The merged text of the large pair, and how long a run takes here, for spreading
// interruptions over a whole run.
struct Reference {
    std::string merged;
    long duration_us;
};

const Reference& reference() {
    static const Reference ref = [] {
        MergeBench bench;
        bench.put("D.DAT", large().data);
        bench.put("A.DAT", large().addition);
        const Stopwatch stopwatch;
        const int status = wait_for(spawn(bench.request(merge_args)));
        const long took = stopwatch.elapsed_us();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return Reference{bench.get("D.DAT"), took};
    }();
    return ref;
}

void expect_old_or_new(const MergeBench& bench) {
    const std::string now = bench.get("D.DAT");
    EXPECT_TRUE(now == large().data || now == reference().merged) << "data file damaged, " << now.size() << " bytes";
}

// Whether a temporary folder of a run holds the file `name`.
bool temp_holds(const MergeBench& bench, const std::string& name) {
    for (const auto& [dir, kind] : files_in(bench.temp())) {
        if (kind == "<dir>" && std::filesystem::exists(bench.temp() + "/" + dir + "/" + name)) return true;
    }
    return false;
}

// Interrupts large merges at points spread over a whole run, from the start
// (before the handlers are in place) to past the end.
template <class Check>
void interrupt_at_many_points(int sig, Check check) {
    const long whole = reference().duration_us;
    constexpr int points = 16;
    for (int k = 0; k <= points; ++k) {
        const long delay = whole * k / points;
        SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(delay) + " us");
        MergeBench bench;
        bench.put("D.DAT", large().data);
        bench.put("A.DAT", large().addition);
        const pid_t pid = spawn(bench.request(merge_args));
        usleep(static_cast<useconds_t>(delay));
        kill(pid, sig);
        const int status = wait_for(pid);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        expect_old_or_new(bench);
        // A signal the run can catch ends it only while the data file is the old one.
        if (sig != SIGKILL) {
            EXPECT_EQ(WIFEXITED(status), bench.get("D.DAT") == reference().merged);
        }
        check(bench);
    }
}

TEST(Interruption, SignalsLeaveNothingBehind) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        interrupt_at_many_points(sig, [](const MergeBench& bench) {
            EXPECT_TRUE(files_in(bench.temp()).empty());
            EXPECT_EQ(bench.files().size(), 2u);  // D.DAT and A.DAT only
        });
    }
}

// Signals sent at points spread around the rename that puts the output in place:
// a run that ends with status 0 and its finished message has replaced the data
// file, and one that ends by the signal has left it as it was.
TEST(Interruption, StatusTellsWhetherTheOutputIsInPlace) {
    const long whole = reference().duration_us;
    constexpr int points = 24;
    int finished = 0, stopped = 0;
    for (int k = 0; k <= points; ++k) {
        const int sig = std::array{SIGINT, SIGTERM, SIGHUP}[static_cast<std::size_t>(k % 3)];
        // From the start to twice a run's length: on a busy machine a run may take far
        // longer or shorter than the reference did, and both sides of the rename are met.
        const long delay = whole * 2 * k / points;
        SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(delay) + " us");
        MergeBench bench;
        bench.put("D.DAT", large().data);
        bench.put("A.DAT", large().addition);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = spawn(bench.request(merge_args), out[1]);
        close(out[1]);
        usleep(static_cast<useconds_t>(delay));
        kill(pid, sig);
        std::string shown;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        const int status = wait_for(pid);
        const std::string now = bench.get("D.DAT");
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(shown.ends_with("終了しました\n"));
            EXPECT_TRUE(now == reference().merged) << "status 0, but the data file is not the merged text";
            ++finished;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            EXPECT_TRUE(now == large().data) << "ended by the signal, but the data file changed";
            ++stopped;
        }
        EXPECT_TRUE(files_in(bench.temp()).empty());
        EXPECT_EQ(bench.files().size(), 2u);
    }
    // Points on both sides of the rename.
    EXPECT_GT(finished, 0);
    EXPECT_GT(stopped, 0);
}

TEST(Interruption, KillLeavesTheDataFileOldOrNewWhole) {
    interrupt_at_many_points(SIGKILL, [](const MergeBench&) {});
}

// Every signal that would end the program and can be caught, sent while the label
// passes run: the run cleans up and then ends by that very signal.
TEST(Interruption, EveryEndingSignalCleansUpFirst) {
    static const LargePair slow = large_pair(48, 3000);  // long enough a run to meet it for sure
    // SIGQUIT and SIGXCPU would write a core file beside the data.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                    SIGXCPU}) {
        SCOPED_TRACE(strsignal(sig));
        MergeBench bench;
        int status = 0;
        // A signal that, on a busy machine, comes only once the output is in place no
        // longer ends the run (it has merged); such a round is tried again.
        for (int round = 0; round < 5; ++round) {
            bench.put("D.DAT", slow.data);
            bench.put("A.DAT", slow.addition);
            const pid_t pid = spawn(bench.request(merge_args));
            bool ended = false;
            while (!temp_holds(bench, "KVMERGE3.$$$") && !ended) {
                ended = waitpid(pid, &status, WNOHANG) == pid;
                usleep(200);
            }
            if (!ended) {
                kill(pid, sig);
                status = wait_for(pid);
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bench.get("D.DAT") == slow.data) break;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        // Compared whole, not line by line: a diff of two such files takes gigabytes.
        EXPECT_TRUE(bench.get("D.DAT") == slow.data) << "the data file changed";
        EXPECT_TRUE(files_in(bench.temp()).empty());
        EXPECT_EQ(bench.files().size(), 2u);
    }
}

// Output to a reader that has gone: the broken pipe ends the run like any other
// signal. Sorting many labels prints their names, more than a pipe's buffer, so
// the pipe breaks while the passes run.
TEST(Interruption, BrokenPipeLeavesNothingBehind) {
    std::string data;
    for (int l = 0; l < 400; ++l) data += "@Lラベルの名前その" + std::to_string(l) + "\n2\n1\n";
    data = dos(data);
    MergeBench bench;
    bench.put("D.DAT", data);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid = spawn(bench.request({"-s", "-fD.DAT"}), fds[1]);
    close(fds[1]);
    const int status = wait_for(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE);
    EXPECT_TRUE(bench.get("D.DAT") == data);
    EXPECT_TRUE(files_in(bench.temp()).empty());
    EXPECT_EQ(bench.files().size(), 1u);
}

TEST(Interruption, TwoRunsAtOnceShareTemp) {
    MergeBench first, second;
    for (const MergeBench* b : {&first, &second}) {
        b->put("D.DAT", large().data);
        b->put("A.DAT", large().addition);
    }
    const pid_t one = spawn(first.request(merge_args));
    const pid_t two = spawn(second.request(merge_args, {"TEMP=" + first.temp()}));
    EXPECT_EQ(wait_for(one), 0);
    EXPECT_EQ(wait_for(two), 0);
    EXPECT_EQ(first.get("D.DAT"), reference().merged);
    EXPECT_EQ(second.get("D.DAT"), reference().merged);
    EXPECT_TRUE(files_in(first.temp()).empty());
}

// Everything written to the read end of a pipe until its writers are gone.
std::string drain(int fd) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return got;
}

// A TEMP that another user may write and that has no sticky bit: they may rename
// the run's private folder at any moment and put a look-alike of their own in its
// place, holding a planted data copy and links to a file they want written. The
// attacker here is this test, so no second user is needed: it watches TEMP, and at
// a chosen step of a large merge (the folder made, then each open of a temporary
// file in it) moves the folder away and renames its look-alike, made ready
// beforehand, into its place. Whenever that happens, the data file is merged
// right or left as it was, nothing outside the private folder is touched, and a
// run that notices the swap says so.
TEST(SharedTemp, PrivateFolderSwappedAtEachStep) {
    const FileMap planted = {{"KVMERGE0.$$$", dos("@X\n1/1,植えられた予定\n")},
                             {"KVMERGE1.$$$", "<link>"},
                             {"KVMERGE2.$$$", "<link>"},
                             {"KVMERGE3.$$$", "<link>"}};
    const std::string victim_text = "誰も書いてはいけないファイル\n";
    constexpr int steps = 7;  // opens of temporary files in a whole run
    int swapped_runs = 0;
    for (const bool as_link : {false, true}) {
        for (int step = 0; step <= steps; ++step) {
            SCOPED_TRACE(std::string(as_link ? "a link to a folder" : "a folder") + " put in at step " +
                         std::to_string(step));
            MergeBench bench;
            bench.put("D.DAT", large().data);
            bench.put("A.DAT", large().addition);
            ASSERT_EQ(chmod(bench.temp().c_str(), 0777), 0);
            const std::string attacker = std::filesystem::path(bench.temp()).parent_path() / "attacker";
            std::filesystem::create_directory(attacker);
            const std::string victim = attacker + "/victim";
            { std::ofstream(victim, std::ios::binary) << victim_text; }
            const std::string look_alike = attacker + (as_link ? "/folder" : "/ready");
            std::filesystem::create_directory(look_alike);
            chmod(look_alike.c_str(), 0777);
            { std::ofstream(look_alike + "/KVMERGE0.$$$", std::ios::binary) << planted.at("KVMERGE0.$$$"); }
            for (const char* name : {"KVMERGE1.$$$", "KVMERGE2.$$$", "KVMERGE3.$$$"}) {
                std::filesystem::create_symlink(victim, look_alike + "/" + name);
            }
            if (as_link) std::filesystem::create_directory_symlink(look_alike, attacker + "/ready");

            const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, bench.temp().c_str(), IN_CREATE), 0);
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            const pid_t pid = spawn(bench.request(merge_args), out[1], out[1]);
            close(out[1]);

            std::string private_dir;
            std::set<std::string> opened;  // the run's temporary files opened so far, with their access
            bool swapped = false;
            int status = 0;
            auto swap = [&] {
                swapped = rename(private_dir.c_str(), (attacker + "/stolen").c_str()) == 0 &&
                          rename((attacker + "/ready").c_str(), private_dir.c_str()) == 0;
            };
            const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
            while (waitpid(pid, &status, WNOHANG) != pid) {
                if (swapped) {
                    usleep(1000);
                    continue;
                }
                // The folder's making, as a watcher on TEMP sees it at once.
                alignas(inotify_event) char events[4096];
                const ssize_t n = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n && private_dir.empty();) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    if ((e->mask & IN_ISDIR) && e->len) private_dir = bench.temp() + "/" + e->name;
                }
                if (private_dir.empty()) continue;
                if (step == 0) {
                    swap();
                    continue;
                }
                // Each open of a temporary file, from the run's descriptors.
                std::error_code ec;
                for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
                    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
                    const auto cut = target.rfind("/KVMERGE");
                    if (ec || cut == std::string::npos) continue;
                    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
                    std::string word, flags;
                    while (info >> word && word != "flags:") {}
                    info >> flags;
                    if (flags.empty()) continue;
                    opened.insert(target.substr(cut) + " " + flags.back());  // the last octal digit: O_ACCMODE
                }
                if (static_cast<int>(opened.size()) >= step) swap();
            }
            close(watch);
            const std::string shown = drain(out[0]);
            if (swapped) ++swapped_runs;

            const std::string now = bench.get("D.DAT");
            const bool merged = WIFEXITED(status) && WEXITSTATUS(status) == 0 && now == reference().merged;
            const bool refused = WIFEXITED(status) && WEXITSTATUS(status) == 1 && now == large().data &&
                                 shown.find("テンポラリファイルが開けません:" + bench.temp() + "/") != std::string::npos &&
                                 shown.find("（フォルダが置き換えられました）\n") != std::string::npos;
            EXPECT_TRUE(merged || refused) << "status " << status << "\n" << shown;
            if (!swapped) {
                EXPECT_TRUE(merged);
            }
            EXPECT_EQ(bench.get("A.DAT"), large().addition);
            if (swapped) {
                std::error_code ec;
                EXPECT_TRUE(std::filesystem::exists(private_dir, ec)) << "the look-alike was removed";
                if (std::filesystem::exists(private_dir, ec)) {
                    EXPECT_EQ(files_in(private_dir), planted);
                }
                // The run's own folder, wherever it was moved, is gone or left empty.
                EXPECT_TRUE(!std::filesystem::exists(attacker + "/stolen") ||
                            files_in(attacker + "/stolen").empty());
                EXPECT_EQ(files_in(bench.temp()).size(), 1u);
            } else {
                EXPECT_TRUE(files_in(bench.temp()).empty());
            }
            std::ifstream v(victim, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), victim_text);
        }
    }
    // The swaps must have met runs still at work, or nothing was tried.
    EXPECT_GE(swapped_runs, steps);
}

// Runs kvmerge as an unprivileged user when the tests run as root, so that file
// permissions hold for it.
MergeOutcome run_unprivileged(const MergeBench& bench, const std::vector<std::string>& args) {
    RunRequest r = bench.request(args);
    if (geteuid() == 0) {
        chmod(std::filesystem::path(bench.work()).parent_path().c_str(), 0755);
        chmod(bench.work().c_str(), 0777);
        chmod(bench.temp().c_str(), 0777);
        std::vector<std::string> wrapped = {"--reuid=65534", "--regid=65534", "--clear-groups", r.program};
        wrapped.insert(wrapped.end(), r.args.begin(), r.args.end());
        r.program = "/usr/bin/setpriv";
        r.args = wrapped;
        // The fake clock's shared memory, made by setpriv as root, is closed to the
        // program once it runs as nobody; these runs read no clock.
        r.real_clock = true;
    }
    MergeOutcome o;
    o.run = run_program(r);
    o.files = bench.files();
    o.temp_left = files_in(bench.temp());
    return o;
}

const std::string small_data = dos("@A\n2\n");
const std::string small_addition = dos("@A\n1\n");
const std::string to_the_end = "テンポラリファイルを作成しています\n既存ラベルのデータを検索します\n\n"
                               "新規ラベルのデータを検索します\nファイルに書き込みます\n";

std::string settings(const std::string& data, const std::string& output) {
    return "データファイル : " + data + "\n  追加ファイル : A.DAT\n  出力ファイル : " + output + "\n";
}

// The state letter of a running process ('S' while it sleeps in a system call).
char process_state(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// A signal that cuts short a system call the run waits in (opening a pipe that
// has no writer yet, reading one whose writer is idle) ends the run as an
// interruption, not as a file that could not be opened or read.
TEST(Interruption, WaitingOnAnInputIsNoFileFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // P.DAT is the pipe
        bool writer;                    // a writer holds the pipe open
        const char* made_before_wait;   // in the run's temporary folder ("." the folder); empty: none yet
        std::string shown;              // the whole output, after the banner and credit line
    };
    const std::string head = "データファイル : D.DAT\n  追加ファイル : P.DAT\n  出力ファイル : D.DAT\n";
    const Case cases[] = {
        // A FIFO data file that is not replaced is read like a pipe.
        {"opening the data file", {"P.DAT", "A.DAT", "-oO.DAT"}, false, "",
         "データファイル : P.DAT\n  追加ファイル : A.DAT\n  出力ファイル : O.DAT\n"},
        // A pipe's copy goes into the private folder before anything is looked at.
        {"reading the addition file", {"D.DAT", "P.DAT"}, true, ".", head},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", small_data);
        bench.put("A.DAT", small_addition);
        ASSERT_EQ(mkfifo(bench.file("P.DAT").c_str(), 0600), 0);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = spawn(bench.request(c.args), out[1]);
        close(out[1]);
        // Opening the pipe for writing waits for the run to open it for reading.
        const int writer = c.writer ? open(bench.file("P.DAT").c_str(), O_WRONLY) : -1;
        // The run sleeps nowhere else once it is the program and has made that file.
        const std::string program = std::filesystem::canonical(kvmerge_binary());
        auto waiting = [&] {
            std::error_code ec;
            return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program &&
                   (!*c.made_before_wait || temp_holds(bench, c.made_before_wait)) && process_state(pid) == 'S';
        };
        int status = 0;
        bool ended = false;
        while (!waiting()) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            usleep(1000);
        }
        if (!ended) {
            kill(pid, SIGINT);
            status = wait_for(pid);
        }
        if (writer >= 0) close(writer);
        std::string shown;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        EXPECT_FALSE(ended) << "ended before it waited";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
        EXPECT_EQ(shown, merge_head + c.shown);
        EXPECT_EQ(bench.get("D.DAT"), small_data);
        EXPECT_TRUE(files_in(bench.temp()).empty());
    }
}

// The order of keys that makes the label sort compare about n*n/4 times: McIlroy's
// adversary, played against the sort's own procedure (the middle position as pivot,
// the smaller part nested). Entry x gets rank ranks[x]; ranks equal to n are ties.
std::vector<int> slow_sort_ranks(int n) {
    const int gas = n;
    std::vector<int> rank(static_cast<std::size_t>(n), gas), order(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k;
    int solid = 0, candidate = -1;
    auto compare = [&](int x, int y) {
        int& rx = rank[static_cast<std::size_t>(x)];
        int& ry = rank[static_cast<std::size_t>(y)];
        if (rx == gas && ry == gas) (x == candidate ? rx : ry) = solid++;
        if (rx == gas) {
            candidate = x;
        } else if (ry == gas) {
            candidate = y;
        }
        return rx - ry;
    };
    model_label_sort(order, compare);
    return rank;
}

// A label of 4095 entries whose sort takes many seconds: every comparison reads
// both entries back (their first eight bytes are the same) and compares eight
// kilobytes of them, and the order makes the sort compare millions of times.
std::string slow_sort_label() {
    const int n = 4095;
    const std::string common = "zzzzzzzz" + std::string(8000, 'k');
    std::string label = "@A\n";
    for (int rank : slow_sort_ranks(n)) {
        const std::string digits = std::to_string(10000 + rank);
        label += common + digits + "\n";
    }
    return dos(label);
}

// A signal that asks kvmerge to stop is acted on at once wherever the run is: while
// it examines an input that never ends, while it reads a line that never ends, in
// the middle of a slow sort. It cleans up and ends by the signal (or refuses the
// input first), well before the run could have gone on by itself.
TEST(Interruption, ActedOnAtOnceWherever) {
    signal(SIGPIPE, SIG_IGN);  // the endless writer below meets a reader that has gone
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool endless_fifo;  // ENDLESS is a FIFO fed one line without an end, for ever
        bool slow_sort;     // SLOW.DAT holds the slow label
        int signal_after_ms;
    };
    const Case cases[] = {
        {"an endless data file", {"-oOUT.DAT", "/dev/zero", "A.DAT"}, false, false, 500},
        {"an endless addition file", {"-oOUT.DAT", "D.DAT", "/dev/zero"}, false, false, 500},
        {"a line without an end", {"-oOUT.DAT", "D.DAT", "ENDLESS"}, true, false, 500},
        // Copying and gathering take a fraction of a second; the sort takes the rest.
        {"a slow sort", {"-oOUT.DAT", "-s", "-fSLOW.DAT"}, false, true, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", small_data);
        bench.put("A.DAT", small_addition);
        if (c.slow_sort) bench.put("SLOW.DAT", slow_sort_label());
        std::thread writer;
        std::atomic<bool> run_over = false;
        if (c.endless_fifo) {
            ASSERT_EQ(mkfifo(bench.file("ENDLESS").c_str(), 0600), 0);
            writer = std::thread([path = bench.file("ENDLESS"), &run_over] {
                // Waits for the reader without blocking, so a run that never opens
                // the FIFO can't hang the test.
                int fd;
                while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !run_over) usleep(1000);
                if (fd < 0) return;
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                const std::string block(1 << 16, 'a');
                while (write(fd, block.data(), block.size()) > 0) {
                }
                close(fd);
            });
        }
        const pid_t pid = spawn(bench.request(c.args));
        usleep(static_cast<useconds_t>(c.signal_after_ms) * 1000);  // well into the long part
        kill(pid, SIGTERM);
        // Generous, for a loaded machine; without the signal any of these goes on for
        // far longer.
        int status = 0;
        bool gone = false;
        for (int waited_ms = 0; waited_ms < 5000 && !gone; waited_ms += 10) {
            gone = waitpid(pid, &status, WNOHANG) == pid;
            if (!gone) usleep(10000);
        }
        if (!gone) {
            kill(pid, SIGKILL);
            wait_for(pid);
        }
        run_over = true;
        if (writer.joinable()) {
            writer.join();
            std::filesystem::remove(bench.file("ENDLESS"));
        }
        EXPECT_TRUE(gone) << "still running 5 s after SIGTERM";
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 1)) << "status " << status;
        EXPECT_TRUE(files_in(bench.temp()).empty());
        EXPECT_EQ(bench.files().size(), c.slow_sort ? 3u : 2u);  // no OUT.DAT
        EXPECT_EQ(bench.get("D.DAT"), small_data);
    }
}

// The look for NUL bytes reads a whole input before anything else, and an input
// without one may be huge. A stop signal that comes during the look ends it within
// the read under way, as in every other loop of a run. The input here is a seekable
// stream of text without end (no file of that shape fits on a disk), which records
// the signal itself once a mebibyte has been read and counts what is read after it.
TEST(Interruption, LookForNulBytesStopsWithinARead) {
    struct Endless {
        std::size_t bytes = 0;
        std::size_t bytes_after_signal = 0;
    };
    static constexpr std::size_t signal_at = 1 << 20;
    static constexpr std::size_t stream_end = std::size_t{1} << 30;  // a look that never stops ends here
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buf, std::size_t size) -> ssize_t {
        auto& endless = *static_cast<Endless*>(cookie);
        if (endless.bytes >= stream_end) return 0;
        if (kalvio::stop_pending()) endless.bytes_after_signal += size;
        endless.bytes += size;
        if (endless.bytes >= signal_at && !kalvio::stop_pending()) kalvio::pending_stop_signal = SIGTERM;
        std::memset(buf, 'a', size);
        if (size > 0) buf[size - 1] = '\n';
        return static_cast<ssize_t>(size);
    };
    io.seek = [](void*, off64_t* offset, int) -> int {
        *offset = 0;
        return 0;
    };
    Endless endless;
    std::FILE* input = fopencookie(&endless, "r", io);
    ASSERT_NE(input, nullptr);
    const kalvio::NulCheck result = kalvio::check_for_nul(input);
    kalvio::pending_stop_signal = 0;
    std::fclose(input);
    EXPECT_EQ(result, kalvio::NulCheck::stopped);
    // What one read of the look asks for at most, far below the stream's end.
    EXPECT_LE(endless.bytes_after_signal, std::size_t{1} << 20);
}

TEST(Faults, OutputThatCannotBeWritten) {
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to drop root";
    struct Case { const char* name; std::vector<std::string> args; std::string data_path, output, reason; };
    const std::string denied = "（許可がありません）";
    const Case cases[] = {
        {"a missing folder", {"D.DAT", "A.DAT", "-onone/OUT.DAT"}, "D.DAT", "none/OUT.DAT", "（ファイルがありません）"},
        {"a read-only folder", {"D.DAT", "A.DAT", "-oro/OUT.DAT"}, "D.DAT", "ro/OUT.DAT", denied},
        {"the data file in a read-only folder", {"ro/D.DAT", "A.DAT"}, "ro/D.DAT", "ro/D.DAT", denied},
        {"a read-only data file", {"RO.DAT", "A.DAT"}, "RO.DAT", "RO.DAT", denied},
        {"a folder", {"D.DAT", "A.DAT", "-oro"}, "D.DAT", "ro", "（フォルダです）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", small_data);
        bench.put("RO.DAT", small_data);
        bench.put("A.DAT", small_addition);
        std::filesystem::create_directory(bench.file("ro"));
        bench.put("ro/D.DAT", small_data);
        chmod(bench.file("ro").c_str(), 0555);
        chmod(bench.file("RO.DAT").c_str(), 0444);
        const MergeOutcome o = run_unprivileged(bench, c.args);
        EXPECT_EQ(o.run.out, merge_head + settings(c.data_path, c.output) + to_the_end);
        EXPECT_EQ(o.run.err, "出力ファイルが開けません:" + c.output + c.reason + "\n" + merge_usage);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(bench.get(c.data_path), small_data);
        EXPECT_EQ(files_in(bench.file("ro")), (FileMap{{"D.DAT", small_data}}));
        EXPECT_EQ(o.files.size(), 4u);  // A.DAT D.DAT RO.DAT ro
        EXPECT_TRUE(o.temp_left.empty());
        chmod(bench.file("ro").c_str(), 0755);
    }
}

TEST(Faults, InputThatCannotBeRead) {
    struct Case { const char* name; std::vector<std::string> args; std::string err; };
    const std::string read_failure = "データが読み込めません（入出力エラーです）\n";
    const Case cases[] = {
        {"addition file", {"D.DAT", "MEM.DAT"}, read_failure},
        {"data file", {"-fMEM.DAT", "A.DAT"}, read_failure},
        {"a folder as data file", {"SUB", "A.DAT"}, "データファイルが開けません:SUB（フォルダです）\n" + merge_usage},
        {"a folder as addition file", {"D.DAT", "SUB"}, "追加ファイルが開けません:SUB（フォルダです）\n" + merge_usage},
        {"a file as folder", {"D.DAT", "A.DAT/B.DAT"},
         "追加ファイルが開けません:A.DAT/B.DAT（パスの途中がフォルダではありません）\n" + merge_usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", small_data);
        bench.put("A.DAT", small_addition);
        std::filesystem::create_directory(bench.file("SUB"));
        // Reading a process's own memory from its start fails with an I/O error.
        std::filesystem::create_symlink("/proc/self/mem", bench.file("MEM.DAT"));
        const MergeOutcome o = bench.run(c.args);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(o.run.status, 1);
        EXPECT_EQ(bench.get("D.DAT"), small_data);
        EXPECT_EQ(bench.get("A.DAT"), small_addition);
        EXPECT_EQ(o.files.size(), 4u);
        EXPECT_TRUE(o.temp_left.empty());
    }
}

TEST(Faults, DiskFullDuringThePasses) {
    // TEMP on a small disk that fills at different stages: the copy of the data
    // file, the copy of the addition, the staging file and the entry store.
    const std::size_t data = large().data.size(), addition = large().addition.size();
    struct Case { const char* stage; std::size_t size; bool fits; };
    const Case cases[] = {
        {"data copy", data / 2, false},
        {"addition copy", data + addition / 2, false},
        {"staging file and entry store", (data + addition) * 3 / 2, false},
        {"room enough", 64u << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        MergeBench bench;
        const std::string temp = std::filesystem::path(bench.temp()).parent_path() / "small";
        Tmpfs disk(temp, c.size);
        if (!disk.mounted()) GTEST_SKIP() << "needs permission to mount a tmpfs";
        bench.put("D.DAT", large().data);
        bench.put("A.DAT", large().addition);
        const MergeOutcome o = bench.run(merge_args, {"TEMP=" + temp});
        if (c.fits) {
            EXPECT_EQ(o.run.status, 0);
            EXPECT_EQ(bench.get("D.DAT"), reference().merged);
        } else {
            EXPECT_EQ(o.run.status, 1);
            EXPECT_EQ(o.run.err, "データが書き込めません（空きがありません）\n");
            EXPECT_EQ(o.run.out.find("ファイルに書き込みます"), std::string::npos);
            EXPECT_EQ(bench.get("D.DAT"), large().data);
        }
        EXPECT_TRUE(files_in(temp).empty());
        EXPECT_EQ(o.files.size(), 2u);
    }
}

TEST(Faults, DiskFullDuringTheFinalWrite) {
    MergeBench bench;
    Tmpfs disk(bench.file("disk"), 64 << 10);
    if (!disk.mounted()) GTEST_SKIP() << "needs permission to mount a tmpfs";
    // 48 KB of data on a 64 KB disk: the new version can't be written beside it.
    std::string data = "@A\n";
    for (int n = 0; n < 4000; ++n) data += std::to_string(10000 + n) + ",予定\n";
    data = dos(data);
    bench.put("disk/D.DAT", data);
    bench.put("A.DAT", small_addition);
    const MergeOutcome o = bench.run({"disk/D.DAT", "A.DAT"});
    EXPECT_TRUE(o.run.out.ends_with("ファイルに書き込みます\n")) << o.run.out;
    EXPECT_EQ(o.run.err, "データが書き込めません（空きがありません）\n");
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(files_in(bench.file("disk")), (FileMap{{"D.DAT", data}}));
    EXPECT_TRUE(o.temp_left.empty());
}

TEST(Faults, ReadOnlyDisk) {
    MergeBench bench;
    Tmpfs disk(bench.file("disk"), 64 << 10);
    if (!disk.mounted()) GTEST_SKIP() << "needs permission to mount a tmpfs";
    bench.put("disk/D.DAT", small_data);
    bench.put("A.DAT", small_addition);
    ASSERT_TRUE(disk.remount_read_only());
    const MergeOutcome o = bench.run({"disk/D.DAT", "A.DAT"});
    EXPECT_EQ(o.run.err, "出力ファイルが開けません:disk/D.DAT（読み出し専用です）\n" + merge_usage);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(bench.get("disk/D.DAT"), small_data);
    EXPECT_TRUE(o.temp_left.empty());
}

TEST(Faults, DeviceOutputThatFails) {
    MergeBench bench;
    bench.put("D.DAT", small_data);
    bench.put("A.DAT", small_addition);
    const MergeOutcome o = bench.run({"D.DAT", "A.DAT", "-o/dev/full"});
    EXPECT_EQ(o.run.out, merge_head + settings("D.DAT", "/dev/full") + to_the_end);
    EXPECT_EQ(o.run.err, "データが書き込めません（空きがありません）\n");
    EXPECT_EQ(o.run.status, 1);
    EXPECT_EQ(bench.get("D.DAT"), small_data);
    EXPECT_TRUE(o.temp_left.empty());
}

TEST(SafeRewrite, LinkedDataFileKeepsLinkAndMode) {
    MergeBench bench;
    std::filesystem::create_directory(bench.file("real"));
    bench.put("real/D.DAT", small_data);
    chmod(bench.file("real/D.DAT").c_str(), 0600);
    std::filesystem::create_symlink("real/D.DAT", bench.file("D.DAT"));
    bench.put("A.DAT", small_addition);
    const MergeOutcome o = bench.run(merge_args);
    EXPECT_EQ(o.run.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(bench.file("D.DAT")));
    EXPECT_EQ(bench.get("real/D.DAT"), dos("\n@A\n\n1\n2\n"));
    struct stat info;
    ASSERT_EQ(stat(bench.file("real/D.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(files_in(bench.file("real")).size(), 1u);
}

}  // namespace

namespace {

// Without /proc the new file can't be made unnamed: it gets a name beside the
// output from the start, and still nothing is left behind.
TEST(SafeRewrite, WithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc (it reads its settings there)";
#endif
    MergeBench bench;
    bench.put("D.DAT", small_data);
    bench.put("A.DAT", small_addition);
    chmod(bench.file("D.DAT").c_str(), 0604);
    RunRequest probe = bench.request({});
    probe.program = "/usr/bin/unshare";
    probe.args = {"-m", "--propagation", "private", "/bin/true"};
    if (access(probe.program.c_str(), X_OK) != 0 || run_program(probe).status != 0) {
        GTEST_SKIP() << "needs a mount namespace of its own";
    }
    RunRequest r = bench.request({});
    r.program = "/usr/bin/unshare";
    r.args = {"-m", "--propagation", "private", "/bin/sh", "-c",
              "mount -t tmpfs none /proc && exec ./kvmerge D.DAT A.DAT", "sh"};
    const RunResult got = run_program(r);
    EXPECT_EQ(got.status, 0) << got.out << got.err;
    EXPECT_EQ(bench.files(), (FileMap{{"A.DAT", small_addition}, {"D.DAT", dos("\n@A\n\n1\n2\n")}}));
    struct stat info;
    ASSERT_EQ(stat(bench.file("D.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_TRUE(files_in(bench.temp()).empty());
}

}  // namespace
