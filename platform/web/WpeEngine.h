// The web engine of the process (WPE WebKit with the fdo backend exporting frames in shared
// memory): started when the first page is made, never before, so a run that shows no page
// pays nothing for it. While pages live, the main run loop pumps the engine's GLib main
// context once per pass, and each page gets its due work done after the pump (frames handed
// back, time-outs checked). Main thread only.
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
