#include "sdk/uipackage/KXUIPackageDownloadController.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/foundation/Digest.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SafeNames.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/ZipExtractor.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkHttpClient.h"
#include "sdk/web/KXUiPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUIPackageDownloadControllerName = "KXUIPackageDownloadController";
// 32 << 20 is 33,554,432 bytes, the default cap when the setting is absent.
constexpr int64_t kDefaultMaxPackageBytes = 32 << 20;
constexpr std::array<uint8_t, 4> kZipSignature = {'P', 'K', 3, 4};

void updateLog(std::string_view message) {
    KXLogController::updateLog(kUIPackageDownloadControllerName, "downloadFile", message);
}

// The SHA-256 of the file in lower-case hexadecimal; empty when it cannot be read.
std::string sha256Of(const fs::path& file) {
    const auto digest = platform::digestOfFile(file, platform::DigestKind::sha256, platform::Links::refuse);
    return digest ? platform::hexOf(*digest) : std::string();
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The file a fetch streams into; owned together by the transfer's sink and the controller.
struct KXUIPackageDownloadController::Fetch {
    fs::path partPath, finalPath;
    std::optional<std::string> sha256;
    int fd = -1;
    std::array<uint8_t, 4> head{};
    size_t written = 0;
    bool writeFailed = false;

    ~Fetch() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool write(const uint8_t* data, size_t size) {
        // The signature bytes are gathered across chunks; a first chunk of 1 byte followed by one
        // of 3 bytes still fills all four slots.
        for (size_t i = 0; i < size && written + i < head.size(); ++i) head[written + i] = data[i];
        written += size;
        while (size > 0) {
            const ssize_t done = ::write(fd, data, size);
            // An interrupted write is retried, and a short write continues from the bytes not yet
            // written.
            if (done < 0 && errno == EINTR) continue;
            // Any other failure, or a write of zero bytes, sets writeFailed and returns false;
            // fetchFinished() then rejects the archive through writeFailed.
            if (done <= 0) return !(writeFailed = true);
            data += done;
            size -= static_cast<size_t>(done);
        }
        return true;
    }
};

void KXUIPackageDownloadController::downloadFile(const std::string& fileName, const std::string& projectName,
                                                 std::optional<std::string> sha256) {
    if (fileName.empty()) return;
    projectName_ = projectName;
    fileName_ = fileName;
    // Any earlier transfer is cancelled before request_ is reused, so only one fetch is tracked at
    // a time.
    request_.cancel();
    request_ = {};
    auto fail = [this](std::string_view why) {
        updateLog(why);
        postNotificationWithResponse(KXResponseModel::failDefaultResponse());
    };
    // Both names become path components below, so they are refused before any request is made or
    // any file is created.
    if (!platform::isSafeComponent(fileName) || !platform::isSafeComponent(projectName)) {
        fail("节点包名称不合法");
        return;
    }
    m_apiName = "update.package.down";
    std::optional<platform::HttpRequest> made =
        makeRequest(createDictionaryData({{"file", fileName}}, m_apiName), KXUrlUtil::updateUrlStr());
    if (!made) {
        fail("节点包请求无法加密");
        return;
    }
    const fs::path folder = KXUiPaths::documentsFilePath("kxgame/tmp/" + projectName);
    std::error_code error;
    // A folder that cannot be created is not reported here; the open below then fails and the
    // fetch ends with the temp-file failure.
    fs::create_directories(folder, error);
    auto fetch = std::make_shared<Fetch>();
    fetch->finalPath = folder / fileName;
    fetch->partPath = folder / (fileName + ".part");
    fetch->sha256 = std::move(sha256);
    // O_TRUNC discards any part file left by an earlier attempt, and O_NOFOLLOW refuses a symbolic
    // link at that path.
    fetch->fd = ::open(fetch->partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fetch->fd < 0) {
        fail("节点包临时文件无法创建");
        return;
    }

    platform::HttpRequest request = std::move(*made);
    // A setting of zero or less is raised to 1 byte rather than removing the cap.
    request.maxBodySize = static_cast<size_t>(std::max<int64_t>(
        1, platform::Settings::current()->getInt("sdk.ui.maxPackageBytes", kDefaultMaxPackageBytes)));
    request.bodySink = [fetch](const uint8_t* data, size_t size) { return fetch->write(data, size); };
    std::weak_ptr<KXBaseRequestController> self = weak_from_this();
    // The callback holds the controller only weakly, so a destroyed controller posts nothing,
    // while the Fetch stays alive through the sink and the callback.
    request_ = sdk::httpClient().start(std::move(request), [self, fetch](platform::HttpResponse response) {
        if (auto controller = std::static_pointer_cast<KXUIPackageDownloadController>(self.lock()))
            controller->fetchFinished(fetch, response);
    });
}

void KXUIPackageDownloadController::fetchFinished(const std::shared_ptr<Fetch>& fetch,
                                                  const platform::HttpResponse& response) {
    // The finished task is cleared, so a later downloadFile() does not cancel it.
    request_ = {};
    fetch->close();
    std::string problem;
    if (!response.completed()) {
        problem = std::string("节点包下载失败:") + platform::httpErrorName(response.error);
    } else if (response.status != 200) {
        problem = "节点包下载失败:HTTP " + std::to_string(response.status);
    } else if (fetch->writeFailed || fetch->written < kZipSignature.size() || fetch->head != kZipSignature) {
        problem = "节点包不是zip文件";
    } else if (fetch->sha256 && lowerCase(*fetch->sha256) != sha256Of(fetch->partPath)) {
        problem = "节点包校验值不符";
    } else if (const platform::ZipResult checked = platform::verifyZip(fetch->partPath); !checked.ok()) {
        // Refused now, while the installed package is untouched, rather than at the apply.
        problem = std::string("节点包不可解压:") + platform::zipErrorName(checked.error);
    }
    std::error_code error;
    if (problem.empty()) {
        // The archive takes its final name only after every check has passed; a failed rename is
        // treated like any other failure.
        fs::rename(fetch->partPath, fetch->finalPath, error);
        if (error) problem = "节点包保存失败";
    }
    if (!problem.empty()) {
        // On every failure path the part file is deleted, so no partial or rejected body remains
        // in the folder.
        fs::remove(fetch->partPath, error);
        updateLog(problem);
        postNotificationWithResponse(KXResponseModel::failDefaultResponse());
        return;
    }
    postNotificationWithResponse(KXResponseModel::succResponse());
}
