/*
 * Keeps observers in a registry, a map from notification name to entries. The centre shares the
 * registry, and each ObserverToken holds only weak references to it, so tokens can outlive the
 * centre. Posting snapshots the matching entries under the mutex, then calls each handler
 * unlocked, first checking for removal and adding the calling thread to the entry's callers.
 * Removal erases the entry, then waits until no other thread is inside its handler, so after
 * reset() or removeObserverKey() returns the handler is not entered again. Target observers are
 * held weakly and are dropped when they expire or are added again.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {
namespace detail {

// Either handler or targetHandler is set: handler for addObserver entries, targetHandler, together
// with observerKey and observer, for addTargetObserver ones. A null sender matches every poster.
struct ObserverEntry {
    std::string name;
    const void* sender = nullptr;
    const void* observerKey = nullptr;  // set for weakly held observers only
    std::weak_ptr<void> observer;
    NotificationCenter::Handler handler;
    NotificationCenter::TargetHandler targetHandler;

    // Guarded by the registry's mutex.
    bool removed = false;
    std::vector<std::thread::id> callers;  // threads now inside this observer's handler
};

struct NotificationRegistry {
    mutable std::mutex mutex;
    std::condition_variable callEnded;
    std::unordered_map<std::string, std::vector<std::shared_ptr<ObserverEntry>>> byName;

    // Unregisters the entry and waits until no other thread is inside its handler.
    void removeLocked(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ObserverEntry>& entry) {
        if (!entry->removed) {
            entry->removed = true;
            auto found = byName.find(entry->name);
            if (found != byName.end()) {
                auto& list = found->second;
                list.erase(std::remove(list.begin(), list.end(), entry), list.end());
                if (list.empty()) byName.erase(found);
            }
        }
        const auto self = std::this_thread::get_id();
        // The current thread's own entries in callers are ignored, so a handler that removes its
        // own observer returns instead of waiting on itself; other threads wake this wait through
        // callEnded as they finish their calls.
        callEnded.wait(lock, [&] {
            return std::all_of(entry->callers.begin(), entry->callers.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }
};

}  // namespace detail

using detail::NotificationRegistry;
using detail::ObserverEntry;

// ---- ObserverToken

ObserverToken::ObserverToken(std::weak_ptr<NotificationRegistry> registry, std::weak_ptr<ObserverEntry> entry)
    : registry_(std::move(registry)), entry_(std::move(entry)) {}

ObserverToken::~ObserverToken() {
    reset();
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

// Both weak pointers are cleared first, so a second reset or a moved-from token does nothing. If
// the registry is already gone, there is nothing left to unregister.
void ObserverToken::reset() {
    auto registry = registry_.lock();
    auto entry = entry_.lock();
    registry_.reset();
    entry_.reset();
    if (!registry || !entry) return;
    std::unique_lock lock(registry->mutex);
    registry->removeLocked(lock, entry);
}

bool ObserverToken::active() const {
    auto registry = registry_.lock();
    auto entry = entry_.lock();
    if (!registry || !entry) return false;
    std::lock_guard lock(registry->mutex);
    return !entry->removed;
}

// ---- NotificationCenter

NotificationCenter::NotificationCenter() : registry_(std::make_shared<NotificationRegistry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may still be removed while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Handler handler, const void* sender) {
    auto entry = std::make_shared<ObserverEntry>();
    entry->name = std::move(name);
    entry->sender = sender;
    entry->handler = std::move(handler);
    {
        std::lock_guard lock(registry_->mutex);
        registry_->byName[entry->name].push_back(entry);
    }
    // The token holds only weak references: destroying it unregisters the observer, and a centre
    // destroyed first leaves the token inactive.
    return ObserverToken(registry_, entry);
}

void NotificationCenter::addTargetObserver(std::weak_ptr<void> observer, const void* key, std::string name,
                                           TargetHandler handler, const void* sender) {
    auto entry = std::make_shared<ObserverEntry>();
    entry->name = std::move(name);
    entry->sender = sender;
    entry->observerKey = key;
    entry->observer = std::move(observer);
    entry->targetHandler = std::move(handler);

    std::unique_lock lock(registry_->mutex);
    auto found = registry_->byName.find(entry->name);
    if (found != registry_->byName.end()) {
        // The same observer again for this name and sender, or observers that are gone.
        std::vector<std::shared_ptr<ObserverEntry>> stale;
        for (const auto& existing : found->second) {
            if (!existing->observerKey) continue;
            bool same = existing->observerKey == key && existing->sender == sender;
            if (same || existing->observer.expired()) stale.push_back(existing);
        }
        // Removal comes after the scan because removeLocked erases from the list being walked and
        // may release the mutex while it waits.
        for (const auto& old : stale)
            registry_->removeLocked(lock, old);
    }
    registry_->byName[entry->name].push_back(std::move(entry));
}

void NotificationCenter::removeObserverKey(const void* key, const std::string_view* name) {
    // A null key would match every plain observer, since all of them have a null observerKey.
    if (!key) return;
    std::unique_lock lock(registry_->mutex);
    std::vector<std::shared_ptr<ObserverEntry>> matches;
    for (const auto& [entryName, list] : registry_->byName) {
        if (name && entryName != *name) continue;
        for (const auto& entry : list) {
            if (entry->observerKey == key) matches.push_back(entry);
        }
    }
    for (const auto& entry : matches)
        registry_->removeLocked(lock, entry);
}

void NotificationCenter::post(std::string name, std::any object, nlohmann::json userInfo,
                              const void* sender) {
    Notification notification;
    notification.name = std::move(name);
    // A C string is stored as a std::string, so observers read it with objectAs<std::string>(). A
    // null pointer becomes an empty object, while "" becomes an empty string.
    if (const auto* text = std::any_cast<const char*>(&object)) {
        notification.object = *text ? std::any(std::string(*text)) : std::any();
    } else {
        notification.object = std::move(object);
    }
    notification.userInfo = std::move(userInfo);
    notification.sender = sender;
    post(notification);
}

void NotificationCenter::post(const Notification& notification) {
    NotificationRegistry& registry = *registry_;
    // Keeps the registry alive should a handler destroy this centre.
    std::shared_ptr<NotificationRegistry> keepAlive = registry_;

    std::vector<std::shared_ptr<ObserverEntry>> snapshot;
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.byName.find(notification.name);
        if (found == registry.byName.end()) return;
        for (const auto& entry : found->second) {
            // An entry with a null sender takes posts from every sender; any other entry takes
            // only posts carrying that exact pointer.
            if (!entry->sender || entry->sender == notification.sender) snapshot.push_back(entry);
        }
    }

    const auto self = std::this_thread::get_id();
    for (const auto& entry : snapshot) {
        std::shared_ptr<void> target;  // holds a weak observer alive for the call
        {
            std::unique_lock lock(registry.mutex);
            // An entry removed after the snapshot was taken is skipped, so a handler that removes
            // another observer prevents that observer's later call in this same post.
            if (entry->removed) continue;
            if (entry->observerKey) {
                target = entry->observer.lock();
                if (!target) {
                    // A weak observer that has expired is unregistered on the spot instead of
                    // being called.
                    registry.removeLocked(lock, entry);
                    continue;
                }
            }
            // Registering this thread as a caller under the mutex is what makes a concurrent
            // removal wait for the call below to finish.
            entry->callers.push_back(self);
        }
        // The guard takes this thread back out of callers and wakes waiting removers, even when
        // the handler throws.
        struct CallEnd {
            NotificationRegistry& registry;
            ObserverEntry& entry;
            std::thread::id self;
            ~CallEnd() {
                std::lock_guard lock(registry.mutex);
                auto at = std::find(entry.callers.begin(), entry.callers.end(), self);
                if (at != entry.callers.end()) entry.callers.erase(at);
                registry.callEnded.notify_all();
            }
        } callEnd{registry, *entry, self};

        if (target) {
            entry->targetHandler(target.get(), notification);
        } else {
            entry->handler(notification);
        }
    }
}

size_t NotificationCenter::observerCount(std::string_view name) const {
    std::lock_guard lock(registry_->mutex);
    auto found = registry_->byName.find(std::string(name));
    // Counts every registered entry for the name, whatever its sender, including weak observers
    // that have expired but have not yet been swept out by a post or a new target observer.
    return found == registry_->byName.end() ? 0 : found->second.size();
}

}  // namespace platform
