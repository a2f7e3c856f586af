// The shared state: its start values, first use from several threads at once, windows made
// on the main thread whichever thread comes first, and fields written and read across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXSharedInstance.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Uses the shared SDK fixture, so each test sees the shared state as the fixture leaves it.
class SharedStateTest : public sdktest::SdkTest {};

TEST_F(SharedStateTest, StartsEmptyWithUnsetUpdateInterval) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    EXPECT_EQ(shared.sid(), "");
    EXPECT_FALSE(shared.userModel());
    EXPECT_FALSE(shared.whiteList());
    EXPECT_TRUE(shared.clientConfig().is_null());
    EXPECT_EQ(shared.pageParams(), nlohmann::json::object());
    // -1 marks the update interval as not set. Note that pageParams starts as an empty object
    // while clientConfig starts as null.
    EXPECT_EQ(shared.uiUpdateFreq(), -1);
    EXPECT_EQ(shared.uiUpdateState(), 0);
    EXPECT_EQ(shared.currShowNodeType(), KXSharedInstance::kNodeNone);
    EXPECT_FALSE(shared.havedInit());
    EXPECT_FALSE(shared.isCpSetFloatHidden());
    EXPECT_TRUE(shared.needCaptchaArray().empty());
    EXPECT_EQ(shared.payModel().payAmount, 0);
    EXPECT_EQ(shared.payModel().callbackInfo, "");
}

TEST_F(SharedStateTest, FirstUseFromManyThreadsGivesOneInstance) {
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so join() is the only synchronisation these slots
    // need.
    std::vector<KXSharedInstance*> seen(8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &KXSharedInstance::sharedIns(); });
    for (auto& t : threads)
        t.join();
    for (KXSharedInstance* instance : seen)
        EXPECT_EQ(instance, &KXSharedInstance::sharedIns());
}

TEST_F(SharedStateTest, WindowsOfACreationOffTheMainThreadAreMadeOnTheMainThread) {
    // The tips' maker, counting where it runs (its window is the tips', not made here).
    std::atomic<int> made{0}, madeElsewhere{0};
    // Setting a maker while on the main thread calls it at once, which is the first count.
    KXSharedInstance::sharedIns().setTipsWindowMaker([&] {
        ++(platform::isMainThread() ? made : madeElsewhere);
        return std::shared_ptr<KXTipsWindow>();
    });
    EXPECT_EQ(made, 1) << "made at once on the main thread";
    // A reset from another thread does not call the maker there. The count stays 1 until the main
    // run loop runs.
    std::thread sdkThread([] { KXSharedInstance::resetForTesting(); });
    sdkThread.join();
    EXPECT_EQ(made, 1);
    // One pass of the main run loop runs the queued task, and the maker runs inside it, on the
    // main thread.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(made, 2) << "made by a task on the main thread";
    EXPECT_EQ(madeElsewhere, 0);
    // Clearing the maker stops later code from calling this lambda, whose captured counters go out
    // of scope when the test ends.
    KXSharedInstance::sharedIns().setTipsWindowMaker({});
}

TEST_F(SharedStateTest, TextsAndFlagsCrossThreadsAsWholeValues) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    // The two texts differ in both length and letter, so any mix of them would match neither.
    const std::string first(200, 'a'), second(300, 'b');
    std::atomic<bool> torn{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            shared.setSid(i % 2 ? first : second);
            shared.setUiUpdateState(i % 6);
            shared.setPageParam("k", i);
            // The account is added on every third step and removed on the rest, so adds and
            // removes overlap with the reader's needsCaptcha calls.
            if (i % 3 == 0) shared.addNeedCaptchaAccount("acc");
            else shared.removeNeedCaptchaAccount("acc");
        }
    });
    // The main thread reads while the writer runs. The pageParam and needsCaptcha reads are there
    // only to overlap with the writes.
    for (int i = 0; i < 2000; ++i) {
        const std::string sid = shared.sid();
        // An empty sid is allowed because the sid starts empty and the reader may get ahead of the
        // first write.
        if (!sid.empty() && sid != first && sid != second) torn = true;
        const int32_t state = shared.uiUpdateState();
        // The writer only stores 0 to 5 (i % 6). A value outside that range could only come from a
        // broken write.
        if (state < 0 || state > 5) torn = true;
        (void)shared.pageParam("k");
        (void)shared.needsCaptcha("acc");
    }
    writer.join();
    EXPECT_FALSE(torn);
}

TEST_F(SharedStateTest, CaptchaAccountsAreListedOnce) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    shared.addNeedCaptchaAccount("a");
    shared.addNeedCaptchaAccount("b");
    // Adding "a" a second time is ignored, and the first-insertion order is kept.
    shared.addNeedCaptchaAccount("a");
    EXPECT_EQ(shared.needCaptchaArray(), (std::vector<std::string>{"a", "b"}));
    shared.removeNeedCaptchaAccount("a");
    EXPECT_FALSE(shared.needsCaptcha("a"));
    EXPECT_TRUE(shared.needsCaptcha("b"));
}

}  // namespace
