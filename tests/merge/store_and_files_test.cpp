// The entry store's records on disk, the sort key, and the atomic replacement of
// an output file, in a real temporary directory.
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "merge/entry_store.h"
#include "merge/files_posix.h"
#include "merge/kvmerge_run.h"
#include "merge/passes.h"
#include "schedule/merge_view.h"

using namespace kalvio;
using namespace kalvio::testing;

namespace {

// Flushes first so that buffered writes reach the file, then reads it from the start. Zero bytes
// are kept, and c is an int so that a 0xFF byte is not taken for EOF.
std::string file_bytes(std::FILE* f) {
    std::fflush(f);
    std::string bytes;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes += static_cast<char>(c);
    return bytes;
}

TEST(EntryStore, RecordsOfAnyLengthZeroPadded) {
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    EntryStore store;
    store.attach(f);
    // A first label leaves long records behind.
    for (int n = 0; n < 99; ++n) ASSERT_TRUE(store.write_entry(n, std::string(600, 'a' + n % 26)));
    // By the layout checked below, the 600-byte entries 96 to 98 took 768 bytes each, 2304 in all.
    // The 1280 bytes of the new records lie inside that stretch, so padding left unwritten can
    // show up as old letters.
    store.clear();
    // The explicit length 5 keeps the leading NUL. With a zero inside the 305 bytes, a reader that
    // stops at the first NUL would return only the 300 letters.
    const std::string long_entry = std::string(300, 'L') + std::string("\0tail", 5);
    const std::string texts[] = {"x", long_entry, std::string(255, 'f'), ""};
    for (int n = 0; n < 96; ++n) ASSERT_TRUE(store.write_entry(n, "memory " + std::to_string(n)));
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(store.write_entry(96 + k, texts[k]));

    std::string buf;
    std::string_view text;
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(store.read_entry(96 + k, buf, text));
        EXPECT_EQ(text, texts[k]);
    }
    ASSERT_TRUE(store.read_entry(5, buf, text));
    EXPECT_EQ(text, "memory 5");
    // Entries count from 0 and 100 were written since clear, so 99 is the last.
    EXPECT_FALSE(store.read_entry(100, buf, text));

    // The places of entries 0 to 95 are never written; then 256 bytes for "x",
    // 512 for the 305-byte entry, 256 for 255 bytes and their NUL, 256 for "".
    const std::string bytes = file_bytes(f);
    const std::size_t base = 96 * 256;
    auto record = [&](std::size_t at, const std::string& t, std::size_t size) {
        std::string expected = t;
        expected.resize(size, '\0');
        EXPECT_EQ(bytes.substr(base + at, size), expected);
    };
    record(0, texts[0], 256);
    record(256, texts[1], 512);
    record(768, texts[2], 256);
    record(1024, texts[3], 256);
    std::fclose(f);
}

TEST(EntryStore, RecordThatCannotBeReadBack) {
    ScratchDir dir;
    std::FILE* f = std::fopen(dir.file("store").c_str(), "w+b");
    ASSERT_TRUE(f);
    EntryStore store;
    store.attach(f);
    for (int n = 0; n < 98; ++n) ASSERT_TRUE(store.write_entry(n, "e"));
    std::fflush(f);
    // Entry 97 starts at 97 * 256 = 24832 and the cut at 24676 falls inside entry 96, so nothing
    // of 97 is left. The flush comes first, or bytes still buffered could be written after the cut
    // and lengthen the file again.
    ASSERT_EQ(truncate(dir.file("store").c_str(), 96 * 256 + 100), 0);
    std::string buf;
    std::string_view text;
    // Running into the end of a file sets no errno by itself, so EIO has to come from the store.
    errno = 0;
    EXPECT_FALSE(store.read_entry(97, buf, text));
    EXPECT_EQ(errno, EIO);  // the reason the failure message gives
    std::fclose(f);
}

// The key drops one leading mark, then turns a weekday name at the front into '_' and its number:
// 月 gives _1, 土 gives _6. In "!!日" the second '!' stays in front, so the weekday is not replaced.
TEST(SortKey, MarksAndWeekdays) {
    struct Case { const char* entry; const char* key; };
    const Case cases[] = {
        {"3/1,会議", "3/1,会議"},
        {"!3/1,会議", "3/1,会議"},
        {"X3/1", "3/1"},
        {"p*1/2", "*1/2"},          // one mark only
        {"**/25,給料日", "*/25,給料日"},
        {"月,21:00", "_1,21:00"},
        {"x月,21:00", "_1,21:00"},
        {"*土/1,x", "_6/1,x"},
        {"!!日", "!日"},
        {"-月", "-月"},              // a deletion line is no mark
        {"", ""},
        {"!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(sort_key(c.entry), c.key);
    }
}

struct ReplaceBench {
    ScratchDir dir;
    std::string path(const std::string& name) const { return dir.file(name); }
    unsigned mode(const std::string& name) const {
        struct stat info;
        return stat(path(name).c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
    }
    bool replace(const std::string& name, const std::string& bytes) const {
        Replacement r;
        if (!r.open(path(name))) return false;
        std::fwrite(bytes.data(), 1, bytes.size(), r.file());
        return r.commit();
    }
};

TEST(Replacement, KeepsPermissionBitsAndLinks) {
    ReplaceBench b;
    b.dir.write("DATA", "old");
    chmod(b.path("DATA").c_str(), 0640);
    ASSERT_TRUE(b.replace("DATA", "new"));
    EXPECT_EQ(b.dir.read("DATA"), "new");
    EXPECT_EQ(b.mode("DATA"), 0640u);

    ASSERT_EQ(symlink("DATA", b.path("LINK").c_str()), 0);
    ASSERT_TRUE(b.replace("LINK", "newer"));
    struct stat info;
    ASSERT_EQ(lstat(b.path("LINK").c_str(), &info), 0);
    // A rename onto the link's own path would leave a regular file here and DATA unchanged.
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(b.dir.read("DATA"), "newer");
    EXPECT_EQ(b.mode("DATA"), 0640u);

    // A link to a file not yet there makes that file.
    ASSERT_EQ(symlink("LATER", b.path("DANGLING").c_str()), 0);
    ASSERT_TRUE(b.replace("DANGLING", "made"));
    EXPECT_EQ(b.dir.read("LATER"), "made");
    EXPECT_EQ(files_in(b.dir.path()).size(), 4u);  // DATA LINK DANGLING LATER, nothing else
}

TEST(Replacement, NewFileTakesTheUsualMode) {
    ReplaceBench b;
    const mode_t old_mask = umask(027);
    const bool ok = b.replace("NEW", "text");
    // The umask belongs to the whole process, so it is put back before the assertion, which may
    // leave the test early. 0666 without the bits of 027 gives the 0640 expected.
    umask(old_mask);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b.mode("NEW"), 0640u);
}

TEST(Replacement, AbandonedOrRefusedLeavesEverythingAsItWas) {
    ReplaceBench b;
    b.dir.write("DATA", "old");
    {
        Replacement r;
        ASSERT_TRUE(r.open(b.path("DATA")));
        std::fputs("half", r.file());
        r.abandon();
    }
    {
        Replacement r;
        ASSERT_TRUE(r.open(b.path("DATA")));
        std::fputs("dropped by the destructor", r.file());
    }
    // Both objects are destroyed by now; the listing shows the old bytes and no temporary file
    // beside them.
    EXPECT_EQ(files_in(b.dir.path()), (FileMap{{"DATA", "old"}}));

    Replacement r;
    EXPECT_FALSE(r.open(b.path("missing/DATA")));
    EXPECT_FALSE(r.open(b.dir.path()));
    ASSERT_EQ(symlink("LOOP", b.path("LOOP").c_str()), 0);
    EXPECT_FALSE(r.open(b.path("LOOP")));
}

TEST(Replacement, DeviceIsWrittenInPlace) {
    Replacement r;
    ASSERT_TRUE(r.open("/dev/null"));
    std::fputs("discarded", r.file());
    EXPECT_TRUE(r.commit());

    // Every write to /dev/full fails with ENOSPC. The short text normally waits in the stdio
    // buffer, so the error appears only at the flush, and commit has to pass it on.
    ASSERT_TRUE(r.open("/dev/full"));
    std::fputs("no room", r.file());
    EXPECT_FALSE(r.commit());
}

}  // namespace
