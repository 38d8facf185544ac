/*
 * Tests the read-only zip file system: opening entries by case-insensitive paths, listing folders,
 * refusing non-archives, and turning damaged or hostile archives into exceptions with set
 * messages. Archives come from the zip writer (MakeZip), from hand-assembled Zip64 bytes
 * (MakeZip64), or from a fuzzer fixture. The offset helpers walk the end record, then the central
 * directory, then local headers. The damage lambdas use them to patch chosen fields in place. Each
 * test wraps the bytes in a memory stream and checks both the data or message and the stream's
 * reference count, so no reference is left behind.
 */
#include "utils/loaders/ZipFileSystem.h"

#include "io/Buffer.h"
#include "io/FileInfo.h"
#include "io/NativeFileSystem.h"
#include "support/AllocationWatch.h"
#include "support/Expect.h"
#include "support/FixtureFile.h"
#include "support/StreamText.h"
#include "support/TempFolder.h"
#include "utils/BufferStream.h"
#include "utils/DefaultResourceProxy.h"
#include "utils/Resource.h"
#include "utils/SubFileSystem.h"
#include "writers/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

using namespace Nimbrel;
using namespace Nimbrel::Utils;
using namespace Nimbrel::Utils::Loaders;

namespace zip_file_system_test {

using Bytes = std::vector<uint8_t>;

// Header id of the Zip64 extended-information extra field, which holds the 64-bit sizes.
constexpr uint16_t Zip64ExtraId = 0x0001;

// One entry to archive; `name` is borrowed, so the string it points at must outlive the MakeZip
// call.
struct Entry {
    const char* name;
    std::string data;
    int method;  // 0 stored, Z_DEFLATED
};

// An archive written by minizip's zip writer, every entry with the given time.
Bytes MakeZip(const std::vector<Entry>& entries, const Writers::ZipTime& time = {})
{
    // The writer works on a path, so the archive goes through a temporary folder and is read back
    // as bytes.
    Testing::TempFolder temp;
    std::vector<Writers::ZipEntry> written;
    for (const Entry& entry : entries)
        written.push_back({entry.name, entry.data, entry.method == Z_DEFLATED});
    Writers::WriteZip(temp / "made.zip", written, {time});
    std::string bytes = temp.Read("made.zip");
    return Bytes(bytes.begin(), bytes.end());
}

Managed<IO::Stream> StreamOver(const Bytes& bytes)
{
    // The buffer is sized to the archive exactly, so the stream's end is the archive's end, which
    // the end-record helpers rely on.
    Managed<IO::Buffer> buffer(new IO::Buffer(static_cast<int64_t>(bytes.size())));
    // An empty vector may return a null data pointer, and memcpy with a null pointer is undefined
    // even for zero bytes.
    if (!bytes.empty())
        std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    return Managed<IO::Stream>(new BufferStream(buffer.Get()));
}

using Testing::ReadAll;

// The message of what opening the entry at `path` of the archive throws; empty if nothing does.
String OpeningError(IO::Stream* archive, const char* path)
{
    // Construction sits inside the try as well, so an archive that fails to open yields its
    // message too; both Managed handles are released during unwinding.
    try {
        Managed<ZipFileSystem> zip(new ZipFileSystem(archive));
        Managed<IO::Stream> file(zip->OpenFile(path, IO::FileModeRead));
    } catch (const Exception& error) {
        return error.GetMessage();
    }
    return String();
}

uint32_t Get32(const Bytes& bytes, size_t at)
{
    // The top byte is widened first, because a byte of 0x80 or more shifted 24 places as an int
    // would reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
uint16_t Get16(const Bytes& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void Put32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Where the pieces of an archive without comment lie.
size_t EndRecord(const Bytes& bytes)
{
    // The end record is 22 bytes when the archive comment is empty, so it starts 22 bytes before
    // the end.
    return bytes.size() - 22;
}
size_t CentralHeader(const Bytes& bytes, int index)
{
    // Offset 16 of the end record holds where the central directory starts.
    size_t at = Get32(bytes, EndRecord(bytes) + 16);
    // Walks records one by one, so every record before `index` must be intact. Each record is 46
    // fixed bytes plus its name, extra and comment lengths. For example, a first record named
    // "a.txt" with no extra or comment puts the second one 51 bytes later.
    for (int i = 0; i < index; ++i)
        at += 46 + Get16(bytes, at + 28) + Get16(bytes, at + 30) + Get16(bytes, at + 32);
    return at;
}
size_t LocalHeader(const Bytes& bytes, int index)
{
    // Offset 42 of a central record holds the offset of the entry's local header.
    return Get32(bytes, CentralHeader(bytes, index) + 42);
}
size_t EntryData(const Bytes& bytes, int index)
{
    size_t local = LocalHeader(bytes, index);
    // The data follows the 30-byte local header, its name and its extra field; these lengths sit
    // at 26 and 28 and may differ from the central record's.
    return local + 30 + Get16(bytes, local + 26) + Get16(bytes, local + 28);
}

// Sets the sizes or the method in both headers of an entry, as a consistent forgery would.
void SetSizes(Bytes& bytes, int index, uint32_t compressed, uint32_t uncompressed)
{
    // Central records keep the compressed size at 20 and uncompressed at 24; local headers keep
    // them at 18 and 22. All four are written so neither header gives the forgery away.
    Put32(bytes, CentralHeader(bytes, index) + 20, compressed);
    Put32(bytes, CentralHeader(bytes, index) + 24, uncompressed);
    Put32(bytes, LocalHeader(bytes, index) + 18, compressed);
    Put32(bytes, LocalHeader(bytes, index) + 22, uncompressed);
}
void SetMethod(Bytes& bytes, int index, uint16_t method)
{
    // The method field sits at 10 in the central record and at 8 in the local header.
    Put16(bytes, CentralHeader(bytes, index) + 10, method);
    Put16(bytes, LocalHeader(bytes, index) + 8, method);
}

const std::string StoredText = "stored text, kept as it is";
// Each of the 200 lines is 36 bytes, giving 7200 bytes of only seven distinct lines, which deflate
// shrinks well below the stored size.
const std::string DeflatedText = [] {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i % 7) + " of a text that deflates well\n";
    return text;
}();

Bytes SampleZip()
{
    return MakeZip({{"a.txt", StoredText, 0}, {"dir/b.txt", DeflatedText, Z_DEFLATED}, {"empty", "", Z_DEFLATED}});
}


TEST(ZipFileSystem, ReadsStoredAndDeflatedEntriesWithNamesInAnyCase)
{
    // The archive holds a stored entry, a deflated one in a folder, and an empty deflated one, so
    // each read path is covered.
    Managed<IO::Stream> archive = StreamOver(SampleZip());
    Managed<ZipFileSystem> zip(new ZipFileSystem(archive.Get()));
    // Dropping the test's reference means the reads below succeed only because the file system
    // holds its own.
    archive.Set(nullptr);  // the file system keeps its stream

    struct Case {
        const char* path;
        const std::string& content;
    };
    const std::string none;
    // Mixed case and a leading "./" must reach the same entries, and "a.txt" comes again last to
    // show an entry can be reopened after others were read.
    for (const Case& c : {Case{"a.txt", StoredText}, Case{"A.TXT", StoredText}, Case{"dir/b.txt", DeflatedText},
                          Case{"./Dir/B.txt", DeflatedText}, Case{"empty", none}, Case{"a.txt", StoredText}}) {
        Managed<IO::Stream> file(zip->OpenFile(c.path, IO::FileModeRead));
        EXPECT_TRUE(file->IsReadable() && file->IsSeekable() && !file->IsWriteable());
        EXPECT_EQ(ReadAll(*file), c.content) << c.path;
    }

    EXPECT_THROW_MESSAGE(zip->OpenFile("./missing.txt", IO::FileModeRead),
                         "Couldn't locate file in zip-archive: missing.txt");
    // A folder is not an entry, so it is not found as a file.
    EXPECT_THROW_MESSAGE(zip->OpenFile("dir", IO::FileModeRead), "Couldn't locate file in zip-archive: dir");
    // Only read mode is accepted; write and append fail before any lookup.
    for (IO::FileMode mode : {IO::FileModeWrite, IO::FileModeAppend})
        EXPECT_THROW_MESSAGE(zip->OpenFile("a.txt", mode),
                             "ZipFileSystem::OpenFile: Invalid FileMode; this FileSystem is Read-Only");

    EXPECT_THROW_MESSAGE(zip->DeleteFile("a.txt"), "FileSystem can not delete files.");
    EXPECT_THROW_MESSAGE(zip->MoveFile("a.txt", "b"), "FileSystem can not move files.");
    EXPECT_THROW_MESSAGE(zip->CreateDirectory("d"), "FileSystem can not create directories.");
    EXPECT_THROW_MESSAGE(zip->DeleteDirectory("d"), "FileSystem can not delete directories.");
    EXPECT_THROW_MESSAGE(zip->MoveDirectory("d", "e"), "FileSystem can not move directories.");
}

TEST(ZipFileSystem, ListsTheFilesAndFoldersDirectlyInAFolder)
{
    // 2024-05-06 07:08:10, which the archive keeps without a zone, in ticks since 1601.
    const Writers::ZipTime time{10, 8, 7, 6, 4, 2024};
    // The expected FileInfo time for the ZipTime above, in the unit the comment states.
    const uint64_t ticks = 133594528900000000;
    // "data/" is an explicit folder entry and so carries the time; "more" and "data/sync" exist
    // only through longer names.
    Managed<ZipFileSystem> zip(new ZipFileSystem(StreamOver(MakeZip(
        {{"top.txt", "t", 0}, {"data/", "", 0}, {"data/floor.cg", "f", Z_DEFLATED}, {"data/sync/syncdata.bin", "s", 0},
         {"data/sync/gui_layout.xml", "g", 0}, {"more/deep/x.png", "x", 0}},
        time)).Get()));

    struct Listed {
        std::string path;
        bool directory;
        uint64_t time;
        // Defaulted comparison lets whole listings be compared in one EXPECT_EQ; it needs C++20.
        bool operator==(const Listed&) const = default;
    };
    struct Case {
        const char* folder;
        std::vector<Listed> expected;
    };
    // Folders the archive only implies have no time of their own.
    const Case cases[] = {
        {"", {{"top.txt", false, ticks}, {"data", true, ticks}, {"more", true, 0}}},
        {".", {{"top.txt", false, ticks}, {"data", true, ticks}, {"more", true, 0}}},
        {"data", {{"data/floor.cg", false, ticks}, {"data/sync", true, 0}}},
        {"./DATA/sync/", {{"DATA/sync/syncdata.bin", false, ticks}, {"DATA/sync/gui_layout.xml", false, ticks}}},
        {"more", {{"more/deep", true, 0}}},
        {"missing", {}},
        {"top.txt", {}},
    };
    for (const Case& c : cases) {
        Array<IO::FileInfo*> files;
        zip->GetFiles(c.folder, files);
        std::vector<Listed> listed;
        for (IO::FileInfo* file : files) {
            // Every listed item is read-only and reports its one stored time as both creation and
            // last write.
            EXPECT_TRUE(file->IsReadOnly());
            EXPECT_EQ(file->GetCreationTime(), file->GetLastWriteTime());
            listed.push_back({file->GetPath().CStr(), file->IsDirectory(), file->GetLastWriteTime()});
            // GetFiles hands out FileInfo objects that the caller deletes.
            delete file;
        }
        EXPECT_EQ(listed, c.expected) << "folder \"" << c.folder << "\"";
    }

    // A name with a NUL in it (found by the fuzzer) is one no path can open: it is not listed.
    const std::vector<uint8_t> found = Testing::ReadFixture("fuzz/zip/listing-name-with-nul.zip");
    Managed<ZipFileSystem> damaged(new ZipFileSystem(StreamOver(Bytes(found.begin(), found.end())).Get()));
    Array<IO::FileInfo*> files;
    damaged->GetFiles("", files);
    std::vector<std::string> paths;
    for (IO::FileInfo* file : files) {
        paths.push_back(file->GetPath().CStr());
        delete file;
    }
    // The name with the NUL is left out while the other names of the fixture are still listed.
    EXPECT_EQ(paths, (std::vector<std::string>{"data", "empty"}));
}

TEST(ZipFileSystem, NonArchiveIsRefusedWithTheStreamWhereItWas)
{
    // A non-zip text and an empty stream, which has no room for an end record at all.
    for (const std::string& text : {std::string("just some text, certainly no zip archive at all"), std::string()}) {
        Managed<IO::Stream> stream = StreamOver(Bytes(text.begin(), text.end()));
        // The stream is moved off its start so the check below can show a failed open puts it
        // back; for the empty text the target is 0.
        int start = stream->Seek(0, text.size() / 2);
        EXPECT_THROW_MESSAGE(ZipFileSystem(stream.Get()), "Could not open Zip-archive");
        EXPECT_EQ(stream->GetPosition(), start);
        // The failed constructor must not keep a reference to the stream.
        EXPECT_EQ(stream->GetRefCount(), 1);
    }
}

TEST(ZipFileSystem, HostileArchivesEndInExceptions)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* path;
        const char* message;
    };
    const char* notOpened = "Could not open Zip-archive";
    const std::vector<Case> cases = {
        {"cut to nothing", [](Bytes& b) { b.clear(); }, "a.txt", notOpened},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "a.txt", notOpened},
        {"last byte missing", [](Bytes& b) { b.pop_back(); }, "a.txt", notOpened},
        {"central directory cut in the middle",
         [](Bytes& b) {
             // Removing 30 bytes from inside the second record shifts everything after it, so the
             // directory no longer fits where the end record says.
             size_t middle = CentralHeader(b, 1) + 10;
             b.erase(b.begin() + static_cast<long>(middle), b.begin() + static_cast<long>(middle) + 30);
         },
         "a.txt", notOpened},
        {"central directory offset past the end", [](Bytes& b) { Put32(b, EndRecord(b) + 16, 0x7FFFFF00); }, "a.txt",
         notOpened},
        {"more entries claimed than the directory holds",
         [](Bytes& b) {
             // Both entry counts claim 40 against the 3 records present; the archive still opens,
             // and a lookup that walks past the real records must not read beyond them.
             Put16(b, EndRecord(b) + 8, 40);
             Put16(b, EndRecord(b) + 10, 40);
         },
         "missing", "Couldn't locate file in zip-archive: missing"},
        {"broken signature of a later directory entry", [](Bytes& b) { b[CentralHeader(b, 1)] ^= 0xFF; }, "dir/b.txt",
         "Couldn't locate file in zip-archive: dir/b.txt"},
        {"stored entry claiming 2 GiB", [](Bytes& b) { SetSizes(b, 0, 0x7FFFFFF0, 0x7FFFFFF0); }, "a.txt",
         "Zip entry claims an impossible size: a.txt"},
        {"stored entry larger than its data",
         [](Bytes& b) { SetSizes(b, 0, static_cast<uint32_t>(StoredText.size()), 0x100000); }, "a.txt",
         "Zip entry claims an impossible size: a.txt"},
        {"deflated entry beyond what deflate can give",
         [](Bytes& b) { SetSizes(b, 1, Get32(b, CentralHeader(b, 1) + 20), 0x7FFFFFF0); }, "dir/b.txt",
         "Zip entry claims an impossible size: dir/b.txt"},
        {"size beyond what a buffer holds",
         [](Bytes& b) { SetSizes(b, 1, Get32(b, CentralHeader(b, 1) + 20), 0xFFFFFFF0); }, "dir/b.txt",
         "Zip entry claims an impossible size: dir/b.txt"},
        {"compressed data past the end of the archive",
         [](Bytes& b) { SetSizes(b, 1, 0x100000, static_cast<uint32_t>(DeflatedText.size())); }, "dir/b.txt",
         "Zip entry claims an impossible size: dir/b.txt"},
        {"local header past the end", [](Bytes& b) { Put32(b, CentralHeader(b, 0) + 42, 0x7FFFFF00); }, "a.txt",
         "Couldn't open file in zip-archive: a.txt"},
        {"local header of another entry", [](Bytes& b) { Put32(b, CentralHeader(b, 0) + 42, 7); }, "a.txt",
         "Couldn't open file in zip-archive: a.txt"},
        {"bzip2 entry", [](Bytes& b) { SetMethod(b, 1, 12); }, "dir/b.txt",
         "Unsupported compression method 12 (bzip2) in zip entry: dir/b.txt"},
        {"LZMA entry", [](Bytes& b) { SetMethod(b, 1, 14); }, "dir/b.txt",
         "Unsupported compression method 14 (LZMA) in zip entry: dir/b.txt"},
        {"entry of a method nobody defined", [](Bytes& b) { SetMethod(b, 0, 200); }, "a.txt",
         "Unsupported compression method 200 (unknown) in zip entry: a.txt"},
        {"encrypted entry", [](Bytes& b) { b[CentralHeader(b, 0) + 8] |= 1; }, "a.txt",
         "Unsupported encryption (traditional PKWARE) in zip entry: a.txt"},
        {"AES-encrypted entry", [](Bytes& b) { SetMethod(b, 1, 99); }, "dir/b.txt",
         "Unsupported encryption (AES) in zip entry: dir/b.txt"},
        {"deflated data cut short",
         [](Bytes& b) {
             // Halving only the compressed size makes inflate run out of input before producing
             // the claimed 7200 bytes.
             uint32_t compressed = Get32(b, CentralHeader(b, 1) + 20);
             SetSizes(b, 1, compressed / 2, static_cast<uint32_t>(DeflatedText.size()));
         },
         "dir/b.txt", "Couldn't read in from zip-archive: dir/b.txt"},
        {"flipped byte in stored data", [](Bytes& b) { b[EntryData(b, 0) + 3] ^= 0x20; }, "a.txt",
         "Couldn't close file in zip-archive: a.txt"},
        {"wrong checksum in both headers",
         [](Bytes& b) {
             // The CRC sits at 16 in the central record and at 14 in the local header; changing
             // both leaves no disagreement between the headers for the reader to notice.
             Put32(b, CentralHeader(b, 1) + 16, 0x12345678);
             Put32(b, LocalHeader(b, 1) + 14, 0x12345678);
         },
         "dir/b.txt", "Couldn't close file in zip-archive: dir/b.txt"},
    };
    // Every case damages its own copy of one sample, so the cases do not affect each other.
    const Bytes sample = SampleZip();
    for (const Case& c : cases) {
        Bytes bytes = sample;
        c.damage(bytes);
        Managed<IO::Stream> stream = StreamOver(bytes);
        const String message = OpeningError(stream.Get(), c.path);
        EXPECT_STREQ(message.CStr(), c.message) << c.what;
        // Whatever the failure, the stream ends with only the test's reference.
        EXPECT_EQ(stream->GetRefCount(), 1) << c.what;
    }
}

TEST(ZipFileSystem, ExactCaseWinsOverNamesThatDifferOnlyInCase)
{
    Managed<IO::Stream> archive = StreamOver(
        MakeZip({{"Index.html", "upper", 0}, {"index.html", "lower", Z_DEFLATED}, {"INDEX.HTML", "shout", 0}}));
    Managed<ZipFileSystem> zip(new ZipFileSystem(archive.Get()));
    struct Case {
        const char* path;
        const char* content;
    };
    // "iNDEX.html" matches none of the three exactly, so the case-insensitive fallback chooses;
    // the expected "upper" fixes which one.
    for (const Case& c : {Case{"index.html", "lower"}, Case{"Index.html", "upper"}, Case{"INDEX.HTML", "shout"},
                          Case{"./index.html", "lower"}, Case{"iNDEX.html", "upper"}}) {
        Managed<IO::Stream> file(zip->OpenFile(c.path, IO::FileModeRead));
        EXPECT_EQ(ReadAll(*file), c.content) << c.path;
    }
}

// A memory stream that counts the bytes read from it.
class CountingStream : public BufferStream {
public:
    using BufferStream::BufferStream;
    // Adds whatever the base read reports, ignoring zero or negative results, so `bytesRead`
    // counts only data actually delivered.
    int Read(void* data, int size, int count) override
    {
        int moved = BufferStream::Read(data, size, count);
        if (moved > 0)
            bytesRead += moved;
        return moved;
    }
    int64_t bytesRead = 0;
};

TEST(ZipFileSystem, OpeningAnEntryDoesNotWalkTheDirectoryAgain)
{
    std::vector<Entry> entries;
    std::vector<std::string> names;
    // The names are filled in completely before any c_str is taken, so no later growth of the
    // vector can move the strings the entries point at.
    for (int i = 0; i < 2000; ++i)
        names.push_back("folder/entry" + std::to_string(i) + ".txt");
    for (int i = 0; i < 2000; ++i)
        entries.push_back({names[static_cast<size_t>(i)].c_str(), "entry " + std::to_string(i), Z_DEFLATED});
    const Bytes bytes = MakeZip(entries);
    Managed<IO::Buffer> buffer(new IO::Buffer(static_cast<int64_t>(bytes.size())));
    std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    Managed<CountingStream> stream(new CountingStream(buffer.Get()));
    Managed<ZipFileSystem> zip(new ZipFileSystem(stream.Get()));

    // The directory alone is larger than 100 KB; one entry with its two headers is not 1 KB.
    ASSERT_GT(bytes.size(), 100000u);
    for (int i : {1999, 0, 1000, 1999}) {
        const int64_t before = stream->bytesRead;
        // The upper-case "FOLDER" also exercises the case-insensitive lookup on a large directory.
        Managed<IO::Stream> file(zip->OpenFile(("FOLDER/entry" + std::to_string(i) + ".txt").c_str(), IO::FileModeRead));
        EXPECT_EQ(ReadAll(*file), "entry " + std::to_string(i));
        // Under 1024 bytes per open means only that entry's headers and data were read, not the
        // directory again.
        EXPECT_LT(stream->bytesRead - before, 1024) << i;
    }
}

TEST(ZipFileSystem, BufferGrowsWithWhatDecompressesNotWithTheClaim)
{
    // The largest-allocation measure exists only where AddressSanitizer provides the hooks.
    if (!Testing::AllocationWatch::Available())
        GTEST_SKIP() << "allocation hooks need AddressSanitizer";
    // Noise deflates to about its own size, so the claimed gigabyte is within what deflate
    // could give from that much data.
    std::string noise(1 << 20, '\0');
    // A linear congruential generator keeps the noise the same on every run while leaving it
    // nearly incompressible.
    uint32_t seed = 99;
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    Bytes bytes = MakeZip({{"noise.bin", noise, Z_DEFLATED}});
    const uint32_t compressed = Get32(bytes, CentralHeader(bytes, 0) + 20);
    // Claims 1 GiB from about 1 MiB of real data.
    SetSizes(bytes, 0, compressed, 1u << 30);
    // About 1032 output bytes per compressed byte is deflate's ceiling, so the claim passes the
    // plausibility check and only inflating can show it is false.
    ASSERT_LT(1u << 30, (uint64_t{compressed} + 1) * 1032);

    Managed<IO::Stream> archive = StreamOver(bytes);
    Managed<ZipFileSystem> zip(new ZipFileSystem(archive.Get()));
    Testing::AllocationWatch watch;
    // Inflation ends after about 1 MiB, short of the claim, so the read fails.
    EXPECT_THROW_MESSAGE(zip->OpenFile("noise.bin", IO::FileModeRead),
                         "Couldn't read in from zip-archive: noise.bin");
    // The read buffer must have grown with the output instead of being allocated at the claimed
    // size.
    EXPECT_LT(watch.LargestAllocation(), size_t{16} << 20);
}

// Zip64 archives as other writers make them, byte by byte: the 32-bit sizes hold 0xFFFFFFFF
// and the real ones stand in the Zip64 extra field of the central directory, the local
// header having either the same (as written in one go) or zeros and a data descriptor after
// the data (as written by a streaming writer). Optionally the archive ends in the Zip64 end
// records too.
struct Zip64Layout {
    // Sets bit 3 of the flags, zeros the local CRC and sizes, and writes a data descriptor after
    // the data.
    bool streaming = false;
    // Adds the Zip64 end record and locator and marks the classic end record's fields as 0xFFFF or
    // 0xFFFFFFFF.
    bool zip64End = false;
    bool sizesInExtra = true;  // false: the 0xFFFFFFFF sizes have no extra field to go with
};

Bytes Deflated(const std::string& data)
{
    z_stream deflater{};
    // The negative window bits give raw deflate without a zlib header, which is what zip entries
    // store.
    EXPECT_EQ(deflateInit2(&deflater, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the output so one Z_FINISH call always completes; the vector is then
    // trimmed to what was written.
    Bytes out(deflateBound(&deflater, static_cast<uLong>(data.size())));
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = out.data();
    deflater.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    out.resize(deflater.total_out);
    deflateEnd(&deflater);
    return out;
}

Bytes MakeZip64(const std::vector<Entry>& entries, const Zip64Layout& layout)
{
    Bytes out, directory;
    auto put = [](Bytes& to, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (const Entry& entry : entries) {
        const Bytes data = entry.method ? Deflated(entry.data) : Bytes(entry.data.begin(), entry.data.end());
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        const uint16_t nameLength = static_cast<uint16_t>(std::strlen(entry.name));
        Bytes extra;
        // The Zip64 extra field lists the uncompressed size before the compressed one, 16 bytes of
        // data after its 4-byte header.
        if (layout.sizesInExtra) {
            put(extra, Zip64ExtraId, 2);
            put(extra, 16, 2);
            put(extra, entry.data.size(), 8);
            put(extra, data.size(), 8);
        }
        const uint64_t local = out.size();
        put(out, 0x04034b50, 4);
        // 45 is the version needed for Zip64.
        put(out, 45, 2);
        put(out, layout.streaming ? 8 : 0, 2);
        put(out, static_cast<uint64_t>(entry.method), 2);
        put(out, 0, 4);  // time and date
        put(out, layout.streaming ? 0 : crc, 4);
        // The 0xFFFFFFFF sizes send the reader to the extra field; a streaming header has zeros
        // because the sizes follow the data.
        put(out, layout.streaming ? 0 : 0xFFFFFFFF, 4);
        put(out, layout.streaming ? 0 : 0xFFFFFFFF, 4);
        put(out, nameLength, 2);
        // A streamed local header carries no extra field, though its central record still does.
        put(out, layout.streaming ? 0 : extra.size(), 2);
        out.insert(out.end(), entry.name, entry.name + nameLength);
        if (!layout.streaming)
            out.insert(out.end(), extra.begin(), extra.end());
        out.insert(out.end(), data.begin(), data.end());
        if (layout.streaming) {
            // The descriptor uses 8-byte sizes, compressed first, as Zip64 requires.
            put(out, 0x08074b50, 4);
            put(out, crc, 4);
            put(out, data.size(), 8);
            put(out, entry.data.size(), 8);
        }

        put(directory, 0x02014b50, 4);
        put(directory, 45, 2);
        put(directory, 45, 2);
        put(directory, layout.streaming ? 8 : 0, 2);
        put(directory, static_cast<uint64_t>(entry.method), 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, 0xFFFFFFFF, 4);
        put(directory, 0xFFFFFFFF, 4);
        put(directory, nameLength, 2);
        put(directory, extra.size(), 2);
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        // The archives built here are small, so the local offset fits in 32 bits and needs no
        // Zip64 value.
        put(directory, local, 4);
        directory.insert(directory.end(), entry.name, entry.name + nameLength);
        directory.insert(directory.end(), extra.begin(), extra.end());
    }
    const uint64_t directoryStart = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    const bool wide = layout.zip64End;
    if (wide) {
        const uint64_t record = out.size();
        put(out, 0x06064b50, 4);
        // The Zip64 end record's size counts the 44 bytes after its signature and this size field.
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, entries.size(), 8);
        put(out, entries.size(), 8);
        put(out, directory.size(), 8);
        put(out, directoryStart, 8);
        // The locator points back to the Zip64 end record and gives one disk in total.
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, record, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    // With Zip64 end records the classic counts, size and offset hold the all-ones markers, so a
    // reader must follow the locator.
    put(out, wide ? 0xFFFF : entries.size(), 2);
    put(out, wide ? 0xFFFF : entries.size(), 2);
    put(out, wide ? 0xFFFFFFFF : directory.size(), 4);
    put(out, wide ? 0xFFFFFFFF : directoryStart, 4);
    put(out, 0, 2);
    return out;
}

TEST(ZipFileSystem, ReadsZip64EntriesOfEveryLayout)
{
    const std::vector<Entry> entries = {{"a.txt", StoredText, 0}, {"dir/b.txt", DeflatedText, Z_DEFLATED},
                                        {"empty", "", Z_DEFLATED}, {"last.txt", "the last one", Z_DEFLATED}};
    struct Case {
        const char* what;
        Zip64Layout layout;
    };
    // The four combinations of streaming and Zip64 end records; the sizes stay in the extra field
    // in each.
    for (const Case& c : {Case{"sizes in both headers", {}}, Case{"streamed with data descriptors", {true}},
                          Case{"with Zip64 end records", {false, true}}, Case{"streamed, Zip64 end", {true, true}}}) {
        Managed<IO::Stream> archive = StreamOver(MakeZip64(entries, c.layout));
        Managed<ZipFileSystem> zip(new ZipFileSystem(archive.Get()));
        for (const Entry& entry : entries) {
            Managed<IO::Stream> file(zip->OpenFile(entry.name, IO::FileModeRead));
            EXPECT_EQ(ReadAll(*file), entry.data) << c.what << ": " << entry.name;
        }
    }

    // Without the extra field a deflated entry's size is found by inflating it; a stored one
    // has no end to go by.
    Managed<IO::Stream> archive = StreamOver(MakeZip64(entries, {false, false, false}));
    Managed<ZipFileSystem> zip(new ZipFileSystem(archive.Get()));
    Managed<IO::Stream> file(zip->OpenFile("dir/b.txt", IO::FileModeRead));
    EXPECT_EQ(ReadAll(*file), DeflatedText);
    // A stored entry has no end marker in its data, so without a size its claim is refused.
    EXPECT_THROW_MESSAGE(zip->OpenFile("a.txt", IO::FileModeRead), "Zip entry claims an impossible size: a.txt");
}

TEST(ZipFileSystem, DamagedZip64EntriesEndInExceptions)
{
    const std::vector<Entry> entries = {{"a.txt", StoredText, 0}, {"dir/b.txt", DeflatedText, Z_DEFLATED}};
    const Bytes sample = MakeZip64(entries, {});
    // Compressed with the same function and settings as MakeZip64, so it equals the archived size
    // exactly.
    const uint64_t deflatedSize = Deflated(DeflatedText).size();
    // The extra field of an entry's directory record: id, size, uncompressed, compressed.
    auto extraField = [](const Bytes& b, int index) {
        size_t central = CentralHeader(b, index);
        // The Zip64 field is assumed to follow the name directly, as MakeZip64 writes it first and
        // alone.
        return central + 46 + Get16(b, central + 28);
    };
    auto setExtraSizes = [&](Bytes& b, int index, uint64_t uncompressed, uint64_t compressed) {
        // Skips the 2-byte id and the 2-byte length to reach the two 8-byte sizes.
        size_t at = extraField(b, index) + 4;
        for (int i = 0; i < 8; ++i) {
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(uncompressed >> (8 * i));
            b[at + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(compressed >> (8 * i));
        }
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"flipped byte in deflated data", [](Bytes& b) { b[EntryData(b, 1) + 5] ^= 0x01; }, "dir/b.txt", nullptr},
        {"flipped byte in stored data", [](Bytes& b) { b[EntryData(b, 0) + 2] ^= 0x20; }, "a.txt",
         "Couldn't close file in zip-archive: a.txt"},
        {"deflated data cut short",
         [&](Bytes& b) { setExtraSizes(b, 1, DeflatedText.size(), deflatedSize / 2); },
         "dir/b.txt", "Couldn't read in from zip-archive: dir/b.txt"},
        {"deflated entry claiming more than it gives",
         [&](Bytes& b) { setExtraSizes(b, 1, DeflatedText.size() + 1, deflatedSize); },
         "dir/b.txt", "Couldn't read in from zip-archive: dir/b.txt"},
        {"compressed size past the end", [&](Bytes& b) { setExtraSizes(b, 1, DeflatedText.size(), 1u << 30); },
         "dir/b.txt", "Zip entry claims an impossible size: dir/b.txt"},
        {"uncompressed size of 64 bits",
         [&](Bytes& b) { setExtraSizes(b, 0, uint64_t{1} << 40, StoredText.size()); }, "a.txt",
         "Zip entry claims an impossible size: a.txt"},
        {"stored entry longer than its data",
         [&](Bytes& b) { setExtraSizes(b, 0, StoredText.size() + 1, StoredText.size()); }, "a.txt",
         "Zip entry claims an impossible size: a.txt"},
        {"extra field cut to its header", [&](Bytes& b) { Put16(b, extraField(b, 0) + 2, 0); }, "a.txt",
         "Zip entry claims an impossible size: a.txt"},
    };
    for (const Case& c : cases) {
        Bytes bytes = sample;
        c.damage(bytes);
        Managed<IO::Stream> stream = StreamOver(bytes);
        const String message = OpeningError(stream.Get(), c.path);
        // A null message case accepts any of the "Couldn't ..." read or close errors.
        if (c.message)
            EXPECT_STREQ(message.CStr(), c.message) << c.what;
        else
            EXPECT_TRUE(message.StartsWith("Couldn't")) << c.what << ": " << message.CStr();
        EXPECT_EQ(stream->GetRefCount(), 1) << c.what;
    }
}

TEST(ZipFileSystem, ArchiveRequestedAsFileSystemOpensItsEntriesFolderGetsAView)
{
    Testing::TempFolder temp;
    temp.Write("packs/pack.zip", SampleZip());
    temp.Write("maps/tree.png", "tree");
    Managed<ResourceProxy> proxy(new DefaultResourceProxy());
    Managed<IO::NativeFileSystem> native(IO::NativeFileSystem::Create(temp.Path().c_str()));
    proxy->SetFileSystem(native.Get());

    {
        // A resource naming the archive is opened as a zip file system over it, reached through
        // the packs folder.
        Resource<IO::FileSystem, ResourceType::FileSystem> pack(proxy.Get(), "pack.zip{Path=packs}");
        ASSERT_NE(dynamic_cast<ZipFileSystem*>(pack.Get()), nullptr);
        Managed<IO::Stream> entry(pack->OpenFile("Dir/B.TXT", IO::FileModeRead));
        EXPECT_EQ(ReadAll(*entry), DeflatedText);

        // A plain folder of the native file system becomes a view of that folder instead.
        Resource<IO::FileSystem, ResourceType::FileSystem> maps(proxy.Get(), "maps");
        ASSERT_NE(dynamic_cast<SubFileSystem*>(maps.Get()), nullptr);
        Managed<IO::Stream> tree(maps->OpenFile("tree.png", IO::FileModeRead));
        EXPECT_EQ(ReadAll(*tree), "tree");
    }
    // The archive's stream is freed in the same Collect as the archive that held it.
    proxy->Collect();
    EXPECT_EQ(proxy->GetRecordCount(), 0) << proxy->Dump().CStr();
}

}  // namespace zip_file_system_test
