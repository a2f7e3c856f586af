#include "sdk/core/KXCrashException.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXSharedInstance.h"

namespace {

constexpr int kSignals[] = {SIGBUS, SIGSEGV, SIGALRM};
constexpr int kMaxFrames = 128;
constexpr size_t kPieceBytes = 256;  // each piece of the dump is cut at 255 characters
constexpr size_t kAltStackBytes = 64 * 1024;
// A console line is written in one write of at most PIPE_BUF bytes, which a pipe keeps whole.
constexpr size_t kConsoleLineBytes = PIPE_BUF;
// How long a thread that ends while the first crashing thread writes the log's line waits for it.
constexpr time_t kLogLineWaitSeconds = 5;

// --- Prepared at install; read by the handlers.
char g_folder[1024];          // the error log folder, with a trailing '/'
char g_executable[1024];      // this program's path, for finding its own frames
long g_utcOffsetSeconds = 0;  // local time minus UTC
std::atomic<bool> g_caching{false};
// The first crashing thread writes the log's line (its kernel thread id here, 0 before any)...
std::atomic<pid_t> g_writer{0};
// ... and says here when it has, and its console line too: only then may another end the process.
std::atomic<bool> g_writerDone{false};

// The account id and network type, double-buffered so a refresh never tears a read.
struct Context {
    char kxid[128];
    char network[32];
};
Context g_context[2];
std::atomic<int> g_contextIndex{0};

// --- The handlers' working memory.
char g_message[kMaxFrames * kPieceBytes + 4096];
char g_line[sizeof g_message + 2048];
char g_symbols[kMaxFrames * kPieceBytes * 2];
void* g_frames[kMaxFrames];

// A bounded text builder over a static buffer; never allocates.
struct Text {
    char* data;
    size_t capacity;
    size_t length = 0;

    void put(char c) {
        if (length + 1 < capacity) data[length++] = c;
        data[length] = '\0';
    }
    void put(const char* text) {
        for (; text != nullptr && *text != '\0'; ++text)
            put(*text);
    }
    void put(const char* text, size_t count) {
        for (size_t i = 0; i < count && text[i] != '\0'; ++i)
            put(text[i]);
    }
    void hex(uint64_t value) {
        char digits[17];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
    }
    void decimal(uint64_t value, int width = 1) {
        char digits[21];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < width);
        while (n > 0)
            put(digits[--n]);
    }
    // A log field: line breaks dropped and back-quotes replaced, as the logger does.
    void field(const char* text, size_t count = static_cast<size_t>(-1)) {
        for (size_t i = 0; i < count && text[i] != '\0'; ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') continue;
            put(c == '`' ? '\'' : c);
        }
    }
};

void copyInto(char* target, size_t capacity, std::string_view text) {
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Civil date of a day count since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

struct LocalTime {
    int64_t year;
    unsigned month, day, hour, minute, second, millis;
};

LocalTime localNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + g_utcOffsetSeconds;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    LocalTime t{};
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest / 60 % 60);
    t.second = static_cast<unsigned>(rest % 60);
    t.millis = static_cast<unsigned>(now.tv_nsec / 1000000);
    return t;
}

// Appends the error line (type 1) of the crash to the error log of the current minute.
void writeFatalLine(const char* cls, const char* method, const char* business, const char* message) {
    const LocalTime t = localNow();
    const Context& context = g_context[g_contextIndex.load()];
    Text line{g_line, sizeof g_line};
    line.decimal(static_cast<uint64_t>(t.year), 4);
    line.put('-');
    line.decimal(t.month, 2);
    line.put('-');
    line.decimal(t.day, 2);
    line.put(' ');
    line.decimal(t.hour, 2);
    line.put(':');
    line.decimal(t.minute, 2);
    line.put(':');
    line.decimal(t.second, 2);
    line.put('.');
    line.decimal(t.millis, 3);
    for (const char* field : {cls, method, static_cast<const char*>(context.kxid), "1", business,
                              static_cast<const char*>(context.network), message}) {
        line.put('`');
        line.field(field);
    }
    line.put('\n');

    char path[sizeof g_folder + 64];
    Text name{path, sizeof path};
    name.put(g_folder);
    name.put("error_");
    name.decimal(static_cast<uint64_t>(t.year), 4);
    name.decimal(t.month, 2);
    name.decimal(t.day, 2);
    name.decimal(t.hour, 2);
    name.decimal(t.minute, 2);
    name.put(".log");
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    writeAll(fd, line.data, line.length);
    ::close(fd);
}

// The symbol lines of the handler's own stack, each cut at 255 characters, appended
// without separators. backtrace_symbols_fd writes them into a pipe so nothing allocates.
void appendCallStack(Text& text) {
    const int count = backtrace(g_frames, kMaxFrames);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    backtrace_symbols_fd(g_frames, count, pipeEnds[1]);
    ::close(pipeEnds[1]);
    size_t total = 0;
    for (ssize_t n; total < sizeof g_symbols - 1 &&
                    (n = ::read(pipeEnds[0], g_symbols + total, sizeof g_symbols - 1 - total)) > 0;)
        total += static_cast<size_t>(n);
    ::close(pipeEnds[0]);
    g_symbols[total] = '\0';
    size_t pieceLength = 0;
    for (size_t i = 0; i < total; ++i) {
        if (g_symbols[i] == '\n') {
            pieceLength = 0;
            continue;
        }
        if (pieceLength++ < kPieceBytes - 1) text.put(g_symbols[i]);
    }
}

void appendRegister(Text& text, const char* name, uint64_t value, const char* after) {
    text.put(name);
    text.put(" = 0x");
    text.hex(value);
    text.put(after);
}

void appendRegisters(Text& text, const void* context) {
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc == nullptr) return;
    const greg_t* r = uc->uc_mcontext.gregs;
    static constexpr struct {
        const char* name;
        int index;
    } kGeneral[] = {{"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
                    {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
                    {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15}};
    for (const auto& reg : kGeneral)
        appendRegister(text, reg.name, static_cast<uint64_t>(r[reg.index]), " \n");
    appendRegister(text, "rsp", static_cast<uint64_t>(r[REG_RSP]), " ");
    appendRegister(text, "rip", static_cast<uint64_t>(r[REG_RIP]), " ");
    appendRegister(text, "eflags", static_cast<uint64_t>(r[REG_EFL]), " \n");
#else
    (void)text;
    (void)context;
#endif
}

// A thread that ends while the first crashing thread writes its lines lets it finish, so that
// ending the process neither cuts them nor loses them. A while at most: the process must end even
// when that thread is stuck, say on a lock the waiting thread holds. Only async-signal-safe calls.
void letTheWriterFinish() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + kLogLineWaitSeconds;
    while (g_writer.load() != 0 && !g_writerDone.load() && now.tv_sec < deadline) {
        poll(nullptr, 0, 1);
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
}

// Whether the calling thread writes the log's line, which the first crashing thread does when it
// may (`mayWrite`). Any other first lets the writer finish; but the writer itself, crashing again
// in its own crash path (a fault in the frame search, a signal while it writes), goes straight
// on: no one else can finish its lines.
bool takeTheLogLine(bool mayWrite) {
    const pid_t self = gettid();
    pid_t writer = 0;
    if (mayWrite && g_writer.compare_exchange_strong(writer, self)) return true;
    if (!mayWrite) writer = g_writer.load();
    if (writer != self) letTheWriterFinish();
    return false;
}

void restoreDefaults() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

void onFatalSignal(int sig, siginfo_t*, void* context) {
    static const char kNote[] = "in mySignalHandler\n";
    writeAll(STDERR_FILENO, kNote, sizeof kNote - 1);
    // The line is claimed first, and the handlers stay until it is out: another thread failing
    // meanwhile, by a signal or an exception, waits for it rather than ending the process.
    // Its console line is said above.
    if (takeTheLogLine(true)) {
        Text message{g_message, sizeof g_message};
        appendRegisters(message, context);
        appendCallStack(message);
        writeFatalLine("Signal Handler", "Signal Handler", "Crash Unknow Signal Error", message.data);
        g_writerDone.store(true);
    }
    restoreDefaults();
    g_caching.store(false);
    // Blocked while the handler runs: delivered with the default action once it returns.
    raise(sig);
}

// The class and method of the nearest frame of this program's own classes, from its exported
// symbols (the executables export theirs); both empty when there is none.
void findApplicationFrame(std::string& cls, std::string& method) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Frame 0 is this function and 1 the terminate handler, both of this program.
    for (int i = 2; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_sname == nullptr || info.dli_fname == nullptr) continue;
        char resolved[sizeof g_executable];
        if (realpath(info.dli_fname, resolved) == nullptr || std::strcmp(resolved, g_executable) != 0) continue;
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        const std::string name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
        std::free(demangled);
        if (auto found = KXCrashException::classAndMethodOfSymbol(name)) {
            cls = std::move(found->first);
            method = std::move(found->second);
            return;
        }
    }
}

// The name and reason of the exception being handled; "std::terminate" and no reason when
// terminate was called without one.
std::pair<std::string, std::string> exceptionNameAndReason() {
    std::string name = "std::terminate";
    std::string reason;
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type != nullptr) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = status == 0 && demangled != nullptr ? demangled : type->name();
        std::free(demangled);
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
        }
    }
    return {std::move(name), std::move(reason)};
}

// The console's line about the exception that ends the process, written straight to standard
// error (the console's lock may be held by the thread that failed). Every ending thread says its
// own, so it is made on that thread's stack: threads ending at once never mix their lines.
void sayUncaught(const std::string& name, const std::string& reason, const std::string& cls,
                 const std::string& method) {
    char buffer[kConsoleLineBytes];
    Text line{buffer, sizeof buffer};
    line.put("uncaught exception ");
    line.put(name.c_str());
    if (!reason.empty()) {
        line.put(": ");
        line.field(reason.c_str());
    }
    if (!cls.empty()) {
        line.put(" in ");
        line.put(cls.c_str());
        line.put("::");
        line.put(method.c_str());
    }
    line.put('\n');
    writeAll(STDERR_FILENO, line.data, line.length);
}

void onTerminate() {
    const auto [name, reason] = exceptionNameAndReason();
    std::string cls;
    std::string method;
    const bool writer = takeTheLogLine(g_caching.load());
    if (writer) {
        // Out of memory, the line goes without the frame: what escapes a terminate handler
        // ends the process with no line at all.
        try {
            findApplicationFrame(cls, method);
        } catch (...) {
            cls.clear();
            method.clear();
        }
        Text message{g_message, sizeof g_message};
        message.put(name.c_str());
        message.put(':');
        message.put(reason.c_str());
        // Another thread may hold the log's lock, or this thread may have failed inside a
        // write: write alongside it rather than wait.
        std::unique_lock lock(KXLogController::writeMutex(), std::try_to_lock);
        writeFatalLine(cls.c_str(), method.c_str(), "Crash Unknow Exception Error", message.data);
    }
    // With crash logs off too: the process never ends without a word.
    sayUncaught(name, reason, cls, method);
    if (writer) g_writerDone.store(true);
    std::abort();
}

void refreshContext() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    KXCrashException::noteContext(user && !user->kxid.empty() ? user->kxid : "0", KXNetUtil::getNetworkInfo());
}

void prepareFolder() {
    const std::string folder = KXLogController::getLogFolderPathWithLogName("error").string() + "/";
    copyInto(g_folder, sizeof g_folder, folder);
    char resolved[sizeof g_executable];
    copyInto(g_executable, sizeof g_executable, realpath("/proc/self/exe", resolved) ? resolved : "");
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;
    // The first backtrace loads the unwinder, and the log's lock is made on first use: do both
    // here, not in a handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    (void)KXLogController::writeMutex();
}

}  // namespace

void KXCrashException::noteContext(std::string_view kxid, std::string_view networkType) {
    static std::mutex writers;
    std::lock_guard lock(writers);
    const int next = 1 - g_contextIndex.load();
    copyInto(g_context[next].kxid, sizeof g_context[next].kxid, kxid);
    copyInto(g_context[next].network, sizeof g_context[next].network, networkType);
    g_contextIndex.store(next);
}

void KXCrashException::prepareThreadStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    void* memory = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    // Kept for the thread's life: a stack in use cannot be taken back safely.
    if (sigaltstack(&stack, nullptr) != 0) munmap(memory, kAltStackBytes);
}

void KXCrashException::cacheSignals() {
    prepareFolder();
    refreshContext();
    static platform::ObserverToken afterLogin;
    static platform::ObserverToken afterLogout;
    afterLogin = platform::NotificationCenter::defaultCenter().addObserver(
        kxg::kMsgLoginFin, [](const platform::Notification&) { refreshContext(); });
    afterLogout = platform::NotificationCenter::defaultCenter().addObserver(
        kxg::kMsgLogout, [](const platform::Notification&) { refreshContext(); });

    prepareThreadStack();
    platform::RunLoop::main().post([] { prepareThreadStack(); });

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigprocmask(SIG_BLOCK, nullptr, &action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
    g_writer.store(0);
    g_writerDone.store(false);
    g_caching.store(true);
    std::set_terminate(onTerminate);
}

void KXCrashException::cancelCacheSignals() {
    restoreDefaults();
    g_caching.store(false);
}

bool KXCrashException::isCaching() {
    return g_caching.load();
}

std::optional<std::pair<std::string, std::string>> KXCrashException::classAndMethodOfSymbol(
    std::string_view symbol) {
    std::string plain;
    int depth = 0;
    for (size_t i = 0; i < symbol.size(); ++i) {
        // An operator's own name ("operator<<", "operator()") is no bracket.
        if (symbol.substr(i).starts_with("operator")) {
            size_t end = i + 8;
            if (symbol.substr(end).starts_with("()")) end += 2;
            while (end < symbol.size() &&
                   std::string_view("<>=!+-*/%^&|~[],").find(symbol[end]) != std::string_view::npos)
                ++end;
            if (depth == 0) plain += symbol.substr(i, end - i);
            i = end - 1;
            continue;
        }
        const char c = symbol[i];
        if (c == '(' || c == '<') ++depth;
        if (depth == 0) plain += c;
        if ((c == ')' || c == '>') && depth > 0) --depth;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = plain;
    for (size_t at; (at = rest.find("::")) != std::string_view::npos; rest.remove_prefix(at + 2))
        parts.push_back(rest.substr(0, at));
    parts.push_back(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].starts_with("{lambda") || parts[i].starts_with("{unnamed")) {
            parts.resize(i);
            break;
        }
    }
    if (parts.size() < 2) return std::nullopt;
    // Tags and qualifiers after the name ("name[abi:cxx11]", "run const").
    std::string_view& last = parts.back();
    if (const size_t tag = last.find("[abi:"); tag != std::string_view::npos) last = last.substr(0, tag);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view qualifier : {" const", " volatile", " &&", " &", " noexcept"}) {
            if (last.ends_with(qualifier)) {
                last.remove_suffix(qualifier.size());
                trimmed = true;
            }
        }
    }
    // A template function's return type before the name ("void A::run<int>(int)").
    for (size_t i = parts.size() - 1; i-- > 0;) {
        if (const size_t space = parts[i].rfind(' '); space != std::string_view::npos) {
            parts[i].remove_prefix(space + 1);
            parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        parts[i] = parts[i].substr(0, parts[i].find('['));
    if (parts.size() < 2) return std::nullopt;
    for (const char* library : {"std", "__gnu_cxx", "__cxxabiv1", "nlohmann", "SQLite"})
        if (parts.front() == library) return std::nullopt;
    std::string cls(parts.front());
    for (size_t i = 1; i + 1 < parts.size(); ++i)
        cls += "::" + std::string(parts[i]);
    return std::make_pair(std::move(cls), std::string(parts.back()));
}
