/*
 * Drives the NAND calls against real folders on the host and checks the result codes, the bytes
 * left on disk and what becomes of a save that is cut short. Fixture tests take a fresh scratch
 * folder with SetHostDirectory, go through Create, SafeOpen, Write and SafeClose by way of
 * SafeWrite, then look at the folder directly, past the NAND calls. Fault hooks answer calls with
 * chosen results, and step hooks run code at named points of a save: there the tests change the
 * folder or kill the process. The folder in use, the hooks and the limits outlast a single call,
 * so tests put back what they set. The kill and lock tests fork, and the child takes the folder
 * itself, so the parent must not be holding it unless a refusal is what is being tested.
 */
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "tests/support/FolderSeen.h"
#include "tests/support/OpenFilesUsedUp.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Console::NAND;

namespace
{
// Work buffer lent to the safe opens made in this process. It is shared, so a test finishes one
// safe open before it starts the next.
alignas(32) uint8_t g_acCopy[kBlockSize];

// Gives a test its own empty folder, already taken for NAND use. A test that installs a step hook
// must remove it itself, since TearDown clears just the fault hook.
class ConsoleNAND : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SetHostDirectory(m_xFolder.Path().c_str(), false)); }
    void TearDown() override
    {
        // Waiting comes first, so that requests still queued finish under the hook their test
        // installed and while the scratch folder still exists.
        WaitIdle();
        SetFaultHook(nullptr);
    }

    // Writes a whole file through a safe open, as saves do; over the file
    // only as `expected` when that is given.
    int32_t SafeWrite(const char* name, const std::vector<uint8_t>& bytes,
                      const std::vector<uint8_t>* expected = nullptr)
    {
        // Result_Exists is accepted, so the same helper serves for a first save and for writing
        // over an old one.
        int32_t result = Create(name, kPermOwnerRead | kPermOwnerWrite, 0);
        if (result != Result_Ok && result != Result_Exists)
        {
            return result;
        }
        FileInfo info;
        // A failed open returns at once, with no handle to close. From here on, the early returns
        // close the handle first.
        if ((result = SafeOpen(name, &info, kAccessWrite, g_acCopy, sizeof(g_acCopy))) != Result_Ok)
        {
            return result;
        }
        // The condition is set between the safe open and the first write. If it is refused, a
        // plain Close gives up the safe open and the file stays as it stood.
        if (expected != nullptr &&
            (result = ReplaceOnlyIf(&info, expected->data(), static_cast<uint32_t>(expected->size()))) != Result_Ok)
        {
            Close(&info);
            return result;
        }
        // Aligned because transfers need 32-byte alignment, which a vector's storage does not
        // promise, and static to keep a megabyte off the stack. `bytes` may hold at most 1 << 20
        // bytes.
        alignas(32) static uint8_t s_acData[1 << 20];
        std::memcpy(s_acData, bytes.data(), bytes.size());
        result = Write(&info, s_acData, static_cast<uint32_t>(bytes.size()));
        // A negative result is passed on as it is, while a short count becomes Result_Unknown:
        // with 300 bytes asked for and 200 written, the caller gets an error and not 200.
        if (result != static_cast<int32_t>(bytes.size()))
        {
            Close(&info);
            return result < 0 ? result : Result_Unknown;
        }
        // The commit happens here, so a failed flush or a folder that was replaced shows up as
        // this call's result and not as the result of Write.
        return SafeClose(&info);
    }

    ScratchFolder m_xFolder;
};

// Aligned target for reads, and also the source for a few writes. Its contents carry over from one
// test to the next, so a test fills or reads it before comparing.
alignas(32) uint8_t g_acRead[1 << 20];
} // namespace

// The length is chosen to be no multiple of 32: 40010 is 1250 * 32 + 10, so the last transfer is a
// partial one.
TEST_F(ConsoleNAND, WrittenFileReadsBack)
{
    const std::vector<uint8_t> bytes = ScratchPattern(40010, 1);
    ASSERT_EQ(SafeWrite("save.0", bytes), Result_Ok);

    FileInfo info;
    ASSERT_EQ(Open("save.0", &info, kAccessRead), Result_Ok);
    uint32_t length = 0;
    ASSERT_EQ(GetLength(&info, &length), Result_Ok);
    EXPECT_EQ(length, 40010u);
    // Asking for more than is left gives what is there.
    EXPECT_EQ(Read(&info, g_acRead, 40032), 40010);
    // The request was for 40032 bytes, rounded up to a multiple of 32, but only the 40010 bytes of
    // the file are compared.
    EXPECT_EQ(std::memcmp(g_acRead, bytes.data(), bytes.size()), 0);
    // Reading at the end is no error: it gives 0 bytes.
    EXPECT_EQ(Read(&info, g_acRead, 32), 0);
    // Seek returns the new position, 40010 - 10 = 40000, so the read of 32 that follows finds just
    // 10 bytes.
    EXPECT_EQ(Seek(&info, -10, kSeekEnd), 40000);
    EXPECT_EQ(Read(&info, g_acRead, 32), 10);
    // A position past the end is refused, even by one byte.
    EXPECT_EQ(Seek(&info, 1, kSeekEnd), Result_Invalid);
    EXPECT_EQ(Read(&info, g_acRead + 1, 32), Result_Invalid) << "transfers need 32-byte alignment";
    EXPECT_EQ(Write(&info, g_acRead, 32), Result_Invalid) << "opened for reading only";
    EXPECT_EQ(Close(&info), Result_Ok);
    // The first Close uses up the handle, so closing twice is reported and not ignored.
    EXPECT_EQ(Close(&info), Result_Invalid);
}

// A bare name and a full path under /home lead to the same place while the current directory is
// the home directory.
TEST_F(ConsoleNAND, NamesAndDirectories)
{
    EXPECT_EQ(Create("a", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    EXPECT_EQ(Create("a", kPermOwnerRead | kPermOwnerWrite, 0), Result_Exists);
    EXPECT_EQ(Create("/home/b", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    // Each of these breaks the naming rules: empty, 13 characters where 12 is the most, a leading
    // dot, a slash inside a name, a step upwards, a control character, or no name after the
    // folder. They are refused as invalid before it matters whether such a file exists.
    for (const char* bad : {"", "thirteen_char", ".hidden", "a/b", "..", "tab\there", "/home/", "/home/../x"})
    {
        EXPECT_EQ(Create(bad, kPermOwnerRead, 0), Result_Invalid) << bad;
    }
    // The path is well formed but lies outside /home, so the answer is Result_Access and not
    // Result_Invalid.
    EXPECT_EQ(Create("/other/x", kPermOwnerRead, 0), Result_Access);
    EXPECT_EQ(Delete("missing"), Result_NoExists);
    EXPECT_EQ(Delete("a"), Result_Ok);
    EXPECT_FALSE(m_xFolder.Exists("a"));

    // The home directory is remembered, because the test leaves it and must come back for the last
    // open.
    char home[kMaxPathLength];
    ASSERT_EQ(GetHomeDir(home), Result_Ok);
    ASSERT_EQ(ChangeDir("/"), Result_Ok);
    FileInfo info;
    // The file exists as /home/b, but from "/" the bare name stands for /b, which is outside the
    // home directory.
    EXPECT_EQ(Open("b", &info, kAccessRead), Result_Access) << "names are relative to the current directory";
    EXPECT_EQ(ChangeDir("/nowhere"), Result_NoExists);
    ASSERT_EQ(ChangeDir(home), Result_Ok);
    EXPECT_EQ(Open("b", &info, kAccessRead), Result_Ok);
    EXPECT_EQ(Close(&info), Result_Ok);
}

// Between Create and the first write the file is known to the NAND calls but has no entry in the
// host folder. The test checks both views, then that a save brings them together.
TEST_F(ConsoleNAND, ACreatedFileReachesTheHostWithItsFirstWrite)
{
    ASSERT_EQ(Create("new", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    EXPECT_FALSE(m_xFolder.Exists("new")) << "a write cut short must not leave it empty";
    // Callers see it as the console shows it: there, and empty.
    uint32_t count = 0;
    // A null name buffer asks for the number of entries alone.
    ASSERT_EQ(ReadDir("/home", nullptr, &count), Result_Ok);
    EXPECT_EQ(count, 1u);
    FileInfo info;
    ASSERT_EQ(Open("new", &info, kAccessRead), Result_Ok);
    // Starts at 99 so that the 0 checked below must have come from the call.
    uint32_t length = 99;
    EXPECT_EQ(GetLength(&info, &length), Result_Ok);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Read(&info, g_acRead, 32), 0);
    EXPECT_EQ(Close(&info), Result_Ok);

    ASSERT_EQ(SafeWrite("new", ScratchPattern(70, 4)), Result_Ok);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(m_xFolder.Read("new", bytes));
    EXPECT_EQ(bytes, ScratchPattern(70, 4));

    // Deleted before any write: gone without a trace.
    ASSERT_EQ(Create("gone", kPermOwnerRead, 0), Result_Ok);
    EXPECT_EQ(Delete("gone"), Result_Ok);
    EXPECT_EQ(Open("gone", &info, kAccessRead), Result_NoExists);
    // Result_Ok and not Result_Exists shows that Delete also forgot a file that had not reached
    // the host.
    EXPECT_EQ(Create("gone", kPermOwnerRead, 0), Result_Ok);
}

// The order matters for a crash. Flushing the data before the rename keeps the name from pointing
// at bytes that are not yet stored, and flushing the folder afterwards stores the rename itself.
TEST_F(ConsoleNAND, ASaveFlushesItsFileThenRenamesThenFlushesTheFolder)
{
    // The hooks capture nothing, so they share the event list and the chosen answers with the test
    // through statics.
    static std::vector<std::string> s_axEvents;
    static std::optional<int32_t> s_xFileAnswer;
    static std::optional<int32_t> s_xFolderAnswer;
    // A value returned here stands in for the result of the call, and std::nullopt lets the call
    // run as usual. The events are recorded in both cases.
    SetFaultHook([](const Request& request) -> std::optional<int32_t> {
        if (request.call == Call::FlushFile)
        {
            s_axEvents.push_back("file");
            return s_xFileAnswer;
        }
        if (request.call == Call::FlushFolder)
        {
            s_axEvents.push_back("folder");
            return s_xFolderAnswer;
        }
        return std::nullopt;
    });
    SetStepHook([](Step step) {
        if (step == Step::Renamed)
        {
            s_axEvents.push_back("renamed");
        }
    });
    struct Case
    {
        const char* name;
        std::optional<int32_t> file, folder;
        int32_t result;
        bool replaced;
        std::vector<std::string> events;
    };
    // The rename is the turning point. A failure before it leaves the old file and returns the
    // error. A failure after it cannot undo the save, so the result is still Result_Ok.
    const Case cases[] = {
        {"both flushes run", std::nullopt, std::nullopt, Result_Ok, true, {"file", "renamed", "folder"}},
        {"the file's flush fails", Result_EccCrit, std::nullopt, Result_EccCrit, false, {"file"}},
        // The new file is in place: the save is made, and the failed flush reported.
        {"the folder's flush fails", std::nullopt, Result_EccCrit, Result_Ok, true, {"file", "renamed", "folder"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the old content back, because a case that replaced the file would otherwise hide
        // whether the next one did.
        m_xFolder.Write("save", ScratchPattern(90, 1));
        s_axEvents.clear();
        s_xFileAnswer = c.file;
        s_xFolderAnswer = c.folder;
        EXPECT_EQ(SafeWrite("save", ScratchPattern(90, 2)), c.result);
        EXPECT_EQ(s_axEvents, c.events);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(m_xFolder.Read("save", bytes));
        // The second argument of the pattern tells the two saves apart: 1 is the old file, 2 the
        // new one.
        EXPECT_EQ(bytes, ScratchPattern(90, c.replaced ? 2 : 1));
    }
    // The hook writes to this test's statics, and the fixture does not remove step hooks.
    SetStepHook(nullptr);
}

// SafeOpen writes to a copy that SafeClose commits, so Close drops it. After a plain Open the same
// Write and Close change the file itself.
TEST_F(ConsoleNAND, ClosingASafeOpenDropsItsChangesAndAPlainWriteCommits)
{
    ASSERT_EQ(SafeWrite("f", ScratchPattern(100, 1)), Result_Ok);
    FileInfo info;
    ASSERT_EQ(SafeOpen("f", &info, kAccessReadWrite, g_acCopy, sizeof(g_acCopy)), Result_Ok);
    std::memset(g_acRead, 0xEE, 64);
    ASSERT_EQ(Write(&info, g_acRead, 64), 64);
    ASSERT_EQ(Close(&info), Result_Ok);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(m_xFolder.Read("f", bytes));
    // The 64 bytes of 0xEE went to the copy and are gone with it.
    EXPECT_EQ(bytes, ScratchPattern(100, 1));

    // A write over the start keeps the rest, as on the console.
    ASSERT_EQ(Open("f", &info, kAccessWrite), Result_Ok);
    ASSERT_EQ(Write(&info, g_acRead, 64), 64);
    ASSERT_EQ(Close(&info), Result_Ok);
    ASSERT_TRUE(m_xFolder.Read("f", bytes));
    // The file is not cut to what was written: 64 new bytes are followed by 36 old ones. Bytes 63
    // and 64 are looked at because they stand on either side of the seam.
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(bytes[63], 0xEE);
    EXPECT_EQ(bytes[64], ScratchPattern(100, 1)[64]);

    EXPECT_EQ(SafeOpen("missing", &info, kAccessWrite, g_acCopy, sizeof(g_acCopy)), Result_NoExists);
    // A safe open cannot do without its work buffer, even for a file that exists.
    EXPECT_EQ(SafeOpen("f", &info, kAccessWrite, nullptr, 0), Result_Invalid);
}

// Five files stand in the folder and three are listed, sorted by name and not by the order in
// which they were made.
TEST_F(ConsoleNAND, ListingShowsOnlyTheGamesFilesInOrder)
{
    for (const char* name : {"zeta", "alpha", "banner.bin"})
    {
        ASSERT_EQ(SafeWrite(name, {1, 2, 3}), Result_Ok);
    }
    // Neither of these could be made through Create: one starts with a dot, as the program's
    // temporary files do, and the other is longer than 12 characters.
    m_xFolder.Write(".nand-alpha.7.tmp", {9});
    m_xFolder.Write("much_too_long_name", {9});
    char home[kMaxPathLength];
    ASSERT_EQ(GetHomeDir(home), Result_Ok);
    uint32_t count = 0;
    ASSERT_EQ(ReadDir(home, nullptr, &count), Result_Ok);
    ASSERT_EQ(count, 3u);
    // Room for three names of 12 characters, each with its terminating zero.
    char names[3 * 13] = {};
    // The count goes in as the number of names wanted and comes back as the number given. With 2
    // asked for, "zeta" is left out.
    count = 2;
    ASSERT_EQ(ReadDir(home, names, &count), Result_Ok);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(names, "alpha");
    // Names are packed one after the other and not set in fixed slots: "alpha" and its zero take 6
    // bytes, so the next name starts at offset 6.
    EXPECT_STREQ(names + 6, "banner.bin");
    EXPECT_EQ(ReadDir("/elsewhere", names, &count), Result_Access);
}

// A folder, a pipe, a socket, a link loop or a device under a file's name is
// never waited on, never taken for no file, never written over or removed:
// it is listed, refused, and said once in a line naming it.
TEST_F(ConsoleNAND, WhatIsNoPlainFileIsSaidOnceAndRefusedWithoutWaiting)
{
    static std::vector<std::string> s_asReports;
    // `make` puts the object at the path and returns 0 on success, and `problem` is the wording
    // expected in the report. The loop is a link that points to itself, and the device is reached
    // through a link to /dev/zero.
    const struct
    {
        const char* name;
        std::function<int(const std::string&)> make;
        const char* problem;
    } cases[] = {
        {"banner.bin", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }, "it is a pipe, not a file"},
        {"folder.0", [](const std::string& p) { return mkdir(p.c_str(), 0700); }, "it is a folder, not a file"},
        {"loop.1", [](const std::string& p) { return symlink(p.c_str(), p.c_str()); },
         "its path loops through symbolic links"},
        {"device.2", [](const std::string& p) { return symlink("/dev/zero", p.c_str()); }, "it is a device, not a file"},
        {"empty1", [](const std::string& p) { return ScratchSocket(p) ? 0 : -1; }, "it is not a plain file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_xFolder.File(c.name);
        ASSERT_EQ(c.make(path), 0);
        s_asReports.clear();
        // The count runs on through the whole process, so it is the difference that is checked.
        const uint32_t said = NoPlainFileLinesSaid();
        const Console::OS::ReportHook old = Console::OS::SetReportHook([](const char* text) { s_asReports.push_back(text); });
        // A pipe the open waited on is let go by opening its other end.
        auto opened = std::async(std::launch::async, [&] {
            FileInfo info;
            return Open(c.name, &info, kAccessRead);
        });
        // The open runs on its own thread, so a wait shows as a timeout and does not hang the
        // whole test run.
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the open waits";
            const int writer = open(path.c_str(), O_WRONLY);
            close(writer);
        }
        EXPECT_EQ(opened.get(), Result_Access);
        FileInfo info;
        EXPECT_EQ(Open(c.name, &info, kAccessRead), Result_Access);
        EXPECT_EQ(SafeWrite(c.name, {1, 2, 3}), Result_Access);
        EXPECT_EQ(Delete(c.name), Result_Access);
        EXPECT_EQ(NoPlainFileProblem(c.name), c.problem);
        // Five refused calls have been made on this name by now, from two threads, and together
        // they add one line.
        EXPECT_EQ(NoPlainFileLinesSaid(), said + 1) << "said once";
        Console::OS::SetReportHook(old);
        EXPECT_EQ(s_asReports, std::vector<std::string>{std::string("NAND: ") + c.name +
                                                         " in the save folder cannot be used: " + c.problem + "\n"});
        struct stat st;
        // lstat looks at the entry itself. stat would fail on the link loop and would follow the
        // device link to /dev/zero.
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << "left as it was";
        uint32_t count = 0;
        ASSERT_EQ(ReadDir("/home", nullptr, &count), Result_Ok);
        // The first call gives the count and the second fills the names, with each name given the
        // largest space it can need.
        std::vector<char> names(count * (kMaxNameLength + 1));
        ASSERT_EQ(ReadDir("/home", names.data(), &count), Result_Ok);
        bool listed = false;
        // Steps from name to name over the terminating zeros. The vector starts out zeroed, so an
        // empty name marks the end of what was filled in.
        for (const char* name = names.data(); name < names.data() + names.size() && *name; name += std::strlen(name) + 1)
            listed = listed || std::strcmp(name, c.name) == 0;
        EXPECT_TRUE(listed);
    }
}

// Permissions do not tell whether a folder takes files: root may write
// anywhere /proc allows, and /proc makes no files.
TEST(ConsoleNANDHost, AFolderThatMakesNoFileIsRefused)
{
    // /proc exists, so the refusal has to come from trying to make a file there. The flag that
    // allows creating the folder changes nothing, as the next line shows.
    EXPECT_FALSE(SetHostDirectory("/proc", false));
    EXPECT_FALSE(SetHostDirectory("/proc", true));
    ScratchFolder folder;
    ASSERT_TRUE(SetHostDirectory(folder.Path().c_str(), false));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the trial file is gone";
}

// Check answers whether a further number of blocks and inodes would still fit, counting what the
// folder already holds.
TEST_F(ConsoleNAND, CheckAnswersAgainstTheLimits)
{
    // Ten blocks and three inodes. With 2 blocks and 1 inode in use, asking for 8 and 2 just fits,
    // as 2 + 8 = 10 and 1 + 2 = 3. Asking for 9 blocks makes 11, and asking for 3 inodes makes 4,
    // and each sets its own bit.
    SetLimits(10, 3);
    ASSERT_EQ(SafeWrite("one", ScratchPattern(kBlockSize + 1, 2)), Result_Ok); // two blocks, one inode
    uint32_t answer = 99;
    ASSERT_EQ(Check(8, 2, &answer), Result_Ok);
    EXPECT_EQ(answer, 0u);
    ASSERT_EQ(Check(9, 2, &answer), Result_Ok);
    EXPECT_EQ(answer, kCheckHomeBlocks);
    ASSERT_EQ(Check(8, 3, &answer), Result_Ok);
    EXPECT_EQ(answer, kCheckHomeInodes);
    ASSERT_EQ(Create("two", kPermOwnerRead, 0), Result_Ok);
    ASSERT_EQ(Create("three", kPermOwnerRead, 0), Result_Ok);
    // "two" and "three" were created but not written, and they count all the same: with "one" they
    // fill the three inodes.
    EXPECT_EQ(Create("four", kPermOwnerRead, 0), Result_MaxFiles);
    // Lifts the limits again, so that later tests in this process are not held to them.
    SetLimits(kNoLimit, kNoLimit);
}

namespace
{
// What another program does to the folder while a write is under way.
std::function<void()> g_fnDuring;
// Runs the stored change once, after the new data is flushed and before the rename. That is the
// last step at which another program can still change what the rename will meet.
void RunDuringAt(Step step)
{
    if (step == Step::TempFlushed && g_fnDuring)
    {
        // The function is moved out before it is called, so a later save that passes the same step
        // does not run it again.
        std::function<void()> fn;
        fn.swap(g_fnDuring);
        fn();
    }
}
} // namespace

// Every call works in the folder the program took. Once its path leads
// elsewhere (the folder removed, or moved away, and another made in its
// place where another program saves and holds its lock), reads, writes,
// deletes and listings are refused, and nothing in the new folder is
// touched, by a write under way at the change either; the folder moved away
// keeps its files too.
TEST_F(ConsoleNAND, EveryCallStaysInTheFolderTaken)
{
    // The two programs' files have the same length and differ in content, so a mix-up shows in the
    // bytes.
    const std::vector<uint8_t> mine = ScratchPattern(300, 1), theirs = ScratchPattern(300, 2);
    for (const bool moved : {false, true})
    {
        for (const bool during : {false, true})
        {
            SCOPED_TRACE(std::string(moved ? "moved away" : "removed") + (during ? ", during a write" : ""));
            ScratchFolder folder, away;
            const std::string dir = folder.File("saves");
            ASSERT_TRUE(SetHostDirectory(dir.c_str(), true));
            ASSERT_EQ(SafeWrite("save.0", mine), Result_Ok);
            int otherLock = -1;
            // Takes the folder away from under the program, by a move or a removal, and sets up
            // another at the same path with its own files and lock.
            const auto makeAnother = [&] {
                if (moved)
                    std::filesystem::rename(dir, away.File("saves"));
                else
                    std::filesystem::remove_all(dir);
                std::filesystem::create_directory(dir);
                folder.Write("saves/save.0", theirs);
                folder.Write("saves/other.1", theirs);
                // A flock lock belongs to the open file description, so this separate open stands
                // for another program although it is made in the same process.
                otherLock = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::flock(otherLock, LOCK_EX | LOCK_NB);
            };
            // The new folder as it stood right after the change, to be compared once the calls
            // have been refused.
            std::map<std::string, std::string> left;
            if (during)
            {
                g_fnDuring = [&] {
                    makeAnother();
                    left = FolderSeen(dir);
                };
                SetStepHook(RunDuringAt);
                // The write began in the folder taken and finds it replaced only when it is about
                // to finish. It must fail there and not put its file into the new folder.
                EXPECT_EQ(SafeWrite("save.0", ScratchPattern(300, 3)), Result_NoExists);
                SetStepHook(nullptr);
            }
            else
            {
                makeAnother();
                left = FolderSeen(dir);
            }
            // Shows that the change really ran, in the hook as well. Two empty listings would
            // otherwise compare equal below.
            ASSERT_FALSE(left.empty());
            EXPECT_EQ(FolderProblem(), "the save folder " + dir + " was replaced");
            FileInfo info;
            EXPECT_EQ(Open("save.0", &info, kAccessRead), Result_NoExists);
            EXPECT_EQ(SafeWrite("save.0", ScratchPattern(300, 4)), Result_NoExists);
            // A name found in neither folder, so the refusal cannot come from the file that stands
            // there.
            EXPECT_EQ(SafeWrite("new.2", ScratchPattern(300, 4)), Result_NoExists);
            EXPECT_EQ(Delete("other.1"), Result_NoExists);
            uint32_t count = 0, answer = 0;
            EXPECT_EQ(ReadDir("/home", nullptr, &count), Result_NoExists);
            EXPECT_EQ(Check(1, 1, &answer), Result_NoExists);
            EXPECT_EQ(FolderSeen(dir), left) << "the other program's folder as it left it";
            if (moved)
            {
                std::vector<uint8_t> bytes;
                EXPECT_TRUE(away.Read("saves/save.0", bytes));
                // Patterns 3 and 4 were refused, so the folder that was moved away must still hold
                // the first save.
                EXPECT_EQ(bytes, mine) << "the folder taken, moved away";
            }
            ::close(otherLock);
        }
    }
}

// A rewrite replaces the file only as it was: what another program does to
// it in the last moment before the rename (after the flush) is left as it
// left it.
TEST_F(ConsoleNAND, ARewriteReplacesOnlyTheFileAsItWas)
{
    const std::vector<uint8_t> before = ScratchPattern(20000, 1), after = ScratchPattern(20000, 2);
    const std::string path = m_xFolder.File("save.0");
    // While this is set the process has no file descriptors left, so it is released before the
    // folder is looked at again.
    std::unique_ptr<OpenFilesUsedUp> usedUp;
    ScratchFolder away;
    // Each change runs inside the save through g_fnDuring, and `result` is what SafeWrite must
    // then return. What matters is whether the path still leads to the expected bytes, not whether
    // it is the same entry.
    const struct
    {
        const char* name;
        std::function<void()> change;
        int32_t result;
    } cases[] = {
        {"nothing", [] {}, Result_Ok},
        {"rewritten in place",
         [&] {
             // Opened for both reading and writing so that it is not cut to zero length. Just the
             // last byte, at 19999, is written and the length stays 20000, so a comparison of
             // sizes would miss it.
             std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(19999);
             out.put('x');
         },
         Result_Exists},
        {"replaced by another", [&] { m_xFolder.Write("save.0", ScratchPattern(20000, 9)); }, Result_Exists},
        {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), 1000), 0); }, Result_Exists},
        {"deleted", [&] { std::filesystem::remove(path); }, Result_NoExists},
        {"moved", [&] { std::filesystem::rename(path, m_xFolder.File("save.1")); }, Result_NoExists},
        {"a folder put in its place",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         Result_Exists},
        {"a link loop put in its place",
         [&] {
             std::filesystem::remove(path);
             ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0);
         },
         Result_Access},
        // The read back's own failures are said for what they are, not as
        // another file standing there.
        {"the open files used up", [&] { usedUp = std::make_unique<OpenFilesUsedUp>(); }, Result_MaxFd},
        // The file as it was, reached through a link, as the first read
        // back before the write reached it.
        {"reached through a link",
         [&] {
             away.Write("save.0", before);
             std::filesystem::remove(path);
             std::filesystem::create_symlink(away.File("save.0"), path);
         },
         Result_Ok},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case before may have left a folder or a link under this name, and remove_all takes
        // either without following the link.
        std::filesystem::remove_all(path);
        std::filesystem::remove(m_xFolder.File("save.1"));
        m_xFolder.Write("save.0", before);
        std::map<std::string, std::string> left;
        g_fnDuring = [&] {
            // The folder is looked at before the open files are used up.
            left = FolderSeen(m_xFolder.Path());
            c.change();
            // With the open files used up the folder cannot be read, and that change alters no
            // file, so the look taken before it stands.
            if (!usedUp)
                left = FolderSeen(m_xFolder.Path());
        };
        SetStepHook(RunDuringAt);
        EXPECT_EQ(SafeWrite("save.0", after, &before), c.result);
        SetStepHook(nullptr);
        if (usedUp)
        {
            // The descriptors must still have been used up when the save ended. If not, the result
            // would prove nothing.
            EXPECT_TRUE(usedUp->Holds());
        }
        usedUp.reset();
        if (c.result == Result_Ok)
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(m_xFolder.Read("save.0", bytes));
            EXPECT_EQ(bytes, after);
        }
        else
        {
            // A refused save must leave the other program's change exactly as it was, whatever it
            // put there.
            EXPECT_EQ(FolderSeen(m_xFolder.Path()), left);
        }
        // Checked for success and refusal alike: neither may leave the save's temporary file
        // behind.
        EXPECT_FALSE(HasTemporaryFiles(m_xFolder.Path()));
    }
    std::filesystem::remove_all(path);
    m_xFolder.Write("save.0", before);
    // No change is made during this save. The file holds `before` while the caller expects
    // `after`, so they differ before anything is written.
    EXPECT_EQ(SafeWrite("save.0", after, &after), Result_Exists) << "not as it was from the start";
}

// A listing holds every entry, however many stand beside the saves (other
// files, folders, the program's temporary files, which it leaves out), and
// none counts against a limit of the folder's; one that cannot be read
// fails rather than comes back short.
TEST_F(ConsoleNAND, AListingIsWholeHoweverLongOrFails)
{
    for (const uint32_t others : {0u, 31u, 32u, 33u, 100u})
    {
        SCOPED_TRACE(others);
        ScratchFolder folder;
        ASSERT_TRUE(SetHostDirectory(folder.Path().c_str(), false));
        ASSERT_EQ(SafeWrite("save.0", {1, 2, 3}), Result_Ok);
        for (uint32_t i = 0; i < others; ++i)
        {
            const std::string name = "other" + std::to_string(i);
            // Goes round by threes: a folder, a plain file, and a file named like the program's
            // temporary ones.
            if (i % 3 == 0)
                std::filesystem::create_directory(folder.File(name));
            else
                folder.Write(i % 3 == 1 ? name : ".nand-" + name + ".1.2.tmp", {9});
        }
        // save.0 plus the others, less every third one, which is a temporary file. For 100 others
        // that is 1 + 100 - 33 = 68, and for 32 it is 1 + 32 - 10 = 23.
        const uint32_t listed = 1 + others - others / 3;
        uint32_t count = 0;
        ASSERT_EQ(ReadDir("/home", nullptr, &count), Result_Ok);
        EXPECT_EQ(count, listed);
        std::vector<char> names((listed + 1) * (kMaxNameLength + 1));
        // Offers room for one name more than expected, so an extra entry would show in the count.
        count = listed + 1;
        ASSERT_EQ(ReadDir("/home", names.data(), &count), Result_Ok);
        EXPECT_EQ(count, listed);
        EXPECT_EQ(SafeWrite("new.1", {4}), Result_Ok) << "a file more, however many stand there";
        uint32_t answer = 99;
        ASSERT_EQ(Check(48, 3, &answer), Result_Ok);
        // Only the two home bits are tested. A folder with 100 other entries must not set them,
        // since just the two saves count.
        EXPECT_EQ(answer & (kCheckHomeBlocks | kCheckHomeInodes), 0u);
    }
    // Too many open files: no listing, no write.
    ASSERT_TRUE(SetHostDirectory(m_xFolder.Path().c_str(), false));
    // Written before the descriptors run out, so the failures below cannot come from a missing
    // file.
    ASSERT_EQ(SafeWrite("save.0", {1, 2, 3}), Result_Ok);
    uint32_t count = 0;
    OpenFilesUsedUp used;
    ASSERT_TRUE(used.Holds());
    // The error is returned as such. A count of 0 with Result_Ok would look like an empty folder.
    EXPECT_EQ(ReadDir("/home", nullptr, &count), Result_MaxFd);
    FileInfo info;
    EXPECT_EQ(SafeOpen("save.0", &info, kAccessWrite, g_acCopy, sizeof(g_acCopy)), Result_MaxFd);
}

TEST_F(ConsoleNAND, AsynchronousCallsCallBackInOrder)
{
    // Static because the callback captures nothing and because the requests use these objects
    // after the issuing calls have returned.
    static std::vector<int32_t> s_aResults;
    static CommandBlock s_xBlock;
    const Callback record = [](int32_t result, CommandBlock* block) {
        EXPECT_EQ(block, &s_xBlock);
        s_aResults.push_back(result);
    };
    static FileInfo s_xInfo;
    static uint32_t s_uLength;
    ASSERT_EQ(SafeWrite("f", ScratchPattern(50, 3)), Result_Ok);
    // The four requests are issued without waiting in between, though each later one needs the
    // handle that the open fills in. This works because they are carried out in the order of
    // issue.
    ASSERT_EQ(OpenAsync("f", &s_xInfo, kAccessRead, record, &s_xBlock), Result_Ok);
    ASSERT_EQ(GetLengthAsync(&s_xInfo, &s_uLength, record, &s_xBlock), Result_Ok);
    ASSERT_EQ(ReadAsync(&s_xInfo, g_acRead, 64, record, &s_xBlock), Result_Ok);
    ASSERT_EQ(CloseAsync(&s_xInfo, record, &s_xBlock), Result_Ok);
    // The results may be read only after this, once the last callback has run.
    WaitIdle();
    // The Result_Ok of issuing a request says nothing of its outcome, which comes to the callback:
    // the read asks for 64 bytes and reports 50.
    EXPECT_EQ(s_aResults, (std::vector<int32_t>{Result_Ok, Result_Ok, 50, Result_Ok}));
    EXPECT_EQ(s_uLength, 50u);
    EXPECT_EQ(std::memcmp(g_acRead, ScratchPattern(50, 3).data(), 50), 0);
    // Without a callback there is nowhere to report to, so the request is refused when issued.
    EXPECT_EQ(OpenAsync("f", &s_xInfo, kAccessRead, nullptr, &s_xBlock), Result_Invalid);
}

TEST_F(ConsoleNAND, InjectedFaultsReplaceTheCall)
{
    // Atomic because a callback may run on another thread than the test's.
    static std::atomic<int> s_iCallbacks{0};
    ASSERT_EQ(SafeWrite("f", {1}), Result_Ok);
    SetFaultHook([](const Request& request) -> std::optional<int32_t> {
        if (request.call == Call::Open)
        {
            // `issue` tells the two moments apart: handing in an asynchronous request, and
            // carrying a call out. The synchronous open below therefore gets Result_Corrupt and
            // the asynchronous one Result_Busy.
            return request.issue ? Result_Busy : Result_Corrupt;
        }
        return std::nullopt;
    });
    FileInfo info;
    EXPECT_EQ(Open("f", &info, kAccessRead), Result_Corrupt);
    // A failed open leaves no descriptor in the handle.
    EXPECT_EQ(info.fd, -1);
    // Refused when issued: no callback ever comes.
    EXPECT_EQ(OpenAsync("f", &info, kAccessRead, [](int32_t, CommandBlock*) { ++s_iCallbacks; }, nullptr),
              Result_Busy);
    // Gives a wrongly queued callback time to run before the count is read.
    WaitIdle();
    EXPECT_EQ(s_iCallbacks.load(), 0);
}

// An absolute XDG_DATA_HOME wins. A relative one counts as not set and falls back to .local/share
// under HOME, and with neither there is no default and the answer is empty.
TEST(ConsoleNANDHost, DefaultFolderFollowsXdgRules)
{
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/player", 1);
    EXPECT_EQ(DefaultHostDirectory("dosk"), "/data/player/dosk");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DefaultHostDirectory("dosk"), "/home/player/.local/share/dosk");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultHostDirectory("dosk"), "/home/player/.local/share/dosk");
    unsetenv("HOME");
    EXPECT_EQ(DefaultHostDirectory("dosk"), "");
}

TEST(ConsoleNANDHost, HostFolderMustExistUnlessCreated)
{
    ScratchFolder folder;
    const std::string missing = folder.File("a/b/c");
    EXPECT_FALSE(SetHostDirectory(missing.c_str(), false));
    // An empty path is refused even when creating is allowed.
    EXPECT_FALSE(SetHostDirectory("", true));
    FileInfo info;
    // A failed SetHostDirectory leaves no folder in use, so the answer is Result_Fatal and not
    // Result_NoExists, which line by line below is what a folder without the file gives.
    EXPECT_EQ(Open("f", &info, kAccessRead), Result_Fatal) << "no folder set yet";
    ASSERT_TRUE(SetHostDirectory(missing.c_str(), true));
    // Made at once, so that it is locked from the start.
    EXPECT_TRUE(folder.Exists("a/b/c"));
    uint32_t count = 9;
    EXPECT_EQ(ReadDir("/home", nullptr, &count), Result_Ok);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Check(1, 1, &count), Result_Ok);
    EXPECT_EQ(Open("f", &info, kAccessRead), Result_NoExists);
    ASSERT_EQ(Create("f", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    EXPECT_FALSE(folder.Exists("a/b/c/f")) << "a created file appears with its first write";
    // Opening for writing and closing is enough to bring the file to the host, even though no byte
    // was written.
    ASSERT_EQ(Open("f", &info, kAccessWrite), Result_Ok);
    ASSERT_EQ(Close(&info), Result_Ok);
    EXPECT_TRUE(folder.Exists("a/b/c/f"));
    folder.Write("a/b/c/.nand-save.3.tmp", {1});
    folder.Write("a/b/c/.other.tmp", {2});
    folder.Write("a/b/c/save", {3});
    // Taking the folder again clears leftovers, judged by name: .nand-save.3.tmp matches the
    // program's own temporary files, .other.tmp does not.
    ASSERT_TRUE(SetHostDirectory(missing.c_str(), false));
    EXPECT_FALSE(folder.Exists("a/b/c/.nand-save.3.tmp")) << "leftovers of an interrupted write go";
    EXPECT_TRUE(folder.Exists("a/b/c/.other.tmp")) << "what others left stays";
    EXPECT_TRUE(folder.Exists("a/b/c/save"));
}

// The save folder removed, or a file put in its place, while a program uses
// it: a write fails, and what keeps the folder from use can be named.
TEST(ConsoleNANDHost, AFolderGoneOrReplacedByAFileIsNamed)
{
    ScratchFolder folder;
    const std::string dir = folder.File("saves");
    ASSERT_TRUE(SetHostDirectory(dir.c_str(), true));
    EXPECT_EQ(FolderProblem(), "");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(FolderProblem(), "the save folder " + dir + " is gone");
    // Any failure will do here, so the exact code is not checked.
    EXPECT_NE(Create("save.0", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    folder.Write("saves", {1});
    EXPECT_EQ(FolderProblem(), "the save folder " + dir + " is not a folder");
    EXPECT_NE(Create("save.0", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(folder.Read("saves", bytes));
    // A refused Create must not have replaced or emptied the file that now stands at the folder's
    // path.
    EXPECT_EQ(bytes, std::vector<uint8_t>{1}) << "the file left alone";
}

// --- A writer killed at any point leaves the old or the new file whole -------

namespace
{
// Both values are set in the child after the fork, so the parent's copies do not change.
Step g_eKillStep;
int g_iKillAfterWrites = -1;

// For TempWritten the count goes down by one at each such step and the kill comes when it reaches
// 0: a count of 9 kills at the ninth. At the other steps the count is ignored and the first visit
// kills.
void KillAtStep(Step step)
{
    if (step == g_eKillStep && (step != Step::TempWritten || --g_iKillAfterWrites == 0))
    {
        // SIGKILL cannot be caught, so no destructor or buffered write gets to run, as when a
        // program is ended by force.
        std::raise(SIGKILL);
    }
}

// A forked child of this threaded program could wait for ever on a lock
// another thread held at the fork: the alarm ends it, and its test fails.
constexpr unsigned kChildSeconds = 120;

// Writes `bytes` to "save.0" in a child process that kills itself at a step
// (or is killed by the parent after `delayMicros`), and returns how it ended.
int WriteInChild(const std::string& folder, const std::vector<uint8_t>& bytes, Step step, int writes, int delayMicros)
{
    const pid_t child = fork();
    if (child == 0)
    {
        alarm(kChildSeconds);
        // The parent must not be holding this folder, or the child is refused and ends with 3. The
        // codes 3 to 6 tell which stage failed.
        if (!SetHostDirectory(folder.c_str(), false))
        {
            _exit(3);
        }
        g_eKillStep = step;
        g_iKillAfterWrites = writes;
        // A negative delay means the child kills itself at the step. Otherwise no hook is
        // installed, and `step` and `writes` have no effect.
        if (delayMicros < 0)
        {
            SetStepHook(KillAtStep);
        }
        alignas(32) static uint8_t s_acCopy[kBlockSize];
        FileInfo info;
        const int32_t created = Create("save.0", kPermOwnerRead | kPermOwnerWrite, 0);
        if ((created != Result_Ok && created != Result_Exists) ||
            SafeOpen("save.0", &info, kAccessWrite, s_acCopy, sizeof(s_acCopy)) != Result_Ok)
        {
            _exit(4);
        }
        alignas(32) static uint8_t s_acPiece[kBlockSize];
        // Written one block at a time, through an aligned buffer, so that a kill can fall between
        // two pieces of the same save.
        for (size_t offset = 0; offset < bytes.size(); offset += kBlockSize)
        {
            const size_t n = std::min<size_t>(kBlockSize, bytes.size() - offset);
            std::memcpy(s_acPiece, bytes.data() + offset, n);
            if (Write(&info, s_acPiece, static_cast<uint32_t>(n)) != static_cast<int32_t>(n))
            {
                _exit(5);
            }
        }
        // Ends with _exit so that the child does not run the parent's cleanup, such as removing
        // the scratch folder. A 0 means that the save went through and no kill came.
        _exit(SafeClose(&info) == Result_Ok ? 0 : 6);
    }
    if (delayMicros >= 0)
    {
        usleep(static_cast<useconds_t>(delayMicros));
        // If the child has already ended, its process id stays reserved until waitpid, so the
        // signal cannot reach another process.
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
} // namespace

TEST(ConsoleNANDKill, KilledWriterLeavesOldOrNewFileWhole)
{
    ScratchFolder folder;
    const std::vector<uint8_t> oldSave = ScratchPattern(0x40000, 10);
    const std::vector<uint8_t> newSave = ScratchPattern(0x40000, 11);
    folder.Write("save.0", oldSave);

    // The old file is expected up to and including TempFlushed, and the new one from Renamed on.
    // The three counts for TempWritten put the kill early, midway and late in the writing.
    const struct
    {
        Step step;
        int writes;
        bool expectNew;
    } points[] = {
        {Step::TempOpened, 0, false}, {Step::TempWritten, 1, false}, {Step::TempWritten, 9, false},
        {Step::TempWritten, 16, false}, {Step::TempFlushed, 0, false}, {Step::Renamed, 0, true},
        {Step::FolderFlushed, 0, true},
    };
    for (const auto& point : points)
    {
        // The last two points leave the new file in place, so the old one is put back before each
        // round.
        folder.Write("save.0", oldSave);
        const int status = WriteInChild(folder.Path(), newSave, point.step, point.writes, -1);
        // Proves that the kill point was reached. A child that finished, or failed on its way
        // there, would have exited with a code.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(point.step);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(folder.Read("save.0", bytes));
        EXPECT_EQ(bytes, point.expectNew ? newSave : oldSave) << static_cast<int>(point.step) << " " << point.writes;
    }

    // Killed from outside at whatever point it has reached.
    for (int delay : {0, 200, 1000, 3000, 10000, 30000})
    {
        folder.Write("save.0", oldSave);
        // The step and count are mere fillers here, as the delay decides. How far the child got is
        // unknown, so either whole file is accepted below.
        WriteInChild(folder.Path(), newSave, Step::TempOpened, 0, delay);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(folder.Read("save.0", bytes));
        EXPECT_TRUE(bytes == oldSave || bytes == newSave) << "torn file after " << delay << " us";
    }

    // The next start clears what the killed writers left behind.
    ASSERT_TRUE(SetHostDirectory(folder.Path().c_str(), false));
    // Counted from the host folder itself, because ReadDir leaves temporary files out.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(ConsoleNANDKill, KilledFirstSaveLeavesNoFileOrTheWholeNewOne)
{
    ScratchFolder folder;
    const std::vector<uint8_t> newSave = ScratchPattern(0x40000, 12);
    // A missing file is a fair outcome when there was no older save, but one that is there must be
    // whole. It is then removed, so the next round is a first save again.
    const auto check = [&](const std::string& when) {
        std::vector<uint8_t> bytes;
        if (folder.Read("save.0", bytes))
        {
            EXPECT_EQ(bytes, newSave) << when;
        }
        std::remove(folder.File("save.0").c_str());
    };
    for (Step step : {Step::TempOpened, Step::TempWritten, Step::TempFlushed, Step::Renamed})
    {
        // The count of 3 matters only for TempWritten, where it leaves a temporary file with part
        // of the data.
        const int status = WriteInChild(folder.Path(), newSave, step, 3, -1);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(step);
        // The name may appear with the rename and not before, so a cut-off first save looks as if
        // it had not been made.
        EXPECT_EQ(folder.Exists("save.0"), step == Step::Renamed) << static_cast<int>(step);
        check("at step " + std::to_string(static_cast<int>(step)));
    }
    for (int delay : {0, 100, 200, 500, 1000, 3000, 10000})
    {
        WriteInChild(folder.Path(), newSave, Step::TempOpened, 0, delay);
        check("after " + std::to_string(delay) + " us");
    }
}

// --- One save folder, one program ------------------------------------------------

TEST(ConsoleNANDLock, ASecondProgramIsRefusedAndCostsTheFirstNothing)
{
    ScratchFolder folder;
    ASSERT_TRUE(SetHostDirectory(folder.Path().c_str(), false));
    // The first program is in the middle of a save.
    alignas(32) static uint8_t s_acCopy[kBlockSize];
    alignas(32) static uint8_t s_acData[64];
    std::memset(s_acData, 0x5A, sizeof(s_acData));
    ASSERT_EQ(Create("save.0", kPermOwnerRead | kPermOwnerWrite, 0), Result_Ok);
    FileInfo info;
    ASSERT_EQ(SafeOpen("save.0", &info, kAccessWrite, s_acCopy, sizeof(s_acCopy)), Result_Ok);
    // The data is written but not committed, so at the moment of the fork it exists only in the
    // first program's temporary file.
    ASSERT_EQ(Write(&info, s_acData, sizeof(s_acData)), 64);

    // A second program starts on the same folder.
    const pid_t child = fork();
    if (child == 0)
    {
        alarm(kChildSeconds);
        const bool taken = SetHostDirectory(folder.Path().c_str(), false);
        // 0 means refused here, which is the outcome wanted. In the second child below 0 means
        // that the folder was taken.
        _exit(taken ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program was let in";

    // A start clears leftover temporary files. The refused one must not have done so, or this
    // commit would find its data gone.
    ASSERT_EQ(SafeClose(&info), Result_Ok) << "the first program's save survives";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(folder.Read("save.0", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(64, 0x5A));

    // Once the first has let it go, the folder is free again.
    ScratchFolder other;
    // Taking another folder lets the first one go, and its lock with it.
    ASSERT_TRUE(SetHostDirectory(other.Path().c_str(), false));
    const pid_t next = fork();
    if (next == 0)
    {
        alarm(kChildSeconds);
        _exit(SetHostDirectory(folder.Path().c_str(), false) ? 0 : 1);
    }
    ASSERT_EQ(waitpid(next, &status, 0), next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
