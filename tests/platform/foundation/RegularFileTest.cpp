// The one way files are read whole: regular files only, opened without blocking, within the
// cap of their kind, each refusal with its reason.
#include "platform/foundation/RegularFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileKind;
using platform::FileProblem;
using testing_support::TempDir;

TEST(RegularFileTest, ReadsRegularFilesWithinTheirKindsCapAndRefusesTheRest) {
    TempDir dir;
    const fs::path text = dir / "settings.json";
    std::ofstream(text) << R"({"a": 1})";
    fs::create_directory(dir / "folder");
    ASSERT_TRUE(testing_support::makeFifo(dir / "fifo"));
    // Sparse files reach a size without writing its bytes. This makes it cheap to test a file at
    // exactly the description cap and one a byte over it.
    const off_t descriptionCap = platform::maxBytesOf(FileKind::description);
    ASSERT_TRUE(testing_support::makeSparseFile(dir / "at-cap", descriptionCap));
    ASSERT_TRUE(testing_support::makeSparseFile(dir / "over-cap", descriptionCap + 1));
    fs::create_symlink(text, dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");

    // Each case gives a path, the kind whose cap and rules apply, and the expected reason. An
    // empty reason means the read succeeds, and missing flags the cases reported as not found.
    const struct {
        const char* label;
        fs::path file;
        FileKind kind;
        const char* reason;  // empty: read
        bool missing = false;
    } cases[] = {
        {"a regular file", text, FileKind::description, ""},
        {"at the cap", dir / "at-cap", FileKind::description, ""},
        {"one byte over the cap", dir / "over-cap", FileKind::description, "larger than 4194304 bytes"},
        {"the same size under a larger cap", dir / "over-cap", FileKind::stored, ""},
        {"missing", dir / "none", FileKind::description, "not found", true},
        {"under a file", text / "x", FileKind::description, "not found", true},
        {"a folder", dir / "folder", FileKind::scriptPage, "a folder, not a file"},
        {"a FIFO without a writer", dir / "fifo", FileKind::stored, "not a regular file"},
        {"a device", "/dev/zero", FileKind::bundleData, "not a regular file"},
        {"a link to a device", dir / "zero", FileKind::description, "not a regular file"},
        {"a link to a file", dir / "link", FileKind::description, ""},
        {"a link in place of a stored file", dir / "link", FileKind::stored, "a symbolic link, not followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // bytes starts out non-empty, so a refused read can be seen clearing it instead of leaving
        // the old content.
        std::string bytes = "stale";
        FileProblem problem;
        bool read = false;
        // endsUnblocked fails the case if the read never returns. That could happen when opening a
        // FIFO with no writer or reading a device without end.
        ASSERT_TRUE(testing_support::endsUnblocked(dir.path(), [&] {
            read = platform::readWholeFile(c.file, c.kind, bytes, problem);
        })) << "the read hung";
        EXPECT_EQ(problem.reason, c.reason);
        // The read result and the reason must agree: success exactly when no reason was given.
        EXPECT_EQ(read, std::string(c.reason).empty());
        EXPECT_EQ(problem.missing, c.missing);
        if (!read) {
            EXPECT_TRUE(bytes.empty());
            // about(path) gives the path, then ": ", then the reason.
            EXPECT_EQ(problem.about(c.file), c.file.string() + ": " + c.reason);
        }
    }
    std::string bytes;
    FileProblem problem;
    ASSERT_TRUE(platform::readWholeFile(text, FileKind::description, bytes, problem));
    EXPECT_EQ(bytes, R"({"a": 1})");
    platform::Bytes data;
    // The at-cap file reads into platform::Bytes with exactly descriptionCap bytes, so the cap
    // itself is allowed.
    ASSERT_TRUE(platform::readWholeFile(dir / "at-cap", FileKind::description, data, problem));
    EXPECT_EQ(data.size(), static_cast<size_t>(descriptionCap));
}

TEST(RegularFileTest, OpeningForPiecesRefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    ASSERT_TRUE(testing_support::makeFifo(dir / "fifo"));
    // 1 << 33 bytes is past what 32 bits can hold, so the reported size must be a full 64-bit
    // value. openRegularFile applies no kind cap at all.
    testing_support::makeSparseFile(dir / "big", off_t{1} << 33);  // any size: no cap here
    FileProblem problem;
    platform::OpenedFile opened;
    ASSERT_TRUE(testing_support::endsUnblocked(dir.path(), [&] {
        opened = platform::openRegularFile(dir / "fifo", problem);
    }));
    EXPECT_FALSE(opened.fd.valid());
    EXPECT_EQ(problem.reason, "not a regular file");
    opened = platform::openRegularFile(dir / "big", problem);
    EXPECT_TRUE(opened.fd.valid());
    EXPECT_EQ(opened.size, uint64_t{1} << 33);
    // problem tests false when no refusal was recorded.
    EXPECT_FALSE(problem);
}

}  // namespace
