// KXCrashException: writes one fatal line into the SDK's error log when the game crashes,
// so the next upload carries the crash. Fatal signals (SIGBUS, SIGSEGV, SIGALRM) give the
// registers and the call stack; an uncaught C++ exception gives "name:reason" with the
// class and method of the nearest frame of the executable's own classes (named from the
// symbols the executables export; see cmake/StageExecutable.cmake). The process then ends
// as it would have without the hooks (the signal again with its default action; abort), an
// uncaught exception named on standard error as well.
//
// Nothing is hooked until cacheSignals, which the public API calls first thing at start-up
// when the game allows crash logs. An exception that escapes any thread's body (the SDK's
// start thread, the account move, a detached worker) reaches the terminate handler with the
// thrower's frames still on the stack, which is where the line's class and method come from.
// The handlers are async-signal-safe: the log folder, the clock's offset and the buffers are
// prepared at install, the text is formatted by hand into static buffers, and only the first
// crashing thread writes the log's line, which it claims before anything else; a thread ending
// meanwhile, by a signal (the handlers stay installed until the line is out) or an exception,
// lets it finish that line and its console line (for a few seconds at most) before it ends the
// process, while the first one, failing again in its own crash path, goes straight on. Each
// ending thread says its console line whole, made on its own stack. The handlers run on an alternate signal stack where the thread has one (so
// a stack overflow is caught too); a thread that already has one, such as the sanitizer's,
// keeps it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class KXCrashException {
  public:
    // Installs the signal handlers (extended information, the current signal mask while
    // handling) and the terminate handler. Called again, it refreshes what it prepared.
    static void cacheSignals();
    // Puts the three signals back to their default action; the terminate handler stays but
    // writes no line into the log (it still names the exception on standard error).
    static void cancelCacheSignals();
    // True between cacheSignals and cancelCacheSignals.
    static bool isCaching();

    // Gives the calling thread an alternate signal stack unless it has one. cacheSignals
    // does this for its own thread and the main run loop's.
    static void prepareThreadStack();

    // The account id and network type written into crash lines (kept in static buffers,
    // refreshed at install and after each login or logout).
    static void noteContext(std::string_view kxid, std::string_view networkType);

    // The class and method a demangled symbol names ("A::B::run(int) const" gives "A::B" and
    // "run"; a lambda counts as the method it is written in); nullopt for a function outside
    // any class or namespace and for the libraries compiled into the program (std, nlohmann,
    // SQLite), which are no frame of the application's own.
    static std::optional<std::pair<std::string, std::string>> classAndMethodOfSymbol(std::string_view symbol);
};
