/*
 * Lists a folder of a UI tree depth first, following a symbolic link only when it ends inside the
 * tree's real folder, and records each folder and regular file under its tree name with the real
 * path to read from. listUiTree checks and canonicalises the folder, then a Walk recurses through
 * its sorted entries. The Walk keeps a stack of the real folders being walked, so a link back to
 * one of them is refused instead of looping. The first refusal stops the walk, and its message
 * becomes the problem.
 */
#include "sdk/core/UiTreeListing.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace sdk {
namespace {

// Whether the folder is the path or one of its parents (both real paths).
bool holds(const fs::path& folder, const fs::path& path) {
    // This compares whole components, not characters: "/r/ui" holds "/r/ui/p" and itself, but not
    // "/r/uix". It also does not hold a shorter path, because mismatch stops at the path's end
    // first.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// realRoot is a reference to listUiTree's argument, so a Walk must not outlive that call.
struct Walk {
    const fs::path& realRoot;
    std::vector<UiTreeEntry> entries;
    std::vector<fs::path> walking;  // the real folders being walked, outermost first
    std::string problem;

    // On success this pops what it pushed. On refusal it returns false with problem set and leaves
    // the stack as it is, since the walk is then abandoned.
    bool folder(const fs::path& real, const fs::path& relative) {
        walking.push_back(real);
        std::error_code error;
        // By name, so that a tree refused for several entries is always refused for the same one.
        std::vector<fs::directory_entry> inside;
        // Any error while reading, even one part way through, ends the loop and refuses the whole
        // folder.
        for (fs::directory_iterator it(real, error), end; !error && it != end; it.increment(error))
            inside.push_back(*it);
        if (error) return refuse(real.string() + ": " + error.message());
        std::sort(inside.begin(), inside.end());
        for (const fs::directory_entry& entry : inside) {
            const fs::path name = relative / entry.path().filename();
            fs::path source = entry.path();
            // The entry's own type, with no link followed, so that links are caught here.
            fs::file_type type = entry.symlink_status(error).type();
            if (error) break;
            if (type == fs::file_type::symlink) {
                // canonical has already resolved every further link, so target is the final end,
                // and type below is the end's real type.
                const std::optional<fs::path> target = linkEndInsideTree(source, realRoot);
                if (!target) return refuse(name.string() + " is a symbolic link");
                source = *target;
                type = fs::symlink_status(source, error).type();
                if (error) break;
                // Walking it would come back here, and on for ever.
                if (type == fs::file_type::directory &&
                    std::any_of(walking.begin(), walking.end(),
                                [&](const fs::path& w) { return holds(source, w); }))
                    return refuse(name.string() + " is a symbolic link to a folder that holds it");
            }
            // Each folder is pushed before its contents. The recursion reads the real source but
            // names the contents below the link's or folder's tree name.
            if (type == fs::file_type::directory) {
                entries.push_back({name, source, true});
                if (!folder(source, name)) return false;
            } else if (type == fs::file_type::regular) {
                entries.push_back({name, source, false});
            } else {
                // Sockets, FIFOs, devices and unknown types end the walk.
                return refuse(name.string() + " is not a plain file");
            }
        }
        // A failed symlink_status breaks out of the loop above and is reported against the folder
        // being listed.
        if (error) return refuse(real.string() + ": " + error.message());
        walking.pop_back();
        return true;
    }

    bool refuse(std::string why) {
        problem = std::move(why);
        return false;
    }
};

}  // namespace

std::optional<fs::path> linkEndInsideTree(const fs::path& link, const fs::path& realRoot) {
    std::error_code error;
    fs::path end = fs::canonical(link, error);  // a link to nothing, or a loop of links: an error
    // holds(realRoot, realRoot) is true, so a link to the root itself counts as inside.
    if (error || !holds(realRoot, end)) return std::nullopt;
    return end;
}

std::optional<std::vector<UiTreeEntry>> listUiTree(const fs::path& folder, const fs::path& realRoot,
                                                   std::string& problem) {
    std::error_code error;
    // symlink_status does not follow links, so a folder that is itself a link is refused here as
    // "not a folder".
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory) {
        problem = folder.string() + " is not a folder";
        return std::nullopt;
    }
    const fs::path real = fs::canonical(folder, error);
    if (error) {
        problem = folder.string() + ": " + error.message();
        return std::nullopt;
    }
    Walk walk{realRoot, {}, {}, {}};
    // An empty relative name makes every entry's name relative to the listed folder.
    if (!walk.folder(real, {})) {
        problem = std::move(walk.problem);
        return std::nullopt;
    }
    return std::move(walk.entries);
}

}  // namespace sdk
