/*
 * NotificationCenter maps names to observers: closures that return an ObserverToken, or objects
 * held by shared_ptr and referenced weakly. post() calls the matching observers in registration
 * order, passing an optional object read back by exact type through objectAs<T>, JSON userInfo and
 * an optional sender filter. The tests check which observers a post reaches when observers are
 * removed, destroyed or added during a post, when posts are nested and when several threads post
 * and remove at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

// An object that observes with a weak reference and records what it saw.
struct Recorder {
    // Not owned; the vector must outlive every post that reaches this recorder.
    std::vector<std::string>* log;
    std::string tag;
    void onNotification(const Notification& n) { log->push_back(tag + ":" + n.name); }
};

// What an SDK result looks like to the centre: a shared object travelling as the payload.
struct FakeResult {
    bool isSuccess;
    int statusCode;
};

// Only observers of the posted name run, in the order they were added. objectAs must name the
// exact posted type, here std::shared_ptr<const FakeResult>.
TEST(NotificationCenter, DeliversInRegistrationOrderWithObjectAndUserInfo) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto first = center.addObserver("kxg_sdk_msg_login_fin", [&](const Notification& n) {
        const auto* result = n.objectAs<std::shared_ptr<const FakeResult>>();
        ASSERT_NE(result, nullptr);
        log.push_back("first:" + std::to_string((*result)->statusCode) + ":" +
                      n.userInfo["from"].get<std::string>());
    });
    auto other =
        center.addObserver("kxg_sdk_msg_pay_fin", [&](const Notification&) { log.push_back("other"); });
    auto second = center.addObserver("kxg_sdk_msg_login_fin", [&](const Notification& n) {
        // objectAs<int> returns nullptr for a payload of another type, so this observer logs
        // "result".
        log.push_back(std::string("second:") + (n.objectAs<int>() ? "int" : "result"));
    });

    center.post("kxg_sdk_msg_login_fin", std::make_shared<const FakeResult>(FakeResult{true, 1}),
                {{"from", "page"}});
    EXPECT_EQ(log, (std::vector<std::string>{"first:1:page", "second:result"}));

    // A notification without object or user info.
    log.clear();
    center.post("kxg_sdk_msg_pay_fin");
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));
}

// `seen` keeps a copy of the last notification. With no object, hasObject() is false and userInfo
// is JSON null.
TEST(NotificationCenter, ObjectOfAnyKindOrNone) {
    NotificationCenter center;
    Notification seen;
    auto token = center.addObserver("n", [&](const Notification& n) { seen = n; });

    center.post("n");
    EXPECT_FALSE(seen.hasObject());
    EXPECT_TRUE(seen.userInfo.is_null());

    center.post("n", true);
    ASSERT_NE(seen.objectAs<bool>(), nullptr);
    EXPECT_TRUE(*seen.objectAs<bool>());
    // A bool payload isn't converted: asking for int gives nullptr.
    EXPECT_EQ(seen.objectAs<int>(), nullptr);  // asked as the wrong kind

    // A string literal payload reads back as std::string.
    center.post("n", "kxid.user.login");
    ASSERT_NE(seen.objectAs<std::string>(), nullptr);
    EXPECT_EQ(*seen.objectAs<std::string>(), "kxid.user.login");

    center.post("n", nlohmann::json{{"sid", "abc"}});
    ASSERT_NE(seen.objectAs<nlohmann::json>(), nullptr);
    EXPECT_EQ((*seen.objectAs<nlohmann::json>())["sid"], "abc");
}

// An observer with no sender hears every post. One bound to a sender hears only posts by that
// sender, and a post with no sender doesn't reach it.
TEST(NotificationCenter, SenderFilter) {
    int senderA = 0;
    int senderB = 0;
    struct Case {
        const void* observed;
        const void* postedBy;
        bool delivered;
    } cases[] = {
        {nullptr, nullptr, true},    {nullptr, &senderA, true},  {&senderA, &senderA, true},
        {&senderA, &senderB, false}, {&senderA, nullptr, false},
    };
    for (const auto& c : cases) {
        NotificationCenter center;
        int calls = 0;
        auto token = center.addObserver(
            "n", [&](const Notification&) { ++calls; }, c.observed);
        center.post("n", {}, nullptr, c.postedBy);
        EXPECT_EQ(calls, c.delivered ? 1 : 0) << "observed " << c.observed << " posted by " << c.postedBy;
    }
}

// Resetting its own token inside the handler removes the observer. "after" still runs in the same
// post, and the second post reaches only "after".
TEST(NotificationCenter, ObserverRemovingItselfDuringPost) {
    NotificationCenter center;
    std::vector<std::string> log;
    ObserverToken self;
    self = center.addObserver("n", [&](const Notification&) {
        log.push_back("self");
        self.reset();
    });
    auto after = center.addObserver("n", [&](const Notification&) { log.push_back("after"); });

    center.post("n");
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"self", "after", "after"}));
    EXPECT_FALSE(self.active());
    EXPECT_EQ(center.observerCount("n"), 1u);
}

// A removal made by an earlier handler takes effect within the same post, so "later" is skipped
// and "last" still runs, whichever of the three ways removes it.
TEST(NotificationCenter, ObserverRemovedByAnEarlierHandlerIsNotCalled) {
    // By token, by weak observer, and by the observer's destruction.
    enum class Removal { token, removeObserver, destroyObserver };
    for (Removal removal : {Removal::token, Removal::removeObserver, Removal::destroyObserver}) {
        NotificationCenter center;
        std::vector<std::string> log;
        ObserverToken laterToken;
        auto later = std::make_shared<Recorder>(Recorder{&log, "later"});

        auto first = center.addObserver("n", [&](const Notification&) {
            log.push_back("first");
            switch (removal) {
                case Removal::token:
                    laterToken.reset();
                    break;
                case Removal::removeObserver:
                    center.removeObserver(later.get(), "n");
                    break;
                case Removal::destroyObserver:
                    // This drops the only strong reference, so the center's weak reference expires
                    // mid-post.
                    later.reset();
                    break;
            }
        });
        if (removal == Removal::token) {
            laterToken =
                center.addObserver("n", [&](const Notification& n) { log.push_back("later:" + n.name); });
        } else {
            // The return value is ignored; this observation lasts until removeObserver is called
            // or the Recorder dies.
            center.addObserver(later, "n", &Recorder::onNotification);
        }
        auto last = center.addObserver("n", [&](const Notification&) { log.push_back("last"); });

        center.post("n");
        EXPECT_EQ(log, (std::vector<std::string>{"first", "last"})) << static_cast<int>(removal);
    }
}

// The token is destroyed at the end of its block, which removes its closure; resetting `weak`
// destroys the only owner of the weak observer.
TEST(NotificationCenter, DestroyedObserverIsNeverCalled) {
    NotificationCenter center;
    std::vector<std::string> log;
    {
        ObserverToken token = center.addObserver("n", [&](const Notification&) { log.push_back("token"); });
    }
    auto weak = std::make_shared<Recorder>(Recorder{&log, "weak"});
    center.addObserver(weak, "n", &Recorder::onNotification);
    weak.reset();

    center.post("n");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(center.observerCount("n"), 0u);  // the dead observer was dropped
}

// A second addObserver for the same object and name replaces the first, so "a" is logged once.
// removeObserver with a name drops only that name; without one it drops all of the object's names.
TEST(NotificationCenter, WeakObserverByNameRemovalAndReplacement) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto recorder = std::make_shared<Recorder>(Recorder{&log, "r"});

    // Observing the same name twice replaces the first observation.
    center.addObserver(recorder, "a", &Recorder::onNotification);
    center.addObserver(recorder, "a", &Recorder::onNotification);
    center.addObserver(recorder, "b", &Recorder::onNotification);
    center.post("a");
    EXPECT_EQ(log, (std::vector<std::string>{"r:a"}));

    center.removeObserver(recorder.get(), "a");
    center.post("a");
    center.post("b");
    EXPECT_EQ(log, (std::vector<std::string>{"r:a", "r:b"}));

    center.removeObserver(recorder.get());
    center.post("b");
    EXPECT_EQ(log.size(), 2u);
}

TEST(NotificationCenter, WeakObserverIsFoundThroughABasePointer) {
    struct Base {
        virtual ~Base() = default;
        int baseValue = 0;
    };
    struct Other {
        virtual ~Other() = default;
        int otherValue = 0;
    };
    struct Observer : Base, Other {
        int calls = 0;
    };
    NotificationCenter center;
    auto observer = std::make_shared<Observer>();
    center.addObserver(observer, "n", [](Observer& o, const Notification&) { ++o.calls; });
    // Converting to the second base shifts the pointer, yet removeObserver still finds the
    // Observer, as the zero call count shows.
    const Other* asOther = observer.get();  // a different address than the Observer
    center.removeObserver(asOther);
    center.post("n");
    EXPECT_EQ(observer->calls, 0);
}

// A nested post runs its observers before the outer handler continues. An observer added during a
// post is first called by the next post of that name. The added.active() check keeps a new one
// from being added on every post. Trace: the first post logs outer and inner; the second logs
// outer, inner, then added.
TEST(NotificationCenter, NestedPostsAndObserversAddedDuringAPost) {
    NotificationCenter center;
    std::vector<std::string> log;
    ObserverToken added;
    auto outer = center.addObserver("outer", [&](const Notification&) {
        log.push_back("outer");
        center.post("inner");
        if (!added.active()) {
            added = center.addObserver("outer", [&](const Notification&) { log.push_back("added"); });
        }
    });
    auto inner = center.addObserver("inner", [&](const Notification&) { log.push_back("inner"); });

    center.post("outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
    center.post("outer");
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "outer", "inner", "added"}));
}

// Once its center is gone the token reports inactive, and reset() has nothing to do.
TEST(NotificationCenter, TokenOutlivingItsCentre) {
    ObserverToken token;
    {
        NotificationCenter center;
        token = center.addObserver("n", [](const Notification&) {});
        EXPECT_TRUE(token.active());
    }
    EXPECT_FALSE(token.active());
    token.reset();  // nothing left to remove
}

// defaultCenter() returns one shared instance each time, so an observer added through one call
// hears posts made through another.
TEST(NotificationCenter, DefaultCenterIsOneInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    auto token = NotificationCenter::defaultCenter().addObserver("test.default",
                                                                 [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("test.default");
    EXPECT_EQ(calls, 1);
}

// Each post from either thread reaches both observers, 2 × 5000 calls each. Every churn token is
// destroyed at the end of its loop iteration, so only the two observers remain.
TEST(NotificationCenter, PostsFromTwoThreads) {
    NotificationCenter center;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    auto a = center.addObserver("n", [&](const Notification&) { ++first; });
    auto b = center.addObserver("n", [&](const Notification&) { ++second; });
    constexpr int kPosts = 5000;
    auto poster = [&] {
        for (int i = 0; i < kPosts; ++i)
            center.post("n", i);
    };
    std::thread one(poster);
    std::thread two(poster);
    // Observers come and go on a third thread meanwhile.
    for (int i = 0; i < 500; ++i) {
        auto churn = center.addObserver("n", [](const Notification&) {});
    }
    one.join();
    two.join();
    EXPECT_EQ(first.load(), 2 * kPosts);
    EXPECT_EQ(second.load(), 2 * kPosts);
    EXPECT_EQ(center.observerCount("n"), 2u);
}

// An object that owns its observation and whose handler uses its own members.
class Counter {
  public:
    // The handler captures `this` and sets running_ for the length of a call, so a test can see
    // whether a call is under way.
    explicit Counter(NotificationCenter& center) {
        token_ = center.addObserver("tick", [this](const Notification&) {
            running_ = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++calls_;
            running_ = false;
        });
    }
    void stopObserving() { token_.reset(); }
    int calls() const { return calls_.load(); }
    bool running() const { return running_.load(); }

  private:
    std::atomic<int> calls_{0};
    std::atomic<bool> running_{false};
    ObserverToken token_;  // last: removed before the members the handler uses
};

// reset() on the main thread must wait for any handler call already running on the poster thread.
// Afterwards running() is false and no call follows.
TEST(NotificationCenter, RemovalFromAnotherThreadWaitsForARunningCall) {
    NotificationCenter center;
    for (int round = 0; round < 20; ++round) {
        auto counter = std::make_unique<Counter>(center);
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop)
                center.post("tick");
        });
        // Waiting for a first call makes sure the poster is already delivering to this Counter
        // before the removal.
        while (counter->calls() == 0)
            std::this_thread::yield();

        counter->stopObserving();
        EXPECT_FALSE(counter->running());
        int callsAtRemoval = counter->calls();
        // The pause gives any late call time to appear; the count must not change.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(counter->calls(), callsAtRemoval);

        counter.reset();  // destroying it while the poster goes on is safe too
        stop = true;
        poster.join();
    }
}

// Counters are built and destroyed while another thread keeps posting; once it stops, no observer
// of "tick" is left.
TEST(NotificationCenter, DestroyingAnObserverWhilePostingElsewhere) {
    NotificationCenter center;
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop)
            center.post("tick");
    });
    for (int i = 0; i < 200; ++i) {
        auto counter = std::make_unique<Counter>(center);
        std::this_thread::yield();
        counter.reset();  // AddressSanitizer reports any call into the freed object
    }
    stop = true;
    poster.join();
    EXPECT_EQ(center.observerCount("tick"), 0u);
}

}  // namespace
