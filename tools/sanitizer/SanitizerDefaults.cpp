// Defaults for the sanitizer build, compiled into every executable of that build, so that
// a test behaves the same whether ctest, a developer or another test starts it.
//
// The suppressed leaks are inside system libraries and cannot be freed by the project:
// fontconfig keeps a node of its parsed configuration unreachable (once per process), and
// the window library's session-bus connection keeps a buffer libdbus never frees, and the web
// engine keeps process-wide state of its own until exit.

// intercept_tls_get_addr=0: this compiler's sanitizer runtime takes a dynamic TLS block (of a
// library loaded at run time) whose address happens to fall 16 bytes into a page for one
// with the header old C libraries put before it, and reads the two words there as its
// bounds; the leak checker's tracer then crashes while it scans that "block", now and then,
// at exit. Without the interception the leak checker does not scan dynamic TLS blocks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libWPEWebKit-1.1.so\n";
}
