/*
 * Tests the zip extractor and its dry run, verifyZip, on archives written by the fixture writer
 * into a temporary folder, along with the name checks it relies on. Every refusal is checked to
 * come before any file is written: a bad entry after a good one still leaves the destination
 * empty. Existing files are replaced only when extractZip's third argument is true, caps on
 * entries and bytes come from an optional fourth, and symbolic links already in the destination
 * are not written through. verifyZip must report each refusal with the same ZipError the unpacking
 * gives.
 */
#include "platform/foundation/ZipExtractor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/foundation/SafeNames.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::ZipError;
using testing_support::ZipEntrySpec;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Counts this process's open descriptors by listing /proc/self/fd, so it needs a procfs; the
// listing's own descriptor is counted alike on both calls that are compared.
size_t openDescriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// A destination that was never created counts as empty, since a refused archive may leave no
// folder at all.
bool isEmptyFolder(const fs::path& folder) {
    return !fs::exists(folder) || fs::is_empty(folder);
}

class ZipExtractorTest : public testing::Test {
  protected:
    fs::path archive() const { return dir_ / "in.zip"; }
    // Two levels below the temporary folder, so the extractor has to create parent folders, and a
    // name climbing one level out would land in out rather than in the root.
    fs::path dest() const { return dir_ / "out" / "node"; }
    fs::path outside() const { return dir_ / "outside"; }

    testing_support::TempDir dir_;
};

TEST_F(ZipExtractorTest, UnpacksFilesAndFoldersIntoAFreshDestination) {
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "index.html", .data = "<p>hi</p>"},
                                                      {.name = "css/", .data = ""},
                                                      {.name = "js/lib/app.js", .data = "var a = 1;"},
                                                      {.name = "node.json", .data = "{}", .stored = true}}));
    const platform::ZipResult result = platform::extractZip(archive(), dest(), false);
    ASSERT_TRUE(result.ok()) << platform::zipErrorName(result.error) << " " << result.entry;
    EXPECT_EQ(readFile(dest() / "index.html"), "<p>hi</p>");
    EXPECT_EQ(readFile(dest() / "js/lib/app.js"), "var a = 1;");
    EXPECT_EQ(readFile(dest() / "node.json"), "{}");
    EXPECT_TRUE(fs::is_directory(dest() / "css"));
}

TEST_F(ZipExtractorTest, ReplacesExistingFilesOnlyWhenAskedTo) {
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "a.txt", .data = "new"}, {.name = "b.txt", .data = "b"}}));
    writeFile(dest() / "a.txt", "old");
    // Without replacing, the existing file is kept and the call still succeeds, while entries with
    // nothing in the way are written.
    ASSERT_TRUE(platform::extractZip(archive(), dest(), false).ok());
    EXPECT_EQ(readFile(dest() / "a.txt"), "old");
    EXPECT_EQ(readFile(dest() / "b.txt"), "b");
    // With replacing on, the same archive overwrites it.
    ASSERT_TRUE(platform::extractZip(archive(), dest(), true).ok());
    EXPECT_EQ(readFile(dest() / "a.txt"), "new");
}

struct HostileCase {
    const char* label;
    ZipEntrySpec entry;
    ZipError expected;
};

TEST_F(ZipExtractorTest, RefusesHostileArchivesWholeBeforeWritingAnything) {
    // The unix modes carry the file type in their high bits: 0120777 a symbolic link, 010644 a
    // FIFO; 10ull << 30 declares 10 GiB for one byte of data.
    const HostileCase cases[] = {
        {"parent", {.name = "../x", .data = "x"}, ZipError::UnsafeName},
        {"absolute", {.name = "/abs", .data = "x"}, ZipError::UnsafeName},
        {"climbs inside", {.name = "a/../../b", .data = "x"}, ZipError::UnsafeName},
        {"backslash", {.name = "a\\b", .data = "x"}, ZipError::UnsafeName},
        {"drive", {.name = "c:x", .data = "x"}, ZipError::UnsafeName},
        {"empty component", {.name = "a//b", .data = "x"}, ZipError::UnsafeName},
        {"symbolic link", {.name = "link", .data = "/etc/passwd", .unixMode = 0120777}, ZipError::NotPlainEntry},
        {"fifo", {.name = "pipe", .data = "", .unixMode = 010644}, ZipError::NotPlainEntry},
        {"encrypted", {.name = "secret.txt", .data = "x", .encryptedFlag = true}, ZipError::Encrypted},
        {"huge declared size", {.name = "big.bin", .data = "x", .declaredSize = 10ull << 30}, ZipError::TooLarge},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the destination and its parent so each case starts from nothing and a previous
        // case's files cannot hide a write.
        fs::remove_all(dir_.path() / "out");
        // A good entry first: the violation later in the list still fails the whole archive.
        ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "good.txt", .data = "fine"}, c.entry}));
        const platform::ZipResult result = platform::extractZip(archive(), dest(), true);
        EXPECT_EQ(result.error, c.expected) << platform::zipErrorName(result.error);
        EXPECT_EQ(platform::verifyZip(archive()).error, c.expected);
        // Refusal leaves nothing behind: dest is empty or missing, and neither place a climbing
        // name such as ../x would reach, out/x or the temporary root, holds a file.
        EXPECT_TRUE(isEmptyFolder(dest()));
        EXPECT_FALSE(fs::exists(dir_.path() / "out" / "x"));
        EXPECT_FALSE(fs::exists(dir_.path() / "x"));
    }
}

TEST_F(ZipExtractorTest, RefusesMoreEntriesOrBytesThanTheCaps) {
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "a", .data = "12345"}, {.name = "b", .data = "67890"}}));
    // Two 5-byte entries: 2 entries over a cap of 1 are too many, 10 bytes over a cap of 9 too
    // large; exactly 10 bytes and 2 entries pass, so both caps are inclusive.
    EXPECT_EQ(platform::extractZip(archive(), dest(), true, {.maxTotalBytes = 100, .maxEntries = 1}).error,
              ZipError::TooManyEntries);
    EXPECT_EQ(platform::extractZip(archive(), dest(), true, {.maxTotalBytes = 9, .maxEntries = 10}).error,
              ZipError::TooLarge);
    EXPECT_TRUE(platform::extractZip(archive(), dest(), true, {.maxTotalBytes = 10, .maxEntries = 2}).ok());
}

TEST_F(ZipExtractorTest, AWrongChecksumFailsTheUnpacking) {
    const std::string data = "the quick brown fox jumps over the lazy dog";
    // Stored, not deflated, so the text sits verbatim in the archive for flipByteOf to find and
    // change.
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "fox.txt", .data = data, .stored = true}}));
    EXPECT_TRUE(platform::verifyZip(archive()).ok());
    ASSERT_TRUE(testing_support::flipByteOf(archive(), data));
    EXPECT_EQ(platform::verifyZip(archive()).error, ZipError::Damaged);
    // The dry run writes nothing, so the destination still does not exist.
    EXPECT_FALSE(fs::exists(dest()));
    EXPECT_EQ(platform::extractZip(archive(), dest(), true).error, ZipError::Damaged);
}

// What the extractor checks itself, whatever the library would let through; the dry run
// answers as the unpacking does.
TEST_F(ZipExtractorTest, DamagedEntriesFailTheDryRunAndTheUnpackingAlike) {
    const std::string data = "twelve bytes";
    // Each case's entries follow a good entry: the size or CRC the archive declares differs from
    // its data, the compression method is one the extractor refuses as damage, or one name is used
    // as both file and folder, in either order.
    const struct {
        const char* label;
        std::vector<ZipEntrySpec> entries;
        ZipError expected;
    } cases[] = {
        {"declared size beyond the data, wrong CRC",
         {{.name = "short.txt", .data = data, .declaredSize = data.size() + 8, .declaredCrc = 0x12345678}},
         ZipError::Damaged},
        {"declared size beyond the data, the data's CRC",
         {{.name = "short.txt", .data = data, .declaredSize = data.size() + 8}},
         ZipError::Damaged},
        {"wrong CRC, right size", {{.name = "crc.txt", .data = data, .declaredCrc = 0x12345678}}, ZipError::Damaged},
        {"bzip2", {{.name = "packed.txt", .data = "BZh91AY&SY", .rawMethod = 12}}, ZipError::Damaged},
        {"LZMA", {{.name = "packed.txt", .data = "\t\x14\x05", .rawMethod = 14}}, ZipError::Damaged},
        {"a folder and a file of one name",
         {{.name = "d/", .data = ""}, {.name = "d", .data = "file"}},
         ZipError::FileAndFolder},
        {"a file and a folder of one name", {{.name = "d", .data = "file"}, {.name = "d/", .data = ""}},
         ZipError::FileAndFolder},
        {"a file under a file", {{.name = "d", .data = "file"}, {.name = "d/x", .data = "x"}}, ZipError::FileAndFolder},
        {"a file over a file's folder", {{.name = "d/x", .data = "x"}, {.name = "d", .data = "file"}},
         ZipError::FileAndFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir_.path() / "out");
        std::vector<ZipEntrySpec> entries = {{.name = "good.txt", .data = "fine"}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        ASSERT_TRUE(testing_support::writeZip(archive(), entries));
        EXPECT_EQ(platform::verifyZip(archive()).error, c.expected) << platform::zipErrorName(c.expected);
        EXPECT_EQ(platform::extractZip(archive(), dest(), true).error, c.expected) << platform::zipErrorName(c.expected);
    }
    // Stored and deflated entries of both kinds, files beside folders, unpack.
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "d/", .data = ""},
                                                      {.name = "d/x", .data = data, .stored = true},
                                                      {.name = "dx", .data = data}}));
    // d/x and dx sit side by side without clashing, so the file-and-folder check compares whole
    // path components rather than prefixes.
    EXPECT_TRUE(platform::verifyZip(archive()).ok());
    EXPECT_TRUE(platform::extractZip(archive(), dest(), true).ok());
    EXPECT_EQ(readFile(dest() / "d/x"), data);
}

TEST_F(ZipExtractorTest, NeverWritesThroughSymbolicLinksAlreadyInTheDestination) {
    fs::create_directories(outside());
    writeFile(outside() / "victim.txt", "keep");
    fs::create_directories(dest());
    // A folder link and a file link both point outside, so writing through either would change
    // victim.txt.
    fs::create_directory_symlink(outside(), dest() / "linked");
    fs::create_symlink(outside() / "victim.txt", dest() / "file.txt");

    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "linked/victim.txt", .data = "owned"}}));
    // Even with replacing on, the extractor fails with WriteFailed rather than writing through the
    // link.
    EXPECT_EQ(platform::extractZip(archive(), dest(), true).error, ZipError::WriteFailed);
    ASSERT_TRUE(testing_support::writeZip(archive(), {{.name = "file.txt", .data = "owned"}}));
    EXPECT_EQ(platform::extractZip(archive(), dest(), true).error, ZipError::WriteFailed);
    EXPECT_EQ(readFile(outside() / "victim.txt"), "keep");
}

TEST_F(ZipExtractorTest, SomethingThatIsNotAZipArchiveDoesNotOpen) {
    writeFile(archive(), "<html>500 Internal Server Error</html>");
    // Counted before the call so a descriptor left open by the failed open shows up as a
    // difference.
    const size_t descriptors = openDescriptors();
    EXPECT_EQ(platform::extractZip(archive(), dest(), true).error, ZipError::CannotOpen);
    EXPECT_EQ(openDescriptors(), descriptors) << "the file is closed when it does not open as an archive";
    EXPECT_EQ(platform::extractZip(dir_ / "missing.zip", dest(), true).error, ZipError::CannotOpen);
    // An empty destination path is refused with the same error as an archive that cannot be
    // opened.
    EXPECT_EQ(platform::extractZip(archive(), "", true).error, ZipError::CannotOpen);
    // A FIFO in an archive's place is refused, not waited on.
    std::filesystem::remove(archive());
    ASSERT_TRUE(testing_support::makeFifo(archive()));
    platform::ZipResult result;
    ASSERT_TRUE(testing_support::endsUnblocked(dir_.path(),
                                            [&] { result = platform::verifyZip(archive()); }));
    EXPECT_EQ(result.error, ZipError::CannotOpen);
}

// A safe component is one plain name; a safe relative path joins such names with single slashes.
// Both refuse empty, dot and dot-dot parts, leading slashes, backslashes, drive-style colons, a
// trailing slash and embedded zero bytes; the zero case gives its length so the view keeps the
// byte.
TEST(SafeNamesTest, ComponentsAndRelativePaths) {
    struct Case {
        std::string_view text;
        bool component, relative;
    };
    const Case cases[] = {
        {"main", true, true},        {"index.html", true, true}, {"a/b.html", false, true},
        {"", false, false},          {".", false, false},        {"..", false, false},
        {"../x", false, false},      {"/abs", false, false},     {"a/../b", false, false},
        {"a\\b", false, false},      {"c:x", false, false},      {"a//b", false, false},
        {"a/", false, false},        {std::string_view("a\0b", 3), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::isSafeComponent(c.text), c.component) << c.text;
        EXPECT_EQ(platform::isSafeRelativePath(c.text), c.relative) << c.text;
    }
    // The second argument lets a path end in a slash, as folder entries do, but a lone slash is
    // still refused.
    EXPECT_TRUE(platform::isSafeRelativePath("a/b/", true));
    EXPECT_FALSE(platform::isSafeRelativePath("/", true));
}

}  // namespace
