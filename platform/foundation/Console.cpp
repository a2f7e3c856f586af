/*
 * Routes diagnostic lines and script output through two replaceable sinks, falling back to
 * standard error and standard output when a sink is empty. One mutex guards both sinks and is held
 * while a sink runs, so writes from different threads do not interleave and a sink cannot be
 * swapped during a call. ConsoleCapture installs sinks that append into a shared State, which its
 * accessors read under the State's own mutex; its destructor puts the defaults back.
 */
#include "platform/foundation/Console.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Console::Sink& logSink() {
    static Console::Sink sink;
    return sink;
}

Console::Sink& printSink() {
    static Console::Sink sink;
    return sink;
}

}  // namespace

void Console::log(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (logSink()) {
        logSink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

void Console::logf(const char* format, ...) {
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first attempt formats into the stack buffer. vsnprintf returns the full length needed,
    // so a longer line is formatted again from the copied argument list into a string one byte
    // larger, for the terminator, which is then trimmed. For example, a 600-character line reports
    // 600, fails the 512 test and is rebuilt in a 601-byte string.
    int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    // A negative count is a formatting error, and the line is dropped.
    if (needed < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(needed) < sizeof stackBuffer) {
        va_end(copy);
        log(std::string_view(stackBuffer, static_cast<size_t>(needed)));
        return;
    }
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    text.resize(static_cast<size_t>(needed));
    log(text);
}

void Console::print(std::string_view text) {
    std::lock_guard lock(sinkMutex());
    if (printSink()) {
        printSink()(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Console::setLogSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    logSink() = std::move(sink);
}

void Console::setPrintSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    printSink() = std::move(sink);
}

struct ConsoleCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::string printed;
};

ConsoleCapture::ConsoleCapture() : state_(std::make_shared<State>()) {
    // The sinks capture the shared State by value, so they keep the buffers alive on their own,
    // apart from this object.
    auto state = state_;
    Console::setLogSink([state](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(line);
    });
    Console::setPrintSink([state](std::string_view text) {
        std::lock_guard lock(state->mutex);
        state->printed.append(text);
    });
}

// Empty sinks restore the default streams, not any sinks that were installed before this capture.
ConsoleCapture::~ConsoleCapture() {
    Console::setLogSink({});
    Console::setPrintSink({});
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

std::string ConsoleCapture::printed() const {
    std::lock_guard lock(state_->mutex);
    return state_->printed;
}

bool ConsoleCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    for (const auto& line : state_->lines) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void ConsoleCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
    state_->printed.clear();
}

}  // namespace platform
