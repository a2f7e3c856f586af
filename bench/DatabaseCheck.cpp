// database_check FILE: SQLite's integrity check of the file (bench/homes.sh). Prints "ok", or
// what the check found, and exits 0 only for "ok".
#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: database_check FILE\n");
        return 2;
    }
    try {
        SQLite::Database database(argv[1], SQLite::OPEN_READONLY);
        SQLite::Statement check(database, "PRAGMA integrity_check");
        std::string verdict;
        while (check.executeStep())
            verdict += (verdict.empty() ? "" : "; ") + check.getColumn(0).getString();
        std::printf("%s\n", verdict.c_str());
        return verdict == "ok" ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
}
