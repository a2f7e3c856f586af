// KXLogController: the SDK's logger. Five kinds of text log under
// <Documents>/KXGSDKLog/<kind>log/<kind>_<time>.log, one file per hour (debug, warn, update) or
// minute (error, stat); fields joined by back-quotes, one line each. Every message loses CR and
// LF, has back-quotes replaced and password and session values hidden before it is written.
// Writers on any thread never interleave within a line.
//
// Stat logs also measure processes from a start mark in the user defaults
// ("stat_log_business_<B>") to their end. Error and stat logs are uploaded, gzip-compressed
// and Base64-encoded, as "system.sdklog" to the account host, by the instance (a request
// controller) on background tasks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/KXBaseRequestController.h"

class KXLogController : public KXBaseRequestController {
  public:
    KXLogController() = default;

    static void debugLog(std::string_view cls, std::string_view function, std::string_view message);
    static void warnLog(std::string_view cls, std::string_view function, std::string_view message);
    static void updateLog(std::string_view cls, std::string_view function, std::string_view message);
    static void errorLog(std::string_view cls, std::string_view function, std::string_view business,
                         std::string_view message);
    static void fetalErrorLog(std::string_view cls, std::string_view function, std::string_view business,
                              std::string_view message);

    static void statPvLog(std::string_view business, std::string_view status, std::string_view message);
    static void statProcessLogStartTime(std::string_view business);
    static void statProcessLogStatus(std::string_view business, std::string_view status);
    static void writeStatLog(std::string_view business, std::string_view message);
    // Sends one stat event at once on a background queue; written to the stat log when that fails.
    static void uploadLog(std::string_view business, std::string_view status, std::string_view message);

    static void writeLogWithContent(std::string_view line, std::string_view kind);
    // Whether each line is also shown on the console (from its time on); on until turned off.
    // The runtime turns it off unless its settings ask for it, so the files alone keep the lines.
    static void setConsoleEcho(bool echo);
    // Held while a line is written; crash capture only tries it.
    static std::mutex& writeMutex();

    static void cleanExpiredLogFiles();
    // Starts an upload run on the global queue unless one is going on or uploads are off.
    static void uploadLogFiles();
    // True while an upload run is going on.
    static bool isUploading();

    static std::filesystem::path logRoot();
    static std::filesystem::path getLogFolderPathWithLogName(std::string_view kind);
    static std::filesystem::path getLogFilePathByLogName(std::string_view kind);
    static std::vector<std::filesystem::path> getNeedToUploadFilesByLogName(std::string_view kind);
    static std::string getLogFileContentByPath(const std::vector<std::filesystem::path>& paths);
    static void removeLogFiles(const std::vector<std::filesystem::path>& paths);
    static int64_t sizeOfFilePath(const std::filesystem::path& path);

    // Sends the chosen files of a kind and deletes them when the server took them.
    bool uploadLogFilesByLogName(std::string_view kind);
    // Gzips, encodes and sends the text; the failure result for empty text; null counts as failure.
    KXResponseModelPtr uploadLogContent(std::string_view text, std::string_view kind);

    // A field as written: CR and LF removed, back-quotes replaced, secrets hidden.
    static std::string cleanField(std::string_view text);
};
