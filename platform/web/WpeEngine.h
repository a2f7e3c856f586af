// The web engine of the process (WPE WebKit with the fdo backend exporting frames in shared
// memory): started when the first page is made, never before, so a run that shows no page
// pays nothing for it. While the engine has views, the main run loop pumps the engine's GLib
// main context once per pass, and at least every few milliseconds however long it would
// otherwise wait, and each live page gets its due work done after the pump (frames handed
// back, time-outs checked). An engine view can outlast its page a little (see release: the
// engine lets a web view go only once the page's web process has answered or was ended, and
// the script answers it still owes have come), so the pumping goes on until the engine has let
// every view go. The pages' timers and animations run on real time, as in a browser: while
// pages live, a run loop on a virtual clock (a headless run) lets its time pass no faster than
// real time, so that a page's timer of 400 ms fires within 400 ms of the game's time. Main
// thread only.
#pragma once

#include <chrono>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace platform::web {

class WpeWebView;

class WpeEngine {
  public:
    // The engine's settings of the environment: an empty accessibility bus address, unless the
    // user set one (nothing here uses the desktop's accessibility bus, and without one the
    // engine said "Could not determine the accessibility bus address" as it started a web
    // process). Called first thing in main, before any other thread runs: the environment may
    // not change beside threads that read it.
    static void prepareProcess();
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
    // Whether the run loop pumps the engine (while pages live or views are left).
    static bool pumping();
    // Takes over a closed page's references to its web view and content manager and drops
    // them on later pumps, outside the engine's callbacks (a page may be closed from inside
    // one, and the engine does not take its web view going there). The page's load is stopped
    // and its web process asked for a script's answer; with the answer in, the web view goes
    // and the engine closes the page in its process. A process that does not answer within a
    // short grace time runs a script that may never end, which would keep it busy (and, while
    // the owner's script is under way, the web view held) for good, so it is ended; the script
    // answers it owed come, as failures, to no one. Two web views can share a process (one
    // goes to a site whose process holds a page the other left, kept for going back, and the
    // other goes back there, or goes to that site again), so a process is ended only once every
    // live page has answered a script sent after the closed page's: a process answers in order,
    // so none is in it. A load can take a page into the process, so a page's answer counts only
    // if it was asked since its last load began or committed and no load of its is under way; a
    // load that does not commit for long is taken to be elsewhere (it may never commit). Should a
    // load have been going to the process after all, the engine drops it without a word if it had
    // not started there: when a process is ended, a live page's load of its owner's that never
    // started and is still under way is stopped and asked for again (WpeWebView::loadMayBeLost);
    // one that started goes on where it is. A live page whose own process never answers keeps the
    // process until that page goes.
    static void release(WebKitWebView* webView, WebKitUserContentManager* contentManager);
    // A load of a live page's was asked for or let through, or started: the page may be on its
    // way to another web process. Or its load committed or ended otherwise (failed, refused,
    // stopped, its process gone): it is in one process again.
    static void loadBegins(WpeWebView* page);
    static void loadEnds(WpeWebView* page);
    // Dispatches what is due in the engine's main context; whether anything was.
    static bool pump();

    // How long a live page's load that has not committed keeps a closed page's process from
    // being ended (see release); gives the one before. Tests set it where a slow machine would
    // otherwise run it out.
    static std::chrono::steady_clock::duration setLongestLoadHold(std::chrono::steady_clock::duration hold);
    // How soon after a page came back in a new process the end of that process too leaves the
    // page as it is (see WpeWebView); the setter gives the one before.
    static std::chrono::steady_clock::duration comeBackWindow();
    static std::chrono::steady_clock::duration setComeBackWindow(std::chrono::steady_clock::duration window);
};

}  // namespace platform::web
