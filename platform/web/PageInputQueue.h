// A page's input on its way to the engine, in the order it was given.
//
// The engine keeps a page's keys in order among themselves, and its pointer events among
// themselves, handing each kind to the page's process an event at a time as the process
// handles the one before; but it keeps the two kinds apart, so a tap overtakes the keys the
// page has not handled yet (they land in the field tapped) and a key overtakes the tap before
// it. Here an event of the other kind than those the page still owes goes to the engine only
// once the page's process has handled every earlier event. A copy, cut or paste goes alone: it
// waits for every earlier event, and every later one waits until it was handled, so that the
// copied text is on the desktop's clipboard before what follows, and what follows a paste comes
// after the pasted text.
//
// What the process has handled is learnt from questions put to it after the events, whatever
// the page does with them (a tap on a disabled button, a cancelled pointer event, a frame
// whose scripts are off): the process answers in the order it was sent things, so an answer
// comes after every event it had been handed before the question. An event may still wait in
// the engine behind the one of its kind the process is handling; the engine hands it over as
// the process tells it that one is done, which comes before the answer to a question put after
// that one. So one question is out at a time, each put after the oldest event not yet known
// handled: its answer says that event was handled and the next one is in the process's hands,
// and the next question is put after it. A key goes to the engine as two events, pressed and
// released, each asked about in turn. Answers are told by the event they were put after, so a
// late answer is never counted for a newer event.
//
// Nothing is let go on time: an event given to the engine before the page handled the earlier
// ones of the other kind would overtake them there. A page whose process is slow or stopped
// takes what waits, in order, once it goes on; one that hangs for good holds its own input,
// which it could not take anyway, and nothing else (the game, the bars and other pages have
// their own ways in). A stall, while the page owes events and has handled none of them for a
// while, is told once to the owner, when input waits behind it; the question out is put again
// once a stall then, in case its answer never comes (the page moved to another process before
// it answered), the first answer about an event counting. The while is counted from the owner's
// looks, each counting a short step at most: the page's events move on only as this process
// hands them over, so a pause of this process's own (a long frame) is no time the page had. A
// process that ended answers nothing more about what it was sent, and holds nothing.
//
// Engine-neutral: the owner hands the events and the questions to the engine (Sink); an event
// added while one is handed over (by whatever handing it over runs) waits its turn. Main thread
// only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace platform::web {

class PageInputQueue {
  public:
    using Clock = std::chrono::steady_clock;
    // How long the page may handle nothing, while it owes events, before it counts as stalled.
    static constexpr auto kStallTime = std::chrono::seconds(2);
    // The most one look counts towards that.
    static constexpr auto kLongestStep = std::chrono::milliseconds(100);

    enum class Kind { Key, Pointer };
    enum class ClipboardUse { None, Copy, Paste };

    struct Input {
        Kind kind = Kind::Key;
        // A key, pressed and released: the engine's key code and modifiers; or a paste.
        uint32_t keyCode = 0;
        uint32_t modifiers = 0;
        ClipboardUse clipboard = ClipboardUse::None;
        // A pointer event: a button pressed or released, or else a move; the engine's point
        // and modifiers (the modifiers field above).
        bool button = false;
        bool pressed = false;
        int x = 0, y = 0;
        uint32_t time = 0;
    };

    // The engine's events are numbered as they are handed over, from 1; a question is put
    // after one of them and its answer told by that number.
    using EventNumber = uint64_t;

    class Sink {
      public:
        virtual ~Sink() = default;
        // Hands the event to the engine.
        virtual void send(const Input& input) = 0;
        // Puts a question to the page's process after what was handed over; its answer,
        // whenever it comes (at once when there is no process), goes to `answered`.
        virtual void ask(EventNumber after) = 0;
        // A copy or cut was handled (or its process ended).
        virtual void copyTaken() = 0;
    };

    explicit PageInputQueue(Sink& sink) : sink_(sink) {}

    void add(const Input& input, Clock::time_point now);
    // The page's process answered the question put after that event.
    void answered(EventNumber after, Clock::time_point now);
    // Looks whether the page has handled nothing for the stall time while it owes events;
    // true once a stall, at the first look that finds input waiting behind it (the owner
    // says so). The owner looks often (after each pump of the engine).
    bool stallHoldsInput(Clock::time_point now);
    // The page's process ended: it handles nothing more that was sent, nor answers for it.
    void forgetOwed(Clock::time_point now);

    // Events not yet handed to the engine.
    std::size_t waiting() const { return waiting_.size(); }
    // Events handed to the engine and not known handled.
    std::size_t owed() const { return sent_.size(); }

  private:
    // An event handed to the engine and not yet known handled: the numbers of the engine's
    // events it went as.
    struct Sent {
        EventNumber first = 0, last = 0;
    };

    static bool goesAlone(const Input& input) { return input.clipboard != ClipboardUse::None; }
    // A key goes pressed and released; a paste (a command) and a pointer event as one.
    static int engineEvents(const Input& input) {
        return input.kind == Kind::Key && input.clipboard != ClipboardUse::Paste ? 2 : 1;
    }
    bool mayGo(const Input& input) const;
    void send(const Input& input, Clock::time_point now);
    void ask(EventNumber after);
    void progressed(Clock::time_point now);
    void settle(Clock::time_point now);
    void drain(Clock::time_point now);

    Sink& sink_;
    std::deque<Input> waiting_;
    // Every event sent and not known handled is of one kind (the other kind waits).
    std::deque<Sent> sent_;
    Kind owedKind_ = Kind::Key;
    EventNumber lastNumber_ = 0;
    // The question out, if any.
    std::optional<EventNumber> asked_;
    // An event that goes alone is owed, and whether it is a copy.
    bool aloneOwed_ = false;
    bool copyOwed_ = false;
    bool draining_ = false;
    // How long the page has handled nothing while it owed events (a stall from kStallTime on),
    // and the last look; whether the owner was told of this stall.
    Clock::duration waited_{};
    Clock::time_point lastLook_;
    bool stallTold_ = false;
};

}  // namespace platform::web
