// The console: one sink for the engine's diagnostics (standard error by default) and
// one for the script's own output (standard output by default). Tests swap either
// sink to capture what was written.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Console {
public:
    using Sink = std::function<void(std::string_view text)>;

    // One diagnostic line; the sink adds the line break.
    static void log(std::string_view line);
    // printf-style diagnostic line.
    static void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Script output, written as given (print adds no line break, println does).
    static void print(std::string_view text);

    // Replace a sink; an empty function restores the default.
    static void setLogSink(Sink sink);
    static void setPrintSink(Sink sink);
};

// Captures diagnostics (and optionally script output) for the lifetime of the object.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> lines() const;
    std::string printed() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
