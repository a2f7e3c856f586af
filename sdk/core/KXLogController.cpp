/*
 * Writes the SDK's five kinds of log line to files that change each hour or minute, keeps start
 * marks for timed stat processes in the user defaults, deletes old files and uploads error and
 * stat files. Each writer passes its fields through cleanField, joins them with back-quotes into
 * one newline-ended line and hands it to writeLogWithContent. That function picks the current file
 * from the clock and appends to it under writeMutex. statProcessLogStatus and writeStatLog do
 * nothing until statProcessLogStartTime has made a mark. Uploads pick finished files oldest first
 * within a size budget and delete them only after the server accepts them; a shared flag allows
 * one upload run at a time.
 */
#include "sdk/core/KXLogController.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/TaskGroup.h"
#include "platform/foundation/ThreadPool.h"
#include "sdk/core/KXBase64.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogControllerName = "KXLogController";
constexpr const char* kMarkPrefix = "stat_log_business_";
// Files this size or larger are never uploaded: getNeedToUploadFilesByLogName sends a short notice
// with the size instead and deletes the file.
constexpr int64_t kTooLargeBytes = 512001;
// The upload budget in bytes when the log config has no numeric "size".
constexpr int64_t kDefaultBudgetBytes = 10240;

// uploadLogFiles sets this when a run starts, and only that run's completion callback clears it.
// It is a function-local static, so it exists before first use from any thread.
std::atomic<bool>& uploadRunning() {
    static std::atomic<bool> running{false};
    return running;
}

// Milliseconds are cut to whole seconds. localtime_r fills the caller's own struct, which matters
// because log calls come from many threads.
std::tm localTime(int64_t millis) {
    const time_t seconds = static_cast<time_t>(millis / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The current local time by a strftime pattern.
std::string nowText(const char* pattern) {
    const std::tm local = localTime(platform::Clock::current().wallMillis());
    char text[64];
    // strftime returns 0 when the text would not fit in 64 bytes, which gives an empty string; the
    // patterns used here make at most 12 digits.
    const size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

// "yyyy-MM-dd HH:mm:ss.SSS"
std::string lineTime() {
    const int64_t millis = platform::Clock::current().wallMillis();
    const std::tm local = localTime(millis);
    char text[64];
    // The milliseconds come from the same clock reading as the seconds, e.g. 1234567 ms gives
    // second 1234 and a ".567" suffix.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis % 1000));
    return text;
}

// The file-name time pattern of a kind: hours, or minutes for error and stat.
const char* filePattern(std::string_view kind) {
    // Minute files let getNeedToUploadFilesByLogName take every error or stat file except the
    // current minute's.
    return kind == "error" || kind == "stat" ? "%Y%m%d%H%M" : "%Y%m%d%H";
}

// Days a kind's files are kept before cleanExpiredLogFiles removes them; update, error and stat
// all get 30.
int keptDays(std::string_view kind) {
    if (kind == "debug") return 7;
    if (kind == "warn") return 15;
    return 30;
}

bool levelAllows(int needed) {
    // The setting compares unsigned, so a negative level writes everything.
    return static_cast<uint32_t>(VIDuvuVez::defaultSDK().logLevel()) >= static_cast<uint32_t>(needed);
}

// Stat and error lines always carry an id field, and it reads "0" when no user is set or the
// user's id is empty.
std::string kxidOrZero() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    return user && !user->kxid.empty() ? user->kxid : "0";
}

// A back-quote separates the fields, so cleanField removes back-quotes from inside them. The
// trailing newline makes each call exactly one line, e.g. "a" and "b" give "a`b\n".
std::string joinFields(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) line += '`';
        line += field;
        first = false;
    }
    line += '\n';
    return line;
}

void commonLine(std::string_view kind, std::string_view cls, std::string_view function, std::string_view message) {
    KXLogController::writeLogWithContent(
        joinFields({lineTime(), KXLogController::cleanField(cls), KXLogController::cleanField(function),
                    KXLogController::cleanField(message)}),
        kind);
}

// The fields are time, business, status, start and end in milliseconds, user id and message.
std::string statLine(std::string_view business, std::string_view status, int64_t start, int64_t end,
                     std::string_view message) {
    return joinFields({lineTime(), KXLogController::cleanField(business), KXLogController::cleanField(status),
                       std::to_string(start), std::to_string(end), kxidOrZero(), KXLogController::cleanField(message)});
}

// Type 2 comes from errorLog and 1 from fetalErrorLog. The network description is added without
// cleanField.
void errorLine(int type, std::string_view cls, std::string_view function, std::string_view business,
               std::string_view message) {
    KXLogController::writeLogWithContent(
        joinFields({lineTime(), KXLogController::cleanField(cls), KXLogController::cleanField(function), kxidOrZero(),
                    std::to_string(type), KXLogController::cleanField(business), KXNetUtil::getNetworkInfo(),
                    KXLogController::cleanField(message)}),
        "error");
}

std::string markKey(std::string_view business) {
    return kMarkPrefix + std::string(business);
}

// A stored value that is not a JSON object counts as no mark, so the next start overwrites it.
std::optional<nlohmann::json> markOf(std::string_view business) {
    std::optional<nlohmann::json> mark = KXUserDefaultUtil::objectForKey(markKey(business));
    if (mark && !mark->is_object()) return std::nullopt;
    return mark;
}

// A missing or non-numeric time reads as 0, and writeStatLog then measures the duration from 0.
int64_t markTime(const nlohmann::json& mark) {
    auto it = mark.find("time");
    return it != mark.end() && it->is_number() ? it->get<int64_t>() : 0;
}

std::string markStatus(const nlohmann::json& mark) {
    auto it = mark.find("status");
    return it != mark.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Window bits 15+16 make zlib write a gzip header and trailer in place of the zlib wrapper. The
// buffer is sized by deflateBound, so one Z_FINISH call can finish the stream. A failed init, or
// any result other than Z_STREAM_END, returns an empty string.
std::string gzip(std::string_view text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// The date of a log file name's time part read as local midnight, or nullopt.
std::optional<time_t> fileDate(std::string_view timePart) {
    // Only the first 8 characters (yyyyMMdd) are read; the hour or minute digits and ".log" after
    // them are ignored.
    if (timePart.size() < 8) return std::nullopt;
    for (size_t i = 0; i < 8; ++i)
        if (timePart[i] < '0' || timePart[i] > '9') return std::nullopt;
    std::tm day{};
    day.tm_year = std::stoi(std::string(timePart.substr(0, 4))) - 1900;
    day.tm_mon = std::stoi(std::string(timePart.substr(4, 2))) - 1;
    day.tm_mday = std::stoi(std::string(timePart.substr(6, 2)));
    // tm_isdst -1 lets mktime decide daylight saving for that date, so the result is that day's
    // local midnight.
    day.tm_isdst = -1;
    // A month outside 1-12 or a day outside 1-31 is refused. mktime normalizes what passes, e.g.
    // day 31 of month 02 becomes a day in March.
    if (day.tm_mon < 0 || day.tm_mon > 11 || day.tm_mday < 1 || day.tm_mday > 31) return std::nullopt;
    const time_t at = std::mktime(&day);
    if (at == static_cast<time_t>(-1)) return std::nullopt;
    return at;
}

// An iterator error ends the listing quietly with what was gathered so far. Names of one kind
// share a prefix and fixed-width digits, so sorting by path puts them oldest first.
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// Each field goes through filterSpecialChar first. Back-quotes then become apostrophes, because a
// back-quote separates fields. encodePassword runs last, on the result.
std::string KXLogController::cleanField(std::string_view text) {
    std::string cleaned = KXStringUtil::filterSpecialChar(text);
    std::replace(cleaned.begin(), cleaned.end(), '`', '\'');
    return KXStringUtil::encodePassword(cleaned);
}

void KXLogController::debugLog(std::string_view cls, std::string_view function, std::string_view message) {
    if (levelAllows(2)) commonLine("debug", cls, function, message);
}

void KXLogController::warnLog(std::string_view cls, std::string_view function, std::string_view message) {
    if (levelAllows(1)) commonLine("warn", cls, function, message);
}

void KXLogController::updateLog(std::string_view cls, std::string_view function, std::string_view message) {
    commonLine("update", cls, function, message);
}

void KXLogController::errorLog(std::string_view cls, std::string_view function, std::string_view business,
                               std::string_view message) {
    errorLine(2, cls, function, business, message);
}

void KXLogController::fetalErrorLog(std::string_view cls, std::string_view function, std::string_view business,
                                    std::string_view message) {
    errorLine(1, cls, function, business, message);
}

void KXLogController::statPvLog(std::string_view business, std::string_view status, std::string_view message) {
    // A page-view line uses its own time as start and 0 as end.
    writeLogWithContent(statLine(business, status, platform::Clock::current().wallMillis(), 0, message), "stat");
}

void KXLogController::statProcessLogStartTime(std::string_view business) {
    // An unfinished mark is reported and then replaced by the new one in the same write.
    if (std::optional<nlohmann::json> mark = markOf(business))
        writeLogWithContent(statLine(business, "K", markTime(*mark), 0, ""), "stat");
    // The mark holds the wall-clock start in milliseconds and the status START.
    KXUserDefaultUtil::setObject({{"time", platform::Clock::current().wallMillis()}, {"status", "START"}},
                                 markKey(business));
}

void KXLogController::statProcessLogStatus(std::string_view business, std::string_view status) {
    if (business.empty() || status.empty()) return;
    std::optional<nlohmann::json> mark = markOf(business);
    // Without a start there is nothing to measure: a mark made here would have no start time.
    if (!mark) return;
    // "C" replaces only START, so a process that already has another status keeps it; any other
    // status overwrites what is there. For example, START, then F, then C leaves F.
    if (status == "C" && markStatus(*mark) != "START") return;
    (*mark)["status"] = std::string(status);
    KXUserDefaultUtil::setObject(*mark, markKey(business));
}

void KXLogController::writeStatLog(std::string_view business, std::string_view message) {
    const std::optional<nlohmann::json> mark = markOf(business);
    if (!mark) return;
    std::string status = markStatus(*mark);
    // A process never given a status is written as C.
    if (status == "START") status = "C";
    const int64_t start = markTime(*mark);
    const int64_t end = platform::Clock::current().wallMillis();
    // The duration is appended to the message: a start of 1000 and an end of 3500 add " [2500
    // ms]".
    writeLogWithContent(statLine(business, status, start, end,
                                 std::string(message) + " [" + std::to_string(end - start) + " ms]"),
                        "stat");
    // With the mark removed, a second writeStatLog for the same business writes nothing until a
    // new start.
    KXUserDefaultUtil::removeObjectForKey(markKey(business));
}

void KXLogController::uploadLog(std::string_view business, std::string_view status, std::string_view message) {
    // The line and its time are built on the caller's thread, so a failed upload still logs the
    // event's own time.
    const std::string line = statLine(business, status, platform::Clock::current().wallMillis(), 0, message);
    static platform::SerialQueue* queue = new platform::SerialQueue("sdk.statupload");  // process lifetime
    queue->async([line] {
        // uploadLogContent is an instance method of the request controller, so each task makes its
        // own instance.
        auto logger = std::make_shared<KXLogController>();
        const KXResponseModelPtr result = logger->uploadLogContent(line, "stat");
        if (result && result->isSuccess()) {
            debugLog(kLogControllerName, "uploadLog", "上传成功");
        } else {
            debugLog(kLogControllerName, "uploadLog", "上传失败，写入统计日志");
            // The line goes into the current stat file and is sent later with the stat files.
            writeLogWithContent(line, "stat");
        }
    });
}

std::mutex& KXLogController::writeMutex() {
    static std::mutex* mutex = new std::mutex;  // process lifetime: crash capture may take it at exit
    return *mutex;
}

namespace {
std::atomic<bool>& consoleEcho() {
    static std::atomic<bool> echo{true};
    return echo;
}
}  // namespace

void KXLogController::setConsoleEcho(bool echo) {
    consoleEcho() = echo;
}

void KXLogController::writeLogWithContent(std::string_view line, std::string_view kind) {
    if (consoleEcho()) {
        // The first 11 characters are the date and a space, so the console shows the line from the
        // time on, without the trailing newline.
        const std::string_view shown = line.size() >= 12 ? line.substr(11) : line;
        platform::Console::log(shown.substr(0, shown.size() - (!shown.empty() && shown.back() == '\n' ? 1 : 0)));
    }
    // The path is worked out before the lock, so a line written as the hour or minute turns goes
    // to the file its own clock reading names.
    const fs::path file = getLogFilePathByLogName(kind);
    // One lock covers open, the write loop and close, so lines from different threads stay whole.
    // The file is opened for each line, so no descriptor is held between calls.
    std::lock_guard lock(writeMutex());
    // O_APPEND puts each write at the current end, O_NOFOLLOW refuses a symbolic link as the file,
    // and 0600 makes new files owner-only. If open fails, the line is dropped without notice.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // or a zero return stops it, and the rest of the line is lost.
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

fs::path KXLogController::logRoot() {
    return sdk::documentsDirectory() / "KXGSDKLog";
}

fs::path KXLogController::getLogFolderPathWithLogName(std::string_view kind) {
    const fs::path folder = logRoot() / (std::string(kind) + "log");
    std::error_code error;
    // Permissions are set only when the folder was not already a directory. Every error is
    // ignored, so a folder that cannot be made shows up later as a failed open.
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        fs::permissions(folder, fs::perms::owner_all, error);
        fs::permissions(logRoot(), fs::perms::owner_all, error);
    }
    return folder;
}

fs::path KXLogController::getLogFilePathByLogName(std::string_view kind) {
    // This also creates the kind's folder when needed. For example, kind stat gives
    // statlog/stat_<yyyyMMddHHmm>.log and kind debug gives debuglog/debug_<yyyyMMddHH>.log.
    return getLogFolderPathWithLogName(kind) / (std::string(kind) + "_" + nowText(filePattern(kind)) + ".log");
}

int64_t KXLogController::sizeOfFilePath(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A missing or unreadable path counts as 0 bytes.
    return error ? 0 : static_cast<int64_t>(size);
}

void KXLogController::cleanExpiredLogFiles() {
    std::error_code error;
    if (!fs::is_directory(logRoot(), error)) return;
    const time_t now = static_cast<time_t>(platform::Clock::current().wallMillis() / 1000);
    std::vector<fs::path> doomed;
    for (const char* kind : {"debug", "error", "stat", "update", "warn"}) {
        // Example: debug keeps 7 days. At 10:00 the cutoff is 10:00 seven days earlier, so a file
        // dated that day (local midnight) is removed, and one dated the day after is kept.
        const time_t cutoff = now - static_cast<time_t>(keptDays(kind)) * 86400;
        for (const fs::path& entry : sortedEntries(getLogFolderPathWithLogName(kind))) {
            const std::string name = entry.filename().string();
            const size_t split = name.find('_');
            // A name with no underscore, or with more than one, is not a name this code writes,
            // and it is deleted at once.
            if (split == std::string::npos || name.find('_', split + 1) != std::string::npos) {
                doomed.push_back(entry);
                continue;
            }
            const std::optional<time_t> date = fileDate(std::string_view(name).substr(split + 1));
            // A file whose date cannot be read is kept.
            if (date && *date <= cutoff) doomed.push_back(entry);
        }
    }
    removeLogFiles(doomed);
}

void KXLogController::removeLogFiles(const std::vector<fs::path>& paths) {
    std::string list;
    for (const fs::path& path : paths)
        list += (list.empty() ? "" : ", ") + path.filename().string();
    debugLog(kLogControllerName, "removeLogFiles", "要删除的日志文件为：" + list);
    for (const fs::path& path : paths) {
        std::error_code error;
        // remove_all also removes directories found in a kind folder; failures are ignored.
        fs::remove_all(path, error);
    }
}

std::vector<fs::path> KXLogController::getNeedToUploadFilesByLogName(std::string_view kind) {
    std::vector<fs::path> chosen;
    // Only error and stat logs are uploaded; any other kind gets an empty list.
    if (kind != "error" && kind != "stat") return chosen;
    const nlohmann::json config = KXSharedInstance::sharedIns().logConfig();
    int64_t budget = kDefaultBudgetBytes;
    if (config.is_object() && config.contains("size") && config["size"].is_number()) {
        // "size" is in kilobytes, so 20 gives 20480 bytes.
        budget = config["size"].get<int64_t>() * 1024;
    }
    int64_t total = 0;
    const fs::path current = getLogFilePathByLogName(kind);
    for (const fs::path& entry : sortedEntries(getLogFolderPathWithLogName(kind))) {
        const int64_t size = sizeOfFilePath(entry);
        // The size check comes before the current-file skip, so even the file being written is
        // removed once it reaches the threshold. Only a notice with its size is sent, on this
        // thread, and the file is deleted whether or not the send worked.
        if (size >= kTooLargeBytes) {
            std::string notice = " " + entry.filename().string() + " 日志文件过大，大小：" + std::to_string(size) + "，";
            const std::string text = "files is too large, size is " + std::to_string(size) + ", logType is " +
                                     std::string(kind);
            auto logger = std::make_shared<KXLogController>();
            const KXResponseModelPtr result = logger->uploadLogContent(text, kind);
            if (result && result->isSuccess()) {
                notice += "成功上传服务器";
            } else {
                notice += "没成功上传服务器，写错误日志";
                // When the notice cannot be sent, it goes to the error log.
                errorLog(kLogControllerName, "getNeedToUploadFilesByLogName", "LOG FILE IS TOO LARGE", text);
            }
            std::error_code error;
            fs::remove(entry, error);
            debugLog(kLogControllerName, "getNeedToUploadFilesByLogName", notice);
            continue;
        }
        std::error_code error;
        // The current period's file is still being written. Entries that are not regular files, or
        // that the process cannot read, are passed over and not counted.
        if (entry == current || !fs::is_regular_file(entry, error) || ::access(entry.c_str(), R_OK) != 0) continue;
        // The check comes before adding, so files are taken while the total so far is within
        // budget, and the last one may go past it. With a budget of 10240 and three 8000-byte
        // files, two are taken (16000 bytes) and the loop stops at the third.
        if (budget < total) break;
        total += size;
        chosen.push_back(entry);
    }
    std::string list;
    for (const fs::path& path : chosen)
        list += (list.empty() ? "" : ", ") + path.filename().string();
    debugLog(kLogControllerName, "getNeedToUploadFilesByLogName", std::string(kind) + " 日志类型需要上传的文件为：" + list);
    return chosen;
}

std::string KXLogController::getLogFileContentByPath(const std::vector<fs::path>& paths) {
    std::string content;
    for (const fs::path& path : paths) {
        std::string text;
        platform::FileProblem problem;
        // Unreadable files are skipped. Each line ends with a newline, so joining files keeps the
        // lines apart.
        if (platform::readWholeFile(path, platform::FileKind::stored, text, problem)) content += text;
    }
    return content;
}

bool KXLogController::uploadLogFilesByLogName(std::string_view kind) {
    const std::vector<fs::path> files = getNeedToUploadFilesByLogName(kind);
    // With no files chosen the text is empty, uploadLogContent fails, and nothing is deleted.
    const KXResponseModelPtr result = uploadLogContent(getLogFileContentByPath(files), kind);
    if (!result || !result->isSuccess()) return false;
    // Only the files sent are removed; lines written during the upload went to the current file,
    // which is never chosen.
    removeLogFiles(files);
    return true;
}

KXResponseModelPtr KXLogController::uploadLogContent(std::string_view text, std::string_view kind) {
    // Empty text gets the failure response without a request.
    if (text.empty()) return KXResponseModel::failDefaultResponse();
    const std::string zipped = gzip(text);
    const std::string content = KXBase64::base64EnecodeStringFromData(platform::Bytes(zipped.begin(), zipped.end()));
    // If gzip or encoding fails and the content comes out empty, the result is the same failure.
    if (content.empty()) return KXResponseModel::failDefaultResponse();
    // logType is 1 for error and 2 for any other kind.
    const nlohmann::json data = {{"content", content}, {"logType", kind == "error" ? 1 : 2}};
    return postdataSyc(data, "system.sdklog", KXUrlUtil::kxidUrlStr());
}

bool KXLogController::isUploading() {
    return uploadRunning().load();
}

void KXLogController::uploadLogFiles() {
    const nlohmann::json config = KXSharedInstance::sharedIns().logConfig();
    if (!config.is_object() || !config.contains("upload") || !config["upload"].is_number() ||
        config["upload"].get<int64_t>() == 0) {
        return;
    }
    bool expected = false;
    // Only one caller can move the flag from false to true; a call made during a run returns at
    // once.
    if (!uploadRunning().compare_exchange_strong(expected, true)) return;
    // level is a bit set: 1 uploads error files, 2 stat files and 3 both.
    const int64_t level = config.contains("level") && config["level"].is_number() ? config["level"].get<int64_t>() : 0;
    platform::TaskGroup group;
    platform::ThreadPool& pool = platform::ThreadPool::global();
    if (level & 1) {
        debugLog(kLogControllerName, "uploadLogFiles", "开始启动上传错误日志线程");
        group.async(pool, [] { std::make_shared<KXLogController>()->uploadLogFilesByLogName("error"); });
    }
    if (level & 2) {
        debugLog(kLogControllerName, "uploadLogFiles", "开始启动上传统计日志线程");
        group.async(pool, [] { std::make_shared<KXLogController>()->uploadLogFilesByLogName("stat"); });
    }
    // This callback runs after the group's tasks, and only it clears the flag.
    group.notify(pool, [] {
        debugLog(kLogControllerName, "uploadLogFiles", "日志上传线程均已执行完成");
        uploadRunning().store(false);
    });
}
