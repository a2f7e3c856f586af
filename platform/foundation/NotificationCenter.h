// The notification centre: named notifications delivered synchronously, on the posting
// thread, to the observers of that name in the order they were added.
//
// Two ways to observe:
//  - addObserver(name, handler) returns an ObserverToken; the observation lasts until
//    the token is reset or destroyed. An object that observes this way holds the token
//    as its last member (or resets it first in its destructor) so that no notification
//    reaches it while it is being torn down.
//  - addObserver(observer, name, handler) keeps only a weak reference to a shared
//    observer; once the observer is gone it is never called. The observation ends with
//    removeObserver(observer[, name]) or with the observer. Adding the same observer for
//    the same name and sender again replaces the earlier observation, so a handler never
//    runs twice for one post.
//
// An observer may give a sender: it then sees only notifications posted with that
// sender. Removal takes effect at once, also in the middle of a post: an observer removed
// by an earlier handler of the same post is not called. Removal from another thread waits
// until a call of that observer running elsewhere has returned, so after removal returns
// the handler is neither running nor about to run (a handler may remove itself). An
// observer added during a post is first called by the next post. Handlers may post,
// add and remove freely; exceptions thrown by a handler reach the poster. A handler must
// not remove an observer whose handler, running on another thread, waits for it.
//
// The object travels as given, except that a C string travels as a std::string (a null
// one as no object).
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Notification.h"

namespace platform {

namespace detail {
struct NotificationRegistry;
struct ObserverEntry;
}  // namespace detail

// Keeps one observation alive; resetting or destroying it removes the observer.
class ObserverToken {
  public:
    ObserverToken() = default;
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    void reset();
    // True while the observation is registered.
    bool active() const;

  private:
    friend class NotificationCenter;
    ObserverToken(std::weak_ptr<detail::NotificationRegistry> registry,
                  std::weak_ptr<detail::ObserverEntry> entry);

    std::weak_ptr<detail::NotificationRegistry> registry_;
    std::weak_ptr<detail::ObserverEntry> entry_;
};

class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;
    // Handler of a weakly held observer; target is the live observer.
    using TargetHandler = std::function<void(void* target, const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre; it is never destroyed.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObserverToken addObserver(std::string name, Handler handler, const void* sender = nullptr);

    // handler is called as handler(T&, const Notification&); a member function pointer
    // such as &Controller::onLoginFinish fits.
    template <class T, class F>
    void addObserver(const std::shared_ptr<T>& observer, std::string name, F handler,
                     const void* sender = nullptr) {
        static_assert(std::is_invocable_v<F&, T&, const Notification&>,
                      "handler must be callable as handler(T&, const Notification&)");
        TargetHandler call = [handler = std::move(handler)](void* target, const Notification& n) mutable {
            std::invoke(handler, *static_cast<T*>(target), n);
        };
        addTargetObserver(std::weak_ptr<void>(observer), identityOf(observer.get()), std::move(name),
                          std::move(call), sender);
    }

    // Stops every observation of this observer, or only those of one name.
    template <class T>
    void removeObserver(const T* observer) {
        removeObserverKey(identityOf(observer), nullptr);
    }
    template <class T>
    void removeObserver(const T* observer, std::string_view name) {
        removeObserverKey(identityOf(observer), &name);
    }

    void post(const Notification& notification);
    void post(std::string name, std::any object = {}, nlohmann::json userInfo = nullptr,
              const void* sender = nullptr);

    // Number of registered observations of a name (for tests and diagnostics).
    size_t observerCount(std::string_view name) const;

  private:
    // One identity per object, whatever pointer type it is seen through.
    template <class T>
    static const void* identityOf(const T* object) {
        if constexpr (std::is_polymorphic_v<T>) {
            return object ? dynamic_cast<const void*>(object) : nullptr;
        } else {
            return static_cast<const void*>(object);
        }
    }

    void addTargetObserver(std::weak_ptr<void> observer, const void* key, std::string name,
                           TargetHandler handler, const void* sender);
    void removeObserverKey(const void* key, const std::string_view* name);

    std::shared_ptr<detail::NotificationRegistry> registry_;
};

}  // namespace platform
