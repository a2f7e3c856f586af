/*
 * Keeps one process-wide KXPageSources behind a mutex; readers get a copy, so an install during a
 * call does not change the functions that call is running.
 */
#include "sdk/web/KXPageSources.h"

#include <mutex>

namespace {

// Function-local statics are built on first use, so the lock and the slot exist before any caller
// needs them.
std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

KXPageSources& slot() {
    static KXPageSources sources;
    return sources;
}

}  // namespace

KXPageSources KXPageSources::current() {
    std::lock_guard lock(sourcesMutex());
    return slot();
}

void KXPageSources::install(KXPageSources sources) {
    std::lock_guard lock(sourcesMutex());
    slot() = std::move(sources);
}

// Copying first means the lock is already released while the installed function runs, so that
// function may itself call current or install without deadlock.
std::string KXPageSources::businessNameOf(std::string_view url) {
    const KXPageSources s = current();
    return s.businessNameOfURL ? s.businessNameOfURL(url) : std::string();
}

std::string KXPageSources::withCommonParams(std::string_view url) {
    const KXPageSources s = current();
    return s.replaceURLWithCommonParam ? s.replaceURLWithCommonParam(url) : std::string(url);
}
