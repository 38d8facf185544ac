// The resource watch over a fake device and files in memory whose write times the test sets,
// with a clock the test turns.

#include "utils/ResourceWatch.h"

#include "graphics/Program.h"
#include "io/NativeFileSystem.h"
#include "support/AllocationWatch.h"
#include "support/Expect.h"
#include "support/FakeDevice.h"
#include "support/MemoryFileSystem.h"
#include "support/TempFolder.h"
#include "utils/DefaultResourceProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using namespace Nimbrel;
using namespace Nimbrel::Utils;

namespace resource_watch_test {

// Each test gets its own memory file system, fake device and proxy that shares them, plus a watch
// over that proxy. Members are built in declaration order, so the proxy, `now` and `reports` exist
// before the watch's lambdas capture `this`.
class ResourceWatchTest : public ::testing::Test {
protected:
    ResourceWatchTest()
    {
        // The body runs only after every member is built, so the watch already exists when the
        // proxy gets its file system and device. The tests call Watch only after this.
        proxy->SetFileSystem(files.Get());
        proxy->SetGraphicsDevice(device.Get());
        // Every test starts with fx/color.cg declaring Red at write time 1. Each later Write in a
        // test passes a larger time than the one before.
        Write("fx/color.cg", "float Red;", 1);
    }

    // Replaces the bytes and sets the write time the memory file system will report, so the test
    // alone decides when a file has a new time.
    void Write(const std::string& path, const std::string& text, uint64_t time)
    {
        (*files)[path] = std::vector<uint8_t>(text.begin(), text.end());
        files->writeTimes[path] = time;
    }
    // Counts the "open r <path>" entries in the file system's log of operations. After the first
    // Watch this is 1, because building the program read the text once.
    int Opened(const std::string& path) const
    {
        return int(std::count(files->operations.begin(), files->operations.end(), "open r " + path));
    }
    // A program built from "float Red;" has a valid parameter named Red. A name it does not
    // declare gives a parameter that is not valid.
    bool Has(Graphics::Program* program, const char* uniform) { return program->GetParameter(uniform)->IsValid(); }

    Managed<Testing::MemoryFileSystem> files{new Testing::MemoryFileSystem()};
    Managed<Testing::FakeDevice> device{new Testing::FakeDevice()};
    Managed<ResourceProxy> proxy{new DefaultResourceProxy()};
    double now = 0;
    std::vector<std::string> reports;
    // The third argument is the poll interval in clock units. With 0.25, a poll at 0.2 reads
    // nothing and one at 0.3 reloads. Every message given to the reporter is appended to
    // `reports`.
    Managed<ResourceWatch> watch{new ResourceWatch(
        proxy.Get(), [this] { return now; }, 0.25, [this](const String& message) { reports.push_back(message.CStr()); })};
};

TEST_F(ResourceWatchTest, AChangedSourceRebuildsTheProgramAtTheNextPoll)
{
    // Watch builds the program at once and returns the entry index that Get and GetFiles take.
    const int entry = watch->Watch(ResourceType::Program, "fx/color.cg");
    Graphics::Program* first = watch->Get<Graphics::Program>(entry);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Has(first, "Red"));
    EXPECT_EQ(Opened("fx/color.cg"), 1);

    // Write time 2 is later than the 1 the fixture wrote, so the next poll sees a change.
    Write("fx/color.cg", "float Green;", 2);
    now = 0.2;  // before the interval has passed: nothing is read
    EXPECT_EQ(watch->Update(), 0);
    EXPECT_EQ(watch->Get<Graphics::Program>(entry), first);

    now = 0.3;
    // Update returns how many entries it rebuilt in this poll.
    EXPECT_EQ(watch->Update(), 1);
    Graphics::Program* second = watch->Get<Graphics::Program>(entry);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Has(second, "Green"));
    EXPECT_FALSE(Has(second, "Red"));
    // The text was read again, not taken from the cache, and the proxy now serves the new program.
    EXPECT_EQ(Opened("fx/color.cg"), 2);
    // The program the proxy hands out must be the rebuilt one, compared by address.
    Managed<Object> served(proxy->Get(ResourceType::Program, "fx/color.cg"));
    EXPECT_EQ(served.Get(), static_cast<Object*>(second));

    now = 0.6;  // unchanged files are not loaded again
    EXPECT_EQ(watch->Update(), 0);
    EXPECT_EQ(Opened("fx/color.cg"), 2);
    EXPECT_TRUE(reports.empty());
}

// Four polls over a broken source rebuild nothing, produce one report and keep serving the old
// program. A later good text then reloads without a second report.
TEST_F(ResourceWatchTest, ABrokenSourceKeepsTheLastGoodProgramAndIsReportedOnce)
{
    const int entry = watch->Watch(ResourceType::Program, "fx/color.cg");
    Graphics::Program* good = watch->Get<Graphics::Program>(entry);

    Write("fx/color.cg", "float2x9 Broken;", 2);
    // Every poll is at least 0.3 after the one before, so each one checks the file and sees the
    // broken text. Update stays at 0 and the report list grows only on the first.
    for (double t : {0.3, 0.6, 0.9, 1.2}) {
        now = t;
        EXPECT_EQ(watch->Update(), 0);
    }
    ASSERT_EQ(reports.size(), 1u);
    // rfind(prefix, 0) == 0 checks only that the message starts with this text. The compiler's own
    // message after the newline is not compared.
    EXPECT_EQ(reports[0].rfind("Descriptor 'fx/color.cg' could not be converted to an object: \n", 0), 0u) << reports[0];
    EXPECT_EQ(watch->Get<Graphics::Program>(entry), good);
    Managed<Object> served(proxy->Get(ResourceType::Program, "fx/color.cg"));
    EXPECT_EQ(served.Get(), static_cast<Object*>(good));

    // A good text with a newer time (3) is rebuilt at the next poll, and no new report is made.
    Write("fx/color.cg", "float Blue;", 3);
    now = 1.5;
    EXPECT_EQ(watch->Update(), 1);
    EXPECT_TRUE(Has(watch->Get<Graphics::Program>(entry), "Blue"));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ResourceWatchTest, FindsTheFilesWhereverTheHintsFoundThem)
{
    Write("common/color.cg", "float Common;", 1);
    Write("maps/tree.png", "", 1);
    const struct {
        const char* descriptor;
        std::vector<std::string> files;
    } cases[] = {
        {"fx/color.cg", {"fx/color.cg"}},
        {"color.cg{Path=fx}", {"fx/color.cg"}},
        // The hint written last is tried first; the folder where the open failed is not watched.
        {"color.cg{Path=fx; Path=common}", {"common/color.cg"}},
        {"color.cg{Path=missing; Path=fx}", {"fx/color.cg"}},
    };
    // Each descriptor is matched against the files the watch lists, in order, followed by the
    // extra file passed to Watch.
    for (const auto& c : cases) {
        // A proxy of its own for each case: the source text's request ("color.cg") is cached
        // whatever hints found it.
        Managed<ResourceProxy> fresh(new DefaultResourceProxy());
        fresh->SetFileSystem(files.Get());
        fresh->SetGraphicsDevice(device.Get());
        // A constant clock and no reporter are enough, because only GetFiles is called and Update
        // never is.
        ResourceWatch own(fresh.Get(), [] { return 0.0; });
        // The third argument names extra files to watch. They are listed after the ones the
        // descriptor's load opened.
        const int entry = own.Watch(ResourceType::Program, c.descriptor, {"notes.txt"});
        std::vector<std::string> files;
        for (const String& file : own.GetFiles(entry))
            files.push_back(file.CStr());
        std::vector<std::string> expected = c.files;
        expected.push_back("notes.txt");
        EXPECT_EQ(files, expected) << c.descriptor;
    }
}

// A descriptor naming two source files lists both files, and a change to either one rebuilds the
// program.
TEST_F(ResourceWatchTest, AProgramOfTwoFilesReloadsWhenEitherChanges)
{
    Write("fx/vertex.cg", "float V;", 1);
    Write("fx/pixel.cg", "float P;", 1);
    Write("fx/unused.cg", "float U;", 1);
    // Each part is "file:entry", separated by ";". GetFiles lists the files in the order the
    // descriptor names them.
    const int entry = watch->Watch(ResourceType::Program, "fx/vertex.cg:vsMain;fx/pixel.cg:psMain");
    Array<String> files = watch->GetFiles(entry);
    ASSERT_EQ(files.Count(), 2);
    EXPECT_STREQ(files[0].CStr(), "fx/vertex.cg");
    EXPECT_STREQ(files[1].CStr(), "fx/pixel.cg");

    // A file of the proxy's that the program never read does not reload it.
    Write("fx/unused.cg", "float W;", 2);
    now = 0.3;
    EXPECT_EQ(watch->Update(), 0);

    // Only the pixel file gets a newer time (2), and that alone is enough for one rebuild.
    Write("fx/pixel.cg", "float Q;", 2);
    now = 0.6;
    EXPECT_EQ(watch->Update(), 1);
    EXPECT_TRUE(Has(watch->Get<Graphics::Program>(entry), "Q"));
    // After the rebuild, the two files are listed once each, not added again.
    EXPECT_EQ(watch->GetFiles(entry).Count(), 2);
}

// 501 reloads in a row must leave the proxy's record count unchanged once the first, externally
// held program is dropped.
TEST_F(ResourceWatchTest, ReloadsFreeWhatTheyReplaced)
{
    const int entry = watch->Watch(ResourceType::Program, "fx/color.cg");
    Managed<Object> held(proxy->Get(ResourceType::Program, "fx/color.cg"));
    int records = 0;
    for (int i = 0; i <= 500; ++i) {
        // The text alternates and the write time rises by one each pass (2, 3, … 502). Together
        // with `now` stepping 0.3 past the 0.25 interval, every poll reloads.
        Write("fx/color.cg", i % 2 ? "float Red;" : "float Green;", uint64_t(i) + 2);
        now += 0.3;
        ASSERT_EQ(watch->Update(), 1) << "reload " << i;
        if (i == 0) {
            // The first program stays for whoever holds it, and goes with the last holder.
            EXPECT_EQ(held->GetRefCount(), 2);
            held.Set(nullptr);
        }
        // The count is sampled after the second reload, when the held first program has already
        // been released. From there it must stay flat, so each reload frees the program it
        // replaced.
        if (i == 1)
            records = proxy->GetRecordCount();
    }
    EXPECT_EQ(proxy->GetRecordCount(), records) << "the replaced programs are freed";
    EXPECT_EQ(watch->GetFiles(entry).Count(), 1);
}

// Real files in a temporary folder: 501 reloads must leave the process holding as many open file
// descriptors as after the first reload.
TEST(ResourceWatch, AFileReloadedManyTimesKeepsTheOpenDescriptors)
{
    Testing::TempFolder folder;
    folder.Write("color.cg", "float Red;");
    // The trailing "/" on the root lets "color.cg" be joined straight onto the folder path.
    Managed<IO::FileSystem> files(IO::NativeFileSystem::Create((folder.Path() + "/").c_str()));
    Managed<Testing::FakeDevice> device(new Testing::FakeDevice());
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    proxy->SetFileSystem(files.Get());
    proxy->SetGraphicsDevice(device.Get());
    double now = 0;
    ResourceWatch watch(proxy.Get(), [&] { return now; });
    watch.Watch(ResourceType::Program, "color.cg");
    // Counts the entries of /proc/self/fd, the process's open descriptors on Linux. The iterator's
    // own descriptor is counted in every call alike, so two counts can be compared.
    auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    // Base for the write times set below. Each pass moves the time to the base plus i seconds, so
    // no two passes share a time.
    const auto written = std::filesystem::last_write_time(folder / "color.cg");
    long steady = 0;
    for (int i = 1; i <= 501; ++i) {
        folder.Write("color.cg", i % 2 ? "float Green;" : "float Red;");
        // Write times a second apart, whatever the file system's clock resolution.
        std::filesystem::last_write_time(folder / "color.cg", written + std::chrono::seconds(i));
        // The clock gains a second per pass, so every Update is a poll.
        now += 1.0;
        ASSERT_EQ(watch.Update(), 1) << "reload " << i;
        // Sampled after the first reload, so any descriptor that stays open across reloads is
        // already counted.
        if (i == 1)
            steady = descriptors();
    }
    // The same count after 500 more reloads means reloading opens no descriptor it does not close.
    EXPECT_EQ(descriptors(), steady);
}

TEST_F(ResourceWatchTest, FramesBetweenPollsDoNotAllocate)
{
    // Watch is called before the AllocationWatch exists, so the first build's allocations are not
    // counted.
    watch->Watch(ResourceType::Program, "fx/color.cg");
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "no allocation hooks without AddressSanitizer";
    Testing::AllocationWatch allocations;
    for (int frame = 0; frame < 10; ++frame) {
        // `now` runs from 0 to 0.09, all under the 0.25 interval. No Update polls, so each one
        // must only read the clock and return.
        now = frame * 0.01;
        watch->Update();
    }
    EXPECT_EQ(allocations.AllocationCount(), 0u);
}

TEST_F(ResourceWatchTest, WatchingNeedsAProxyAndAClock)
{
    // The constructor checks its arguments and throws with these messages. A default-constructed
    // Clock is empty.
    EXPECT_THROW_MESSAGE(ResourceWatch(nullptr, [] { return 0.0; }), "ResourceWatch: No ResourceProxy given");
    EXPECT_THROW_MESSAGE(ResourceWatch(proxy.Get(), ResourceWatch::Clock()), "ResourceWatch: No clock given");
    // No entry was watched on the fixture's watch, so index 0 is refused.
    EXPECT_THROW_MESSAGE(watch->Get(0), "ResourceWatch: Invalid entry");
}

}  // namespace resource_watch_test
