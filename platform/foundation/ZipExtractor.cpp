#include "platform/foundation/ZipExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SafeNames.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemCalls.h"
#include "platform/foundation/UniqueFd.h"

namespace platform {
namespace {

constexpr uLong kEncryptedFlag = 1;
// The only methods unpacked: the others (bzip2, LZMA, ...) would come out as compressed bytes.
constexpr uLong kStored = 0;
constexpr uLong kDeflated = Z_DEFLATED;
constexpr size_t kChunk = 64 * 1024;

// The archive opened once, without blocking and only if it is a regular file (a FIFO would
// hold the library up), and handed to the library as a stream over that descriptor, so that
// what it reads is the file that was looked at.
class OpenArchive {
  public:
    explicit OpenArchive(const std::filesystem::path& path) {
        FileProblem problem;
        OpenedFile opened = openRegularFile(path, problem);
        if (!opened.fd.valid()) return;
        FILE* stream = ::fdopen(opened.fd.get(), "rb");
        if (stream == nullptr) return;
        opened.fd.release();  // the stream's now
        // The library's stdio functions over the stream, whose "open" gives the stream back;
        // the library closes it, also when the archive does not open.
        zlib_filefunc64_def io;
        fill_fopen64_filefunc(&io);
        io.zopen64_file = [](voidpf stream, const void*, int) -> voidpf { return stream; };
        io.opaque = stream;
        file_ = unzOpen2_64(path.c_str(), &io);
    }
    ~OpenArchive() {
        if (file_ != nullptr) unzClose(file_);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    unzFile get() const { return file_; }

  private:
    unzFile file_ = nullptr;
};

struct Entry {
    std::string name;
    bool isFolder = false;
    unz_file_info64 info{};
};

// The current entry's name and kind; the error when it may not be unpacked.
ZipError readEntry(unzFile file, Entry& entry) {
    if (unzGetCurrentFileInfo64(file, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipError::Damaged;
    std::vector<char> name(entry.info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &entry.info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return ZipError::Damaged;
    entry.name.assign(name.data(), entry.info.size_filename);
    // A NUL inside the stored name would cut it short on the way to the file system.
    if (std::strlen(name.data()) != entry.info.size_filename) return ZipError::UnsafeName;
    if (!isSafeRelativePath(entry.name, true)) return ZipError::UnsafeName;
    const mode_t mode = static_cast<mode_t>(entry.info.external_fa >> 16);
    const mode_t type = mode & S_IFMT;
    if (type != 0 && type != S_IFREG && type != S_IFDIR) return ZipError::NotPlainEntry;
    entry.isFolder = entry.name.back() == '/' || type == S_IFDIR;
    if ((entry.info.flag & kEncryptedFlag) != 0) return ZipError::Encrypted;
    if (entry.info.compression_method != kStored && entry.info.compression_method != kDeflated)
        return ZipError::Damaged;
    return ZipError::None;
}

// Every path the entry makes: its folders, then itself (a folder's without its "/").
void pathsOf(const Entry& entry, std::vector<std::string>& folders, std::string& self) {
    const std::string_view name = entry.isFolder && entry.name.back() == '/'
                                      ? std::string_view(entry.name).substr(0, entry.name.size() - 1)
                                      : std::string_view(entry.name);
    for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1))
        folders.emplace_back(name.substr(0, slash));
    self = std::string(name);
}

// Every entry checked before anything is written, the paths of all together too: no path is
// both a file and a folder, as the unpacking would fail on it.
ZipResult checkAll(unzFile file, const ZipLimits& limits) {
    uint64_t count = 0;
    uint64_t total = 0;
    std::set<std::string> files, folders;
    for (int step = unzGoToFirstFile(file); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(file)) {
        if (step != UNZ_OK) return {ZipError::Damaged, {}};
        if (++count > limits.maxEntries) return {ZipError::TooManyEntries, {}};
        Entry entry;
        if (const ZipError error = readEntry(file, entry); error != ZipError::None) return {error, entry.name};
        if (entry.info.uncompressed_size > limits.maxTotalBytes - total) return {ZipError::TooLarge, entry.name};
        total += entry.info.uncompressed_size;
        std::vector<std::string> parents;
        std::string self;
        pathsOf(entry, parents, self);
        if (!entry.isFolder) {
            if (folders.count(self) != 0) return {ZipError::FileAndFolder, entry.name};
            files.insert(self);
        } else {
            parents.push_back(self);
        }
        for (std::string& folder : parents) {
            if (files.count(folder) != 0) return {ZipError::FileAndFolder, entry.name};
            folders.insert(std::move(folder));
        }
    }
    return {};
}

// Opens (making it when missing) each folder of the chain below the root, never through a
// symbolic link; the last one's descriptor, or an invalid one.
UniqueFd openFolders(int rootFd, std::string_view relative) {
    UniqueFd folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    while (folder.valid() && start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string_view::npos) slash = relative.size();
        const std::string component(relative.substr(start, slash - start));
        start = slash + 1;
        if (::mkdirat(folder.get(), component.c_str(), 0755) != 0 && errno != EEXIST) return UniqueFd();
        folder = UniqueFd(::openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

// Reads the current entry to its end into out (-1: only read), counting against the cap.
// The bytes must be exactly as many as the central directory says and have its CRC, checked
// here whatever the library's close reports (it skips its check on an entry cut short).
ZipError readCurrent(unzFile file, const Entry& entry, int out, uint64_t& total, const ZipLimits& limits,
                     std::vector<char>& buffer) {
    if (unzOpenCurrentFile(file) != UNZ_OK) return ZipError::Damaged;
    ZipError error = ZipError::None;
    uint64_t size = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    while (true) {
        const int read = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            error = ZipError::Damaged;
            break;
        }
        if (read == 0) break;
        if (static_cast<uint64_t>(read) > limits.maxTotalBytes - total) {
            error = ZipError::TooLarge;
            break;
        }
        total += static_cast<uint64_t>(read);
        size += static_cast<uint64_t>(read);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(read));
        if (out >= 0 && !writeAll(out, buffer.data(), static_cast<size_t>(read))) {
            error = ZipError::WriteFailed;
            break;
        }
    }
    const int closed = unzCloseCurrentFile(file);
    if (error == ZipError::None &&
        (closed != UNZ_OK || size != entry.info.uncompressed_size || crc != entry.info.crc))
        error = ZipError::Damaged;
    return error;
}

ZipError extractFile(unzFile file, int rootFd, const Entry& entry, bool overwrite, uint64_t& total,
                     const ZipLimits& limits, std::vector<char>& buffer) {
    const size_t slash = entry.name.rfind('/');
    const std::string_view folderPart =
        slash == std::string::npos ? std::string_view() : std::string_view(entry.name).substr(0, slash);
    const std::string leaf = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
    const UniqueFd folder = openFolders(rootFd, folderPart);
    if (!folder.valid()) return ZipError::WriteFailed;
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const UniqueFd out(::openat(folder.get(), leaf.c_str(), flags, 0644));
    if (!out.valid()) return !overwrite && errno == EEXIST ? ZipError::None : ZipError::WriteFailed;
    return readCurrent(file, entry, out.get(), total, limits, buffer);
}

}  // namespace

ZipLimits ZipLimits::fromSettings() {
    const std::shared_ptr<const Settings> settings = Settings::current();
    ZipLimits limits;
    limits.maxTotalBytes = static_cast<uint64_t>(
        std::max<int64_t>(0, settings->getInt("archive.maxTotalBytes", static_cast<int64_t>(limits.maxTotalBytes))));
    limits.maxEntries = static_cast<uint64_t>(
        std::max<int64_t>(0, settings->getInt("archive.maxEntries", static_cast<int64_t>(limits.maxEntries))));
    return limits;
}

const char* zipErrorName(ZipError error) {
    switch (error) {
        case ZipError::None: return "none";
        case ZipError::CannotOpen: return "not a readable zip archive";
        case ZipError::UnsafeName: return "unsafe entry name";
        case ZipError::NotPlainEntry: return "entry is not a plain file or folder";
        case ZipError::Encrypted: return "encrypted entry";
        case ZipError::TooManyEntries: return "too many entries";
        case ZipError::TooLarge: return "over the size cap";
        case ZipError::Damaged: return "damaged entry";
        case ZipError::FileAndFolder:
            return "a path is both a file and a folder";
        case ZipError::WriteFailed: return "could not write";
    }
    return "unknown";
}

ZipResult verifyZip(const std::filesystem::path& archive, const ZipLimits& limits) {
    if (archive.empty()) return {ZipError::CannotOpen, {}};
    OpenArchive zip(archive);
    if (zip.get() == nullptr) return {ZipError::CannotOpen, {}};
    if (ZipResult checked = checkAll(zip.get(), limits); !checked.ok()) return checked;
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    for (int step = unzGoToFirstFile(zip.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(zip.get())) {
        Entry entry;
        if (step != UNZ_OK || readEntry(zip.get(), entry) != ZipError::None) return {ZipError::Damaged, entry.name};
        if (entry.isFolder) continue;
        if (const ZipError error = readCurrent(zip.get(), entry, -1, total, limits, buffer);
            error != ZipError::None)
            return {error, entry.name};
    }
    return {};
}

ZipResult extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination, bool overwrite,
                     const ZipLimits& limits) {
    if (archive.empty() || destination.empty()) return {ZipError::CannotOpen, {}};
    OpenArchive zip(archive);
    if (zip.get() == nullptr) return {ZipError::CannotOpen, {}};
    if (ZipResult checked = checkAll(zip.get(), limits); !checked.ok()) return checked;

    std::error_code error;
    std::filesystem::create_directories(destination, error);
    const UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return {ZipError::WriteFailed, {}};
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    for (int step = unzGoToFirstFile(zip.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(zip.get())) {
        Entry entry;
        if (step != UNZ_OK || readEntry(zip.get(), entry) != ZipError::None) return {ZipError::Damaged, entry.name};
        const ZipError failed = entry.isFolder ? (openFolders(root.get(), entry.name).valid() ? ZipError::None
                                                                                                 : ZipError::WriteFailed)
                                               : extractFile(zip.get(), root.get(), entry, overwrite, total, limits, buffer);
        if (failed != ZipError::None) return {failed, entry.name};
    }
    return {};
}

}  // namespace platform
