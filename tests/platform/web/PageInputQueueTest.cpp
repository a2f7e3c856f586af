// The order a page's input reaches the engine in: keys and pointer events never overtake one
// another, a copy or paste goes alone, what the page's process handled is learnt from its
// answers in turn, and a page that stalls keeps what waits for it in order, saying so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/web/PageInputQueue.h"

namespace {

using platform::web::PageInputQueue;
using Kind = PageInputQueue::Kind;
using ClipboardUse = PageInputQueue::ClipboardUse;

// Writes down what reaches the engine by name ("k1" is the key of time 1), a copy taken, and a
// question put again ("ask3": about the engine's event 3). While it hands an event over it may
// first do what it was told to (such as adding an event). The questions put to the page's
// process wait for their answers in turn, or are answered at once (as with no process).
struct LoggingSink : PageInputQueue::Sink {
    std::ostringstream log;
    std::function<void()> whileSending;
    std::deque<PageInputQueue::EventNumber> questions;
    std::set<PageInputQueue::EventNumber> asked;
    std::function<void(PageInputQueue::EventNumber)> answerAtOnce;
    void send(const PageInputQueue::Input& input) override {
        if (whileSending) std::exchange(whileSending, nullptr)();
        const char* name = input.clipboard == ClipboardUse::Copy    ? "c"
                           : input.clipboard == ClipboardUse::Paste ? "v"
                           : input.kind == Kind::Key                ? "k"
                           : input.button                           ? "p"
                                                                    : "m";
        log << name << input.time << ' ';
    }
    void ask(PageInputQueue::EventNumber question) override {
        if (!asked.insert(question).second) log << "ask" << question << ' ';
        if (answerAtOnce) {
            answerAtOnce(question);
        } else {
            questions.push_back(question);
        }
    }
    void copyTaken() override { log << "copied "; }
};

// Runs the steps and answers the log: what went to the engine, among the steps that let it.
// Steps: "k1" a key, "c1" a copy (or cut), "v1" a paste, "m1" a move, "p1" a button, each
// added with that time; "A" the process answers the oldest question it was asked, "A3" three
// in turn (a key is asked about twice: pressed and released); "+300" 300 ms pass, the owner
// looking for a stall every 10 ms ("said" when a look finds one to say); "busy300" the owner is
// busy 300 ms before it looks again; "lost" the oldest question is never answered; "ended" the
// page's process ended (its questions are still answered, as the engine answers them when the
// process goes); "noprocess" from then on questions are answered at once; "v1>k2" the paste v1,
// while which is handed over the key k2 is added. All but the added events are written down as
// they come.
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
        if (step[0] == 'A') {
            for (int left = step.size() > 1 ? std::stoi(step.substr(1)) : 1; left > 0; --left) {
                if (sink.questions.empty()) break;
                const PageInputQueue::EventNumber question = sink.questions.front();
                sink.questions.pop_front();
                queue.answered(question, now);
            }
        }
        if (step == "lost" && !sink.questions.empty()) sink.questions.pop_front();
        if (step == "noprocess")
            sink.answerAtOnce = [&](PageInputQueue::EventNumber question) { queue.answered(question, now); };
        if (step == "ended") queue.forgetOwed(now);
        const auto look = [&] {
            if (queue.stallHoldsInput(now)) sink.log << "said ";
        };
        if (step[0] == '+') {
            for (int left = std::stoi(step.substr(1)); left > 0; left -= 10) {
                now += std::chrono::milliseconds(std::min(left, 10));
                look();
            }
        }
        if (step.starts_with("busy")) {
            now += std::chrono::milliseconds(std::stoi(step.substr(4)));
            look();
        }
    }
    std::string log = sink.log.str();
    if (!log.empty()) log.pop_back();
    return log;
}

TEST(PageInputQueueTest, EventsGoInTheOrderGivenAsThePageHandlesThem) {
    struct Case {
        const char* what;
        const char* steps;
        const char* log;
    } cases[] = {
        {"keys go at once; a tap waits until every key was handled, pressed and released",
         "k1 k2 m3 p4 p5 A3 A", "k1 k2 A3 A m3 p4 p5"},
        {"keys after a tap wait until its buttons were handled", "p1 p2 k3 A k4 A k5", "p1 p2 A A k3 k4 k5"},
        {"a move is a pointer event as a button is", "k1 m2 A2 k3 A", "k1 A2 m2 A k3"},
        {"a paste goes alone", "k1 p2 v3 k4 A2 A A k5", "k1 A2 p2 A v3 A k4 k5"},
        {"a key added while a paste is handed over waits its turn", "k1 A2 v2>k3 A", "k1 A2 v2 A k3"},
        {"a key added while a key is handed over goes after it", "k1>k2", "k1 k2"},
        {"a copy goes alone", "k1 c2 k3 A2 A2 k4", "k1 A2 c2 A2 copied k3 k4"},
        {"a copy waits for a tap before it", "p1 p2 c3 A A", "p1 p2 A A c3"},
        {"answers that come at once let everything go", "noprocess k1 p2 c3 k4 v5 m6",
         "noprocess k1 p2 c3 copied k4 v5 m6"},
        {"a page that handles nothing holds what waits however long, and says so once",
         "k1 p2 +1990 +10 +60000 A3", "k1 +1990 +10 ask1 said +60000 A3 p2"},
        {"a key typed during a stall waits for the tap before it", "k1 p2 +2000 k3 A4",
         "k1 +2000 ask1 said A4 p2 k3"},
        {"each event handled restarts the stall's time", "k1 k2 p3 +600 A2 +1600 +390 +10",
         "k1 k2 +600 A2 +1600 +390 +10 ask3 said"},
        {"a page that handles something between two stalls says each", "k1 k2 p3 +2000 A3 +2000 A3",
         "k1 k2 +2000 ask1 said A3 +2000 ask3 said A3 p3"},
        {"a stall with nothing held back is not said", "k1 k2 +5000 A4", "k1 k2 +5000 ask1 A4"},
        {"a stall is said when input comes to wait behind it", "k1 +3000 p2 +10 A3",
         "k1 +3000 ask1 +10 said A3 p2"},
        {"a pause of the owner's counts a step at most", "k1 p2 busy5000 +1890 +10",
         "k1 busy5000 +1890 +10 ask1 said"},
        {"the answer put again about a key counts for none typed after it", "k1 +2000 k2 A3 p3 A2",
         "k1 +2000 ask1 k2 A3 A2 p3"},
        {"a question never answered is put again once a stall", "k1 p2 +2000 +2000 lost A2",
         "k1 +2000 ask1 said +2000 lost A2 p2"},
        {"a copy in a stall holds what follows until it was taken", "c1 k2 +5000 A3",
         "c1 +5000 ask1 said A3 copied k2"},
        {"an ended process lets what waits go, and its answers count for nothing sent since",
         "k1 p2 ended A k3 A", "k1 ended p2 A A k3"},
        {"an ended process ends the stall", "k1 p2 +2000 ended k3 +2000 A3",
         "k1 +2000 ask1 said ended p2 +2000 ask3 said A3 k3"},
        {"a copy owed by an ended process still gives what it copied", "c1 k2 ended", "c1 ended copied k2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.steps), c.log) << c.what;
}

}  // namespace
