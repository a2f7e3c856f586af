// The web engine of the process (WPE WebKit with the fdo backend exporting frames in shared
// memory): started when the first page is made, never before, so a run that shows no page
// pays nothing for it. While pages live, the main run loop pumps the engine's GLib main
// context once per pass, and at least every few milliseconds however long it would otherwise
// wait, and each page gets its due work done after the pump (frames handed back, time-outs
// checked). The pages' timers and animations run on real time, as in a browser: while pages
// live, a run loop on a virtual clock (a headless run) lets its time pass no faster than real
// time, so that a page's timer of 400 ms fires within 400 ms of the game's time. Main thread
// only.
#pragma once

namespace platform::web {

class WpeWebView;

class WpeEngine {
  public:
    // Starts the engine once; false, with a console line, when it cannot start.
    static bool start();
    // A page came or went; the run loop pumps the engine while any page lives.
    static void add(WpeWebView* page);
    static void remove(WpeWebView* page);
    // Dispatches what is due in the engine's main context; whether anything was.
    static bool pump();
};

}  // namespace platform::web
