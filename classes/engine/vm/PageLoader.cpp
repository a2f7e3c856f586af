/*
 * Maps a class name to a page file under the bundle root and opens it as a script page. pagePath
 * refuses a name with an empty, "." or ".." part, a back-slash or a NUL, so the result stays
 * inside root. getPageInputStream logs a file that exists but cannot be read, then logs the class
 * name whenever no reader comes back.
 */
#include "classes/engine/vm/PageLoader.h"

#include <string>

#include "platform/foundation/Console.h"

std::optional<std::filesystem::path> LocalPageLoader::pagePath(const std::filesystem::path& root,
                                                               std::string_view className) {
    // A leading slash would give an absolute path, which the join with root would let escape the
    // folder.
    if (className.empty() || className.front() == '/') return std::nullopt;
    std::filesystem::path relative;
    size_t start = 0;
    while (true) {
        size_t slash = className.find('/', start);
        std::string_view part =
            className.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty part catches "a//B" and a trailing slash; for "a/b/C" the loop yields
        // root/a/b/C.sc.
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos)
            return std::nullopt;
        if (slash == std::string_view::npos) {
            // Only the last part gets the ".sc" suffix.
            relative /= std::string(part) + ".sc";
            break;
        }
        relative /= std::string(part);
        start = slash + 1;
    }
    return root / relative;
}

std::unique_ptr<OvDataInputStream> LocalPageLoader::getPageInputStream(std::string_view className) {
    auto path = pagePath(root_, className);
    std::unique_ptr<OvDataInputStream> reader;
    platform::FileProblem problem;
    if (path)
        reader = OvDataInputStream::initWithFile(path->string(), platform::FileKind::scriptPage, &problem);
    // A page that is not there needs no more words than the line below; one that is there but
    // cannot be read is named.
    if (!reader && problem && !problem.missing)
        platform::Console::logf("script page %s", problem.about(*path).c_str());
    if (!reader)
        platform::Console::logf("载入类为空：%.*s", static_cast<int>(className.size()), className.data());
    return reader;
}
