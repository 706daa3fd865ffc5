// kvmerge among other runs and other users: runs at once on one data file, links
// another user planted, owners and access control lists, an early 1Ah, runs killed
// outright, and additions from pipes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "merge/kvmerge_run.h"

namespace {

using namespace kalvio::testing;
namespace fs = std::filesystem;

const std::string waiting = "ほかの kvmerge がデータファイルを使っています。終わるのを待ちます\n";
const std::string finished = "終了しました\n";

// `labels` labels of ten entries each, as the file holds them after a merge.
std::string many_labels(int labels) {
    std::string text;
    for (int l = 0; l < labels; ++l) {
        text += "\n@L" + std::to_string(l) + "\n\n";
        for (int e = 0; e < 10; ++e) text += "1/" + std::to_string(e + 1) + ",entry " + std::to_string(e) + "\n";
    }
    return dos(text);
}

// A shell command's standard output ("" when it fails to start).
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

// Opens the bench's folders to other users, as a shared machine's folders are.
void open_to_others(const MergeBench& bench) {
    fs::permissions(fs::path(bench.work()).parent_path(), fs::perms(0755));
    fs::permissions(bench.work(), fs::perms(0755));
    fs::permissions(bench.temp(), fs::perms(01777));
}

// The request run as `nobody`.
RunRequest as_nobody(RunRequest r) {
    r.args.insert(r.args.begin(), {"-u", "nobody", "--", fs::absolute(kvmerge_binary()).string()});
    r.program = "/usr/sbin/runuser";
    // The fake clock's shared memory, made by runuser as root, is closed to the program
    // once it runs as nobody; kvmerge reads no clock.
    r.real_clock = true;
    return r;
}

// --- runs at once --------------------------------------------------------------

// Runs started together on one data file, each with its own addition: every
// addition is in the result every time; a run that waited says so once.
TEST(RunsAtOnce, NoAdditionIsLost) {
    const std::string data = many_labels(2000);
    int waited = 0;
    for (int runs : {2, 4}) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::to_string(runs) + " runs, round " + std::to_string(round));
            MergeBench bench;
            bench.put("D.DAT", data);
            for (int r = 0; r < runs; ++r) {
                bench.put("A" + std::to_string(r) + ".DAT", dos("@L" + std::to_string(r * 7) + "\n1/1,added by " +
                                                                 std::to_string(r) + "\n"));
            }
            // A viewer paging the same file meanwhile.
            RunRequest view;
            view.program = kalvio_binary();
            view.args = {"-d1/1", "D.DAT"};
            view.cwd = bench.work();
            view.env = {"LC_ALL=C", "TZ=JST-9", "PATH=/usr/bin:/bin"};
            RunResult viewed;
            std::vector<RunResult> got(static_cast<std::size_t>(runs));
            std::vector<std::thread> threads;
            threads.emplace_back([&] { viewed = run_program(view); });
            for (int r = 0; r < runs; ++r) {
                threads.emplace_back([&, r] {
                    got[static_cast<std::size_t>(r)] = run_program(bench.request({"D.DAT", "A" + std::to_string(r) + ".DAT"}));
                });
            }
            for (std::thread& t : threads) t.join();
            const std::string merged = bench.get("D.DAT");
            for (int r = 0; r < runs; ++r) {
                const RunResult& g = got[static_cast<std::size_t>(r)];
                EXPECT_EQ(g.status, 0) << g.err;
                EXPECT_TRUE(g.out.ends_with(finished));
                EXPECT_TRUE(g.err.empty() || g.err == waiting) << g.err;
                waited += g.err == waiting;
                EXPECT_NE(merged.find("1/1,added by " + std::to_string(r) + "\r\n"), std::string::npos);
            }
            EXPECT_EQ(bench.files().size(), static_cast<std::size_t>(runs + 1));  // nothing beside the data file
            EXPECT_TRUE(files_in(bench.temp()).empty());
            EXPECT_EQ(viewed.status, 0) << viewed.err;
            EXPECT_EQ(viewed.err, "");
        }
    }
    EXPECT_GT(waited, 0) << "no run ever waited for another";
}

// --- links -------------------------------------------------------------------

// Sets fs.protected_symlinks for as long as it lives, where the test may, and puts
// the old value back.
class ProtectedSymlinks {
public:
    explicit ProtectedSymlinks(const char* value) {
        std::ifstream in(path_);
        std::getline(in, old_);
        set_ = !old_.empty() && write(value);
    }
    ~ProtectedSymlinks() {
        if (set_) write(old_.c_str());
    }
    bool set() const { return set_; }

private:
    bool write(const char* value) {
        std::ofstream out(path_);
        out << value << '\n';
        out.close();
        return bool(out);
    }
    const char* path_ = "/proc/sys/fs/protected_symlinks";
    std::string old_;
    bool set_ = false;
};

// `nobody` plants links in a sticky world-writable folder, to a file of the user's
// own that no one else may read: the kernel would not follow them for this user,
// and neither does the merge, whether or not the protection is on.
TEST(OutputLinks, PlantedInAStickyFolderAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as nobody";
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(std::string("fs.protected_symlinks=") + setting);
        const ProtectedSymlinks protection(setting);
        MergeBench bench;
        open_to_others(bench);
        bench.put("D.DAT", dos("@A\n1/1,a\n"));
        bench.put("A.DAT", dos("@A\n1/2,b\n"));
        bench.put("secret", "root only\n");
        fs::permissions(bench.file("secret"), fs::perms(0600));
        const std::string sticky = bench.file("shared");
        fs::create_directory(sticky);
        fs::permissions(sticky, fs::perms(01777));
        fs::create_directory(bench.file("real"));
        ASSERT_EQ(shell("runuser -u nobody -- ln -s " + bench.file("secret") + " " + sticky + "/kv-out.dat"), 0);
        ASSERT_EQ(shell("runuser -u nobody -- ln -s " + bench.file("real") + " " + sticky + "/dir"), 0);
        // A link the user owns, pointing to nobody's link: the second step is refused.
        fs::create_symlink(sticky + "/kv-out.dat", bench.file("mine"));
        if (protection.set() && setting[0] == '1') {
            EXPECT_NE(shell("echo x 2>/dev/null > " + sticky + "/kv-out.dat"), 0) << "the kernel followed it";
        }
        for (const std::string& out : {sticky + "/kv-out.dat", sticky + "/dir/new.dat", bench.file("mine")}) {
            SCOPED_TRACE(out);
            const MergeOutcome o = bench.run({"D.DAT", "A.DAT", "-o" + out});
            EXPECT_EQ(o.run.status, 1);
            EXPECT_EQ(o.run.err, "出力ファイルが開けません:" + out + "（リンクをたどれません）\n" + merge_usage);
            EXPECT_EQ(bench.get("secret"), "root only\n");
            EXPECT_TRUE(fs::is_empty(bench.file("real")));
            EXPECT_TRUE(fs::is_symlink(sticky + "/kv-out.dat"));
            EXPECT_TRUE(o.temp_left.empty());
        }
    }
}

// Links the user owns in a sticky folder, and anyone's links in a folder that is
// not sticky, are followed as always: the file they point to is replaced.
TEST(OutputLinks, OwnLinksAndLinksInOpenFoldersStillWork) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as nobody";
    const ProtectedSymlinks protection("1");
    struct Case {
        const char* name;
        fs::perms folder;
        bool by_nobody;
    };
    for (const Case& c : {Case{"own link, sticky folder", fs::perms(01777), false},
                          Case{"nobody's link, world-writable folder without sticky bit", fs::perms(0777), true},
                          Case{"nobody's link, sticky folder that is not world-writable", fs::perms(01775), true}}) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        open_to_others(bench);
        bench.put("D.DAT", dos("@A\n1/1,a\n"));
        bench.put("A.DAT", dos("@A\n1/2,b\n"));
        bench.put("target", "old\n");
        fs::permissions(bench.file("target"), fs::perms(0666));
        const std::string folder = bench.file("links");
        fs::create_directory(folder);
        fs::permissions(folder, c.folder);
        const std::string link = folder + "/out.dat";
        fs::create_symlink(bench.file("target"), link);
        if (c.by_nobody) {
            const passwd* nobody = getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const MergeOutcome o = bench.run({"D.DAT", "A.DAT", "-o" + link});
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(bench.get("target"), dos("\n@A\n\n1/1,a\n1/2,b\n"));
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// --- what the rewrite keeps ----------------------------------------------------

// Owner, group, mode, access control list and extended attributes of the replaced
// file stay exactly; with an ACL the group bits are its mask, and stay so.
TEST(Rewrite, KeepsOwnerGroupModeAclAndAttributes) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to nobody";
    MergeBench bench;
    open_to_others(bench);
    bench.put("D.DAT", dos("@A\n1/1,a\n"));
    bench.put("A.DAT", dos("@A\n1/2,b\n"));
    const std::string data = bench.file("D.DAT");
    // A default ACL on the folder, which a new file would inherit.
    ASSERT_EQ(shell("setfacl -d -m u:daemon:r " + bench.work()), 0);
    ASSERT_EQ(shell("chown nobody:nogroup " + data + " && chmod 0640 " + data +
                    " && setfacl -m u:daemon:rw,g:adm:r " + data + " && setfattr -n user.colour -v blue " + data +
                    " && setfattr -n user.empty " + data),
              0);
    const std::string acl = output_of("getfacl -cp " + data);
    const std::string attributes = output_of("getfattr -d -m - --absolute-names " + data + " | tail -n +2");
    struct stat before;
    ASSERT_EQ(stat(data.c_str(), &before), 0);
    ASSERT_NE(acl.find("user:daemon:rw-"), std::string::npos) << acl;
    const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(bench.get("D.DAT"), dos("\n@A\n\n1/1,a\n1/2,b\n"));
    struct stat after;
    ASSERT_EQ(stat(data.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(output_of("getfacl -cp " + data), acl);
    EXPECT_EQ(output_of("getfattr -d -m - --absolute-names " + data + " | tail -n +2"), attributes);
    // The other user named in the ACL may still write it.
    EXPECT_EQ(shell("runuser -u daemon -- sh -c 'echo >> " + data + "'"), 0);
}

// A plain file keeps a mode with set-id bits and no ACL gets none.
TEST(Rewrite, PlainFileGetsNoAclAndKeepsItsMode) {
    MergeBench bench;
    bench.put("D.DAT", dos("@A\n1/1,a\n"));
    bench.put("A.DAT", dos("@A\n1/2,b\n"));
    const std::string data = bench.file("D.DAT");
    ASSERT_EQ(shell("setfacl -d -m u:daemon:rwx " + bench.work() + " && chmod 02604 " + data), 0);
    ASSERT_EQ(bench.run({"D.DAT", "A.DAT"}).run.status, 0);
    struct stat after;
    ASSERT_EQ(stat(data.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 02604u);
    EXPECT_EQ(output_of("getfacl -cp " + data).find("daemon"), std::string::npos);
}

// A user who may write the folder but not give files away: another user's file is
// refused before anything is written, and stays as it was.
TEST(Rewrite, AnotherUsersFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as nobody";
    MergeBench bench;
    open_to_others(bench);
    fs::permissions(bench.work(), fs::perms(0777));
    bench.put("D.DAT", dos("@A\n1/1,a\n"));
    bench.put("A.DAT", dos("@A\n1/2,b\n"));
    fs::permissions(bench.file("D.DAT"), fs::perms(0666));
    const RunResult got = run_program(as_nobody(bench.request({"D.DAT", "A.DAT"})));
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.err.starts_with("出力ファイルが開けません:D.DAT（持ち主を保てません）\n\n使い方:")) << got.err;
    EXPECT_EQ(bench.get("D.DAT"), dos("@A\n1/1,a\n"));
    struct stat info;
    ASSERT_EQ(stat(bench.file("D.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(bench.files().size(), 2u);
    EXPECT_TRUE(files_in(bench.temp()).empty());
    // The same user's own file merges.
    ASSERT_EQ(shell("chown nobody:nogroup " + bench.file("D.DAT")), 0);
    EXPECT_EQ(run_program(as_nobody(bench.request({"D.DAT", "A.DAT"}))).status, 0);
    EXPECT_EQ(bench.get("D.DAT"), dos("\n@A\n\n1/1,a\n1/2,b\n"));
}

// --- an early 1Ah --------------------------------------------------------------

TEST(EarlyEndMark, TextAfterItIsRefused) {
    struct Case {
        const char* name;
        std::string data, addition;
        std::string err;  // empty: merged
    };
    const std::string plain = dos("@A\n1/1,a\n");
    const Case cases[] = {
        {"in the data file, a label after it", dos("@A\n1/1,a\n") + "\x1a" + dos("@B\n1/2,b\n"), plain,
         "テキストの途中に 1Ah があります:D.DAT（3 行目）\n"},
        {"inside a line of the addition", plain, dos("@A\n1/2,b") + "\x1a" + "c", "テキストの途中に 1Ah があります:A.DAT（2 行目）\n"},
        {"in both, the data file first", "x\x1ay", "\n\n\x1a\r\nz",
         "テキストの途中に 1Ah があります:D.DAT（1 行目）\nテキストの途中に 1Ah があります:A.DAT（3 行目）\n"},
        {"at the very end, after the last line end", plain + "\x1a", dos("@A\n1/2,b\n") + "\x1a", ""},
        {"followed by line ends and more 1Ah only", plain + "\x1a\r\n\x1a\n", dos("@A\n1/2,b\n"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeBench bench;
        bench.put("D.DAT", c.data);
        bench.put("A.DAT", c.addition);
        const MergeOutcome o = bench.run({"D.DAT", "A.DAT"});
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(o.run.status, c.err.empty() ? 0 : 1);
        if (!c.err.empty()) {
            EXPECT_EQ(bench.get("D.DAT"), c.data);
            EXPECT_FALSE(o.run.out.ends_with(finished));
        }
        EXPECT_TRUE(o.temp_left.empty());
        EXPECT_EQ(o.files.size(), 2u);
    }
}

// --- runs killed outright ------------------------------------------------------

// A run killed at any point leaves at most its private folder; the next run of the
// same user takes it away. Another user's folder is never touched.
TEST(KilledRuns, NextRunRemovesTheStaleFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as nobody";
    const std::string data = many_labels(20000);
    const std::string addition = dos("@L5\n1/1,new\n");
    int left = 0;
    for (int point = 1; point <= 10; ++point) {
        SCOPED_TRACE("killed after " + std::to_string(point * 30) + " ms");
        MergeBench bench;
        open_to_others(bench);
        bench.put("D.DAT", data);
        bench.put("A.DAT", addition);
        ASSERT_EQ(shell("runuser -u nobody -- mkdir -m 700 " + bench.temp() + "/kvmerge-nobody && runuser -u nobody -- touch '" +
                        bench.temp() + "/kvmerge-nobody/KVMERGE0.$$$'"),
                  0);
        RunRequest r = bench.request({"D.DAT", "A.DAT"});
        std::string binary = fs::absolute(kvmerge_binary()).string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(r.cwd.c_str()) != 0) _exit(126);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            std::vector<char*> argv = {binary.data()}, envp;
            for (auto& a : r.args) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& e : r.env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(binary.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        usleep(static_cast<useconds_t>(point * 30000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        left += files_in(bench.temp()).size() > 1;
        const std::string now = bench.get("D.DAT");
        const bool merged = now != data;
        // The next run, on a small file of its own.
        bench.put("S.DAT", dos("@A\n1/1,a\n"));
        const MergeOutcome next = bench.run({"S.DAT", "A.DAT"});
        EXPECT_EQ(next.run.status, 0) << next.run.err;
        EXPECT_EQ(next.temp_left, (FileMap{{"kvmerge-nobody", "<dir>"}}));
        EXPECT_TRUE(fs::exists(bench.temp() + "/kvmerge-nobody/KVMERGE0.$$$"));
        if (merged) {
            EXPECT_NE(now.find("1/1,new\r\n"), std::string::npos);
        }
    }
    EXPECT_GT(left, 0) << "no kill left a folder to remove";
}

// --- pipes ---------------------------------------------------------------------

TEST(PipedAdditions, MergeAsFromAFile) {
    const std::string data = dos("@A\n1/3,c\n");
    const std::string addition = dos("@A\n1/1,a\n@B\n1/2,b\n");
    MergeBench file_bench;
    file_bench.put("D.DAT", data);
    file_bench.put("A.DAT", addition);
    const MergeOutcome from_file = file_bench.run({"D.DAT", "A.DAT"});
    ASSERT_EQ(from_file.run.status, 0);
    const std::string merged = file_bench.get("D.DAT");

    SCOPED_TRACE("standard input");
    MergeBench bench;
    bench.put("D.DAT", data);
    RunRequest r = bench.request({"D.DAT", "/dev/stdin"});
    r.stdin_bytes = addition;
    const RunResult piped = run_program(r);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(piped.out.ends_with(finished));
    EXPECT_EQ(bench.get("D.DAT"), merged);
    EXPECT_TRUE(files_in(bench.temp()).empty());

    SCOPED_TRACE("FIFO");
    bench.put("D.DAT", data);
    ASSERT_EQ(mkfifo(bench.file("P.FIFO").c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream(bench.file("P.FIFO"), std::ios::binary) << addition;
    });
    // Run by hand: the bench's look at its files would open the FIFO.
    const RunResult fifo = run_program(bench.request({"D.DAT", "P.FIFO"}));
    writer.join();
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(bench.get("D.DAT"), merged);
    EXPECT_TRUE(files_in(bench.temp()).empty());
    fs::remove(bench.file("P.FIFO"));

    SCOPED_TRACE("a pipe with text after a 1Ah");
    bench.put("D.DAT", data);
    r.stdin_bytes = addition + "\x1a" + "more";
    const RunResult early = run_program(r);
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.err, "テキストの途中に 1Ah があります:/dev/stdin（5 行目）\n");
    EXPECT_EQ(bench.get("D.DAT"), data);
}

// A data file that would be replaced must be a regular file: a FIFO is refused
// before it is opened (which would wait for a writer), and nothing is written.
TEST(PipedAdditions, FifoDataFileIsRefused) {
    MergeBench bench;
    bench.put("A.DAT", dos("@A\n1/1,a\n"));
    ASSERT_EQ(mkfifo(bench.file("D.FIFO").c_str(), 0600), 0);
    // Run by hand: the bench's look at its files would open the FIFO.
    const RunResult got = run_program(bench.request({"D.FIFO", "A.DAT"}));
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "データファイルが開けません:D.FIFO（普通のファイルではありません）\n" + merge_usage);
    EXPECT_TRUE(files_in(bench.temp()).empty());
    struct stat info;
    ASSERT_EQ(lstat(bench.file("D.FIFO").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
