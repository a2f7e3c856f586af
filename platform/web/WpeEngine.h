// The web engine of the process (WPE WebKit with the fdo backend exporting frames in shared
// memory): started when the first page is made, never before, so a run that shows no page
// pays nothing for it. While the engine has views, the main run loop pumps the engine's GLib
// main context once per pass, and at least every few milliseconds however long it would
// otherwise wait, and each live page gets its due work done after the pump (frames handed
// back, time-outs checked). An engine view can outlast its page a little (the engine lets a
// web view go only once the script answers it still owes have come), so the pumping goes on
// until the engine has let every view go. The pages' timers and animations run on real time,
// as in a browser: while pages live, a run loop on a virtual clock (a headless run) lets its
// time pass no faster than real time, so that a page's timer of 400 ms fires within 400 ms of
// the game's time. Main thread only.
#pragma once

namespace platform::web {

class WpeWebView;

class WpeEngine {
  public:
    // Starts the engine once; false, with a console line, when it cannot start.
    static bool start();
    // A page came or went; its due work is done after each pump while it lives.
    static void add(WpeWebView* page);
    static void remove(WpeWebView* page);
    // An engine view was made, or the engine let one go (which may be after its page went);
    // the run loop pumps the engine while any view is left.
    static void viewMade();
    static void viewGone();
    // How many views the engine has not let go yet, the live pages' included.
    static int views();
    // Takes over a closed page's reference to one of the engine's objects (its web view, its
    // content manager) and drops it on the next pump, outside the engine's callbacks: a page
    // may be closed from inside one, and the engine does not take its web view going there.
    static void release(void* object);
    // Dispatches what is due in the engine's main context; whether anything was.
    static bool pump();
};

}  // namespace platform::web
