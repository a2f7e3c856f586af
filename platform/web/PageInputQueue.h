// A page's input on its way to the engine, in the order it was given.
//
// The engine keeps a page's keys in order among themselves, and its pointer events among
// themselves, handing each kind to the page's process an event at a time as the page takes
// the one before; but it keeps the two kinds apart, so a tap overtakes the keys the page has
// not taken yet (they land in the field tapped) and a key overtakes the tap before it. Here an
// event of the other kind than those the page still owes goes to the engine only once the
// page has taken every earlier event: the page acknowledges each key and each button it takes
// (a move is never acknowledged, and waits only behind keys). A copy, cut or paste goes alone:
// it waits for every earlier event, and every later one waits until the page took it, so that
// the copied text is on the desktop's clipboard before what follows, and what follows a paste
// comes after the pasted text.
//
// Nothing waits for ever: when the page has taken nothing for a while although it owes events
// (a document without the acknowledging listener, a load between two documents, a web process
// that ended or hangs), the count is given up and what waits goes on. The while is counted
// from the owner's looks, each counting a short step at most: the page's events move on only
// as this process hands them over, so a pause of this process's own (a long frame) is no
// time the page had.
//
// Engine-neutral: the owner hands the events to the engine (Sink), and may add events while
// it hands one over (reading the desktop's clipboard runs the window's events): they wait
// their turn. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace platform::web {

class PageInputQueue {
  public:
    using Clock = std::chrono::steady_clock;
    // How long the page may take nothing, while it owes events, before the count is given up.
    static constexpr auto kLongestWait = std::chrono::seconds(2);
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

    class Sink {
      public:
        virtual ~Sink() = default;
        // Hands the event to the engine.
        virtual void send(const Input& input) = 0;
        // A copy or cut was taken (or given up waiting for).
        virtual void copyTaken() = 0;
    };

    explicit PageInputQueue(Sink& sink) : sink_(sink) {}

    void add(const Input& input, Clock::time_point now);
    // The page took an event of this kind.
    void taken(Kind kind, Clock::time_point now);
    // Looks whether the page has taken nothing for too long, and if so gives the count up;
    // whether it did. The owner looks often (after each pump of the engine).
    bool giveUpIfStalled(Clock::time_point now);
    // The page will take nothing more that was sent (its process ended).
    void forgetOwed(Clock::time_point now);

    // Events not yet handed to the engine.
    std::size_t waiting() const { return waiting_.size(); }
    // Events handed to the engine and not yet taken.
    int owed() const { return owed_; }

  private:
    static bool acknowledged(const Input& input) { return input.kind == Kind::Key || input.button; }
    static bool goesAlone(const Input& input) { return input.clipboard != ClipboardUse::None; }
    bool mayGo(const Input& input) const;
    void send(const Input& input, Clock::time_point now);
    void settle(Clock::time_point now);
    void drain(Clock::time_point now);

    Sink& sink_;
    std::deque<Input> waiting_;
    int owed_ = 0;
    Kind owedKind_ = Kind::Key;
    // An event that goes alone is owed, and whether it is a copy.
    bool aloneOwed_ = false;
    bool copyOwed_ = false;
    bool draining_ = false;
    // How long the page has taken nothing while it owed events, and the last look.
    Clock::duration waited_{};
    Clock::time_point lastLook_;
};

}  // namespace platform::web
