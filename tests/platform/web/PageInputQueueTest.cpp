// The order a page's input reaches the engine in: keys and pointer events never overtake one
// another, a copy or paste goes alone, and a page that takes nothing holds nothing for long.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/web/PageInputQueue.h"

namespace {

using platform::web::PageInputQueue;
using Kind = PageInputQueue::Kind;
using ClipboardUse = PageInputQueue::ClipboardUse;

// Writes down what reaches the engine by name ("k1" is the key of time 1), and a copy taken.
// While it hands an event over it may first do what it was told to (as reading the desktop's
// clipboard runs the window's events, which may add events).
struct LoggingSink : PageInputQueue::Sink {
    std::ostringstream log;
    std::function<void()> whileSending;
    void send(const PageInputQueue::Input& input) override {
        if (whileSending) std::exchange(whileSending, nullptr)();
        const char* name = input.clipboard == ClipboardUse::Copy    ? "c"
                           : input.clipboard == ClipboardUse::Paste ? "v"
                           : input.kind == Kind::Key                ? "k"
                           : input.button                           ? "p"
                                                                    : "m";
        log << name << input.time << ' ';
    }
    void copyTaken() override { log << "copied "; }
};

// Runs the steps and answers the log: what went to the engine, among the steps that let it.
// Steps: "k1" a key, "c1" a copy (or cut), "v1" a paste, "m1" a move, "p1" a button, each
// added with that time; "K" and "P" the page took a key or a button; "+300" 300 ms pass,
// the owner looking for a stall every 10 ms; "busy300" the owner is busy 300 ms before it looks
// again; "ended" the page's process ended; "v1>k2" the paste v1, while which is handed over
// the key k2 is added. All but the added events are written down as they come.
std::string run(const std::string& steps) {
    LoggingSink sink;
    PageInputQueue queue(sink);
    PageInputQueue::Clock::time_point now{};
    // Adds an event ("k1"); whether the step was one.
    auto add = [&](const std::string& step) {
        PageInputQueue::Input input;
        switch (step[0]) {
            case 'c':
                input.clipboard = ClipboardUse::Copy;
                break;
            case 'v':
                input.clipboard = ClipboardUse::Paste;
                break;
            case 'm':
                input.kind = Kind::Pointer;
                break;
            case 'p':
                input.kind = Kind::Pointer;
                input.button = true;
                break;
            case 'k':
                break;
            default:
                return false;
        }
        input.time = static_cast<uint32_t>(std::stoi(step.substr(1)));
        queue.add(input, now);
        return true;
    };
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
        if (const std::size_t also = step.find('>'); also != std::string::npos) {
            sink.whileSending = [&add, added = step.substr(also + 1)] { add(added); };
            step.resize(also);
        }
        if (add(step)) continue;
        sink.log << step << ' ';
        if (step == "K") queue.taken(Kind::Key, now);
        if (step == "P") queue.taken(Kind::Pointer, now);
        if (step == "ended") queue.forgetOwed(now);
        if (step[0] == '+') {
            for (int left = std::stoi(step.substr(1)); left > 0; left -= 10) {
                now += std::chrono::milliseconds(std::min(left, 10));
                queue.giveUpIfStalled(now);
            }
        }
        if (step.starts_with("busy")) {
            now += std::chrono::milliseconds(std::stoi(step.substr(4)));
            queue.giveUpIfStalled(now);
        }
    }
    std::string log = sink.log.str();
    if (!log.empty()) log.pop_back();
    return log;
}

TEST(PageInputQueueTest, EventsGoInTheOrderGivenAsThePageTakesThem) {
    struct Case {
        const char* what;
        const char* steps;
        const char* log;
    } cases[] = {
        {"keys go at once; a tap waits until every key is taken", "k1 k2 m3 p4 p5 K K", "k1 k2 K K m3 p4 p5"},
        {"keys after a tap wait until its buttons are taken", "p1 p2 k3 P k4 P k5", "p1 p2 P P k3 k4 k5"},
        {"a move waits behind keys but owes nothing", "k1 m2 K k3", "k1 K m2 k3"},
        {"a paste goes alone", "k1 p2 v3 k4 K P K k5", "k1 K p2 P v3 K k4 k5"},
        {"a key added while a paste is handed over waits its turn", "k1 K v2>k3 K", "k1 K v2 K k3"},
        {"a key added while a key is handed over goes after it", "k1>k2", "k1 k2"},
        {"a copy goes alone", "k1 c2 k3 K K k4", "k1 K c2 K copied k3 k4"},
        {"a copy waits for a tap before it", "p1 p2 c3 P P", "p1 p2 P P c3"},
        {"what the page owes nothing for is not counted", "K k1 P p2 K", "K k1 P K p2"},
        {"a page that takes nothing holds what waits two seconds", "k1 p2 +1990 +10", "k1 +1990 +10 p2"},
        {"each key taken restarts those seconds", "k1 k2 p3 +600 K +1600 +390 +10",
         "k1 k2 +600 K +1600 +390 +10 p3"},
        {"a pause of the owner's counts a step at most", "k1 p2 busy5000 +1890 +10",
         "k1 busy5000 +1890 +10 p2"},
        {"acknowledgements late after the give-up count for nothing", "k1 p2 +2000 K k3 P",
         "k1 +2000 p2 K P k3"},
        {"a copy given up on still reaches the desktop", "c1 k2 +2000", "c1 +2000 copied k2"},
        {"an ended process lets what waits go", "k1 p2 ended", "k1 ended p2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.steps), c.log) << c.what;
}

}  // namespace
