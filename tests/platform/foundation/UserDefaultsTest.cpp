/*
 * Tests UserDefaults, a key-value store kept in one file whose path fileInHome derives from a home
 * directory. Each set call updates the in-memory values and writes the whole store to the file,
 * putting a new file in place through a temporary file of its own. The tests therefore open a
 * fresh store on the same path to see what reached disk, and they compare inodes to tell whether a
 * write happened. Typed reads convert only among numbers and bools. Other tests cover file modes,
 * leftover temporary files, damaged or unreadable files kept aside, failed writes retried by
 * synchronize, concurrent writers, and the standard store.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using Json = nlohmann::json;
using platform::Bytes;
using platform::ConsoleCapture;
using platform::UserDefaults;
using testing_support::TempDir;

// A file that cannot be opened gives an empty string, since the stream yields no characters.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Masking with 07777 drops the file-type bits and keeps the permission bits. lstat reports a
// symbolic link as itself rather than as its target.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class UserDefaultsTest : public ::testing::Test {
  protected:
    // Each call to open builds a new store on the same file, so two calls stand for a reopen or
    // for a second process.
    std::filesystem::path file() const { return UserDefaults::fileInHome(home_.path()); }
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(file()); }

    TempDir home_;
};

TEST_F(UserDefaultsTest, TypedValuesSurviveAReopen) {
    // Zero and high bytes check that data survives as binary rather than as text.
    const Bytes password = {0x00, 0xFF, 0x10, 0x80, 0x00};
    using Write = std::function<bool(UserDefaults&, const char* key)>;
    // Wraps a JSON value as a writer that stores it through setObject, so the object cases share
    // the shape of the typed ones.
    auto object = [](Json value) -> Write {
        return [value](UserDefaults& d, const char* key) { return d.setObject(value, key); };
    };
    const Json position = {{"centerX", 12.5}, {"centerY", 300.0}, {"last_orientation", 3}};
    const Json remembered = {{"name", "b"}, {"password", Json::binary(password)}};
    const Json nested = Json::array({Json::array({1, -2}), Json::object(), nullptr});
    // Each case pairs a key, a setter and the JSON that objectForKey must return after a reopen,
    // with the same kind. 9007199254740993 is 2^53 + 1, which no double can hold, so it shows that
    // int64 values are not carried through a double.
    struct Case {
        const char* key;
        Write write;
        Json expected;
    } cases[] = {
        {"kx_user_default_key_is_auto_login_sdk", [](auto& d, auto key) { return d.setBool(true, key); },
         true},
        {"false", [](auto& d, auto key) { return d.setBool(false, key); }, false},
        {"kxg_sdk_last_login_user_type_key", [](auto& d, auto key) { return d.setInt(2, key); }, 2},
        {"int32.min", [](auto& d, auto key) { return d.setInt(INT32_MIN, key); }, INT32_MIN},
        {"kx_user_default_key_ui_dir_size",
         [](auto& d, auto key) { return d.setInt64(9007199254740993LL, key); }, 9007199254740993LL},
        {"int64.max", [](auto& d, auto key) { return d.setInt64(INT64_MAX, key); }, INT64_MAX},
        {"double.whole", [](auto& d, auto key) { return d.setDouble(1.0, key); }, 1.0},
        {"double.fraction", [](auto& d, auto key) { return d.setDouble(0.1, key); }, 0.1},
        {"kx_user_default_key_last_login_account",
         [](auto& d, auto key) { return d.setString("玩家一号", key); }, "玩家一号"},
        {"empty.string", [](auto& d, auto key) { return d.setString("", key); }, ""},
        {"data", [&](auto& d, auto key) { return d.setData(password, key); }, Json::binary(password)},
        {"kxg_sdk_login_uname_his", object(Json::array({"a", "b"})), Json::array({"a", "b"})},
        {"kx_user_default_key_float_button_position", object(position), position},
        {"kxg_sdk_save_k_uname_pwd", object(remembered), remembered},
        {"nested", object(nested), nested},
    };
    {
        // The scope destroys the first store before the reopen, so every value must come from the
        // file.
        auto defaults = open();
        for (const auto& c : cases)
            EXPECT_TRUE(c.write(*defaults, c.key)) << c.key;
    }
    auto reopened = open();
    for (const auto& c : cases) {
        auto value = reopened->objectForKey(c.key);
        ASSERT_TRUE(value.has_value()) << c.key;
        EXPECT_EQ(*value, c.expected) << c.key;
        // Comparing type() catches an integer read back as a double, which the value comparison
        // alone would accept.
        EXPECT_EQ(value->type(), c.expected.type()) << c.key;
    }
    // Kinds that compare equal as JSON still come back apart.
    EXPECT_TRUE(reopened->objectForKey("double.whole")->is_number_float());
    EXPECT_TRUE(reopened->objectForKey("kxg_sdk_last_login_user_type_key")->is_number_integer());
    EXPECT_EQ(reopened->dataForKey("data"), password);
    EXPECT_EQ(reopened->stringForKey("kx_user_default_key_last_login_account"), "玩家一号");
    EXPECT_EQ(reopened->int64ForKey("kx_user_default_key_ui_dir_size"), 9007199254740993LL);
}

TEST_F(UserDefaultsTest, TypedReadsConvertOnlyBetweenNumbers) {
    auto defaults = open();
    defaults->setBool(true, "bool");
    defaults->setInt64(5000000000LL, "big");
    defaults->setInt64(-5000000000LL, "negative");
    defaults->setDouble(2.9, "double");
    defaults->setString("12", "string");
    defaults->setData({1, 2}, "data");
    defaults->setObject(Json::array({1}), "array");
    defaults->setObject({{"k", 1}}, "dictionary");

    // The int column clamps rather than wraps: 5000000000 reads as INT32_MAX and -5000000000 as
    // INT32_MIN. 2.9 truncates to 2, a bool reads as 1, and the text "12" is not parsed, so it
    // gives 0 like a missing key.
    struct Case {
        const char* key;
        bool asBool;
        int32_t asInt;
        int64_t asInt64;
        double asDouble;
    } cases[] = {
        {"missing", false, 0, 0, 0.0},
        {"bool", true, 1, 1, 1.0},
        {"big", true, std::numeric_limits<int32_t>::max(), 5000000000LL, 5e9},
        {"negative", true, std::numeric_limits<int32_t>::min(), -5000000000LL, -5e9},
        {"double", true, 2, 2, 2.9},
        {"string", false, 0, 0, 0.0},
        {"data", false, 0, 0, 0.0},
        {"array", false, 0, 0, 0.0},
        {"dictionary", false, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults->boolForKey(c.key), c.asBool) << c.key;
        EXPECT_EQ(defaults->intForKey(c.key), c.asInt) << c.key;
        EXPECT_EQ(defaults->int64ForKey(c.key), c.asInt64) << c.key;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(c.key), c.asDouble) << c.key;
    }
    // Reads of the other kinds give an empty optional instead of converting, and they keep arrays
    // and dictionaries apart.
    EXPECT_FALSE(defaults->stringForKey("big").has_value());
    EXPECT_FALSE(defaults->dataForKey("string").has_value());
    EXPECT_FALSE(defaults->arrayForKey("dictionary").has_value());
    EXPECT_FALSE(defaults->dictionaryForKey("array").has_value());
    EXPECT_EQ(defaults->arrayForKey("array"), Json::array({1}));
    EXPECT_FALSE(defaults->isObjectExistForKey("missing"));
    // Existence holds for any stored kind, whatever the typed reads make of it.
    EXPECT_TRUE(defaults->isObjectExistForKey("string"));
}

TEST_F(UserDefaultsTest, RemovalIsWrittenToo) {
    {
        auto defaults = open();
        defaults->setString("a", "kept");
        defaults->setString("b", "removed");
        defaults->setString("c", "nulled");
        // Both removal and storing null delete the key, and removing an absent key still reports
        // success.
        EXPECT_TRUE(defaults->removeObjectForKey("removed"));
        EXPECT_TRUE(defaults->setObject(nullptr, "nulled"));
        EXPECT_TRUE(defaults->removeObjectForKey("never stored"));
        EXPECT_TRUE(defaults->synchronize());
    }
    auto reopened = open();
    // Only the "kept" key reaches the reopened store, so removal and nulling were written, not
    // just done in memory.
    EXPECT_EQ(reopened->dictionaryRepresentation(), (Json{{"kept", "a"}}));
}

// Each write puts a new file in place, so an unchanged inode means the file was not written.
TEST_F(UserDefaultsTest, StoringTheStoredValueAgainLeavesTheFile) {
    // centerY is the integer 300 here, so a later case storing 300.0 differs in kind though not in
    // JSON value.
    const Json position = {{"centerX", 12.5}, {"centerY", 300}};
    auto defaults = open();
    ASSERT_TRUE(defaults->setInt(7, "number"));
    ASSERT_TRUE(defaults->setString("s", "string"));
    ASSERT_TRUE(defaults->setObject(position, "position"));
    ASSERT_TRUE(defaults->setData({1, 2}, "data"));
    // Uses lstat on the store's path, so the inode is that of whatever file currently sits at that
    // name.
    auto inode = [&] {
        struct stat info {};
        EXPECT_EQ(::lstat(file().c_str(), &info), 0);
        return info.st_ino;
    };
    // An equal value of the same kind leaves the file alone, and so does removing an absent key.
    // The same number in another kind (7 against 7.0, 300 against 300.0) counts as a change and
    // rewrites, as does different content.
    struct Case {
        const char* what;
        std::function<bool()> write;
        bool rewrites;
    } cases[] = {
        {"same integer", [&] { return defaults->setInt64(7, "number"); }, false},
        {"same string", [&] { return defaults->setString("s", "string"); }, false},
        {"same dictionary", [&] { return defaults->setObject(position, "position"); }, false},
        {"same bytes", [&] { return defaults->setData({1, 2}, "data"); }, false},
        {"missing key removed", [&] { return defaults->removeObjectForKey("missing"); }, false},
        {"same number as a double", [&] { return defaults->setDouble(7.0, "number"); }, true},
        {"other string", [&] { return defaults->setString("t", "string"); }, true},
        {"nested number as a double",
         [&] { return defaults->setObject({{"centerX", 12.5}, {"centerY", 300.0}}, "position"); }, true},
        {"other bytes", [&] { return defaults->setData({1, 3}, "data"); }, true},
    };
    for (const auto& c : cases) {
        const auto before = inode();
        EXPECT_TRUE(c.write()) << c.what;
        EXPECT_EQ(inode() != before, c.rewrites) << c.what;
    }
    auto reopened = open();
    // On disk each kind follows the last write, so both numbers are now doubles.
    EXPECT_TRUE(reopened->objectForKey("number")->is_number_float());
    EXPECT_TRUE((*reopened->objectForKey("position"))["centerY"].is_number_float());
    EXPECT_EQ(reopened->stringForKey("string"), "t");
}

TEST_F(UserDefaultsTest, FileIsOwnerOnlyWhateverTheUmask) {
    // With umask 0, files and folders would take whatever mode they were created with. The umask
    // is restored before any assertion can end the test early.
    mode_t saved = ::umask(0);
    auto defaults = open();
    bool written = defaults->setString("secret", "k");
    ::umask(saved);
    ASSERT_TRUE(written);
    // File 0600, and both its folder and the intermediate folder under the home 0700.
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(home_ / "Library"), 0700u);
    // Exactly one entry in the folder: the store file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1)
        << "no temporary file is left";
}

TEST_F(UserDefaultsTest, TempFilesLeftByACrashGoOnceStaleAndWritesInFlightStay) {
    open()->setString("before the crash", "k");
    // Three leftovers: one dated back and given a wide mode, one fresh under another suffix, and
    // one under the bare ".tmp" name, also dated back.
    const std::string stale = file().string() + ".tmp-crash1";
    const std::string young = file().string() + ".tmp-flight";  // another process's write in flight
    const std::string older = file().string() + ".tmp";         // the one name of older builds
    writeAll(stale, "half a wri");
    writeAll(young, "half a wri");
    writeAll(older, "half a wri");
    ::chmod(stale.c_str(), 0666);
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    std::filesystem::last_write_time(stale, longAgo);
    std::filesystem::last_write_time(older, longAgo);

    ConsoleCapture console;
    // Opening is expected to remove both leftovers dated five minutes back, keep the fresh one,
    // and report the unfinished write.
    auto reopened = open();
    EXPECT_EQ(reopened->stringForKey("k"), "before the crash");
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(console.contains("unfinished write"));

    // A write after the cleanup succeeds, reads back, keeps mode 0600, and leaves the fresh
    // leftover's bytes as they were.
    EXPECT_TRUE(reopened->setString("after", "k"));
    EXPECT_EQ(open()->stringForKey("k"), "after");
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(readAll(young), "half a wri") << "a write never touches another's temporary file";
}

// Two stores on one file stand for two processes on one home: each write goes through a
// temporary file of its own, so none fails and the file is always one of them whole.
TEST_F(UserDefaultsTest, TwoStoresWritingOneFileAtOnceNeverFail) {
    // Two stores on one path, each with its own in-memory copy.
    auto first = open();
    auto second = open();
    // What another process of an older build might be writing meanwhile.
    const std::string foreign = file().string() + ".tmp";
    std::filesystem::create_directories(file().parent_path());
    writeAll(foreign, "in flight");
    ConsoleCapture console;
    // Atomic because both threads increment it.
    std::atomic<int> failures = 0;
    auto writer = [&](UserDefaults& store, const std::string& name) {
        for (int i = 0; i < 150; ++i)
            if (!store.setString(name + std::to_string(i), "k")) ++failures;
    };
    // Each thread writes 150 values under the same key "k", so writes to the file interleave
    // throughout.
    std::thread a(writer, std::ref(*first), "a"), b(writer, std::ref(*second), "b");
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(console.contains("could not write"));
    // Which thread writes last depends on scheduling, so either final value passes. What matters
    // is that the file holds one of them whole.
    const std::string last = open()->stringForKey("k").value_or("");
    EXPECT_TRUE(last == "a149" || last == "b149") << last;
    // The ".tmp" file made before the threads started must come through untouched.
    EXPECT_EQ(readAll(foreign), "in flight");
}

TEST_F(UserDefaultsTest, DamagedFileIsReportedKeptAsideAndTreatedAsEmpty) {
    std::string validFile;
    {
        auto defaults = open();
        defaults->setString("some value", "a");
        defaults->setInt(7, "b");
        // The bytes of a real store file, so the truncated and trailing-bytes cases start from a
        // well-formed file.
        validFile = readAll(file());
    }
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", validFile.substr(0, validFile.size() - 3)},
        {"text", "{\"a\": \"some value\"}"},
        {"not a dictionary", std::string("\x82\x01\x02", 3)},  // the array [1, 2]
        {"trailing bytes", validFile + "x"},
        {"empty", ""},
        {"deeply nested", std::string(200000, '\x81') + '\x01'},
        // {"a": a byte string said to be 2^63 - 1 bytes long, with none there}
        {"oversized length", std::string("\xA1\x61"
                                         "a\x5B\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                         12)},
        {"huge array", std::string("\xA1\x61"
                                   "a\x9B\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                   12)},
    };
    for (const auto& c : cases) {
        // Removing the folder also clears the ".damaged" copy of the previous case, which would
        // otherwise push this case's copy to another name.
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        writeAll(file(), c.bytes);

        ConsoleCapture console;
        auto defaults = open();
        // Opening reports the damage, starts empty, and moves the bytes unchanged to the
        // ".damaged" name.
        EXPECT_TRUE(console.contains("damaged")) << c.what;
        EXPECT_EQ(defaults->dictionaryRepresentation(), Json::object()) << c.what;
        const auto aside = file().string() + ".damaged";
        EXPECT_EQ(readAll(aside), c.bytes) << c.what;  // nothing deleted

        // A fresh write then succeeds, reads back, and leaves the ".damaged" copy as it was.
        EXPECT_TRUE(defaults->setBool(true, "fresh")) << c.what;
        EXPECT_TRUE(open()->boolForKey("fresh")) << c.what;
        EXPECT_EQ(readAll(aside), c.bytes) << c.what;
    }
}

// A file there that cannot be read is kept aside; one whose name cannot even be looked at is
// left where it is (it could not be moved either). The store starts empty both ways.
TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideAndOneOutOfSightIsLeftAlone) {
    const auto folder = file().parent_path();
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* line;
        bool keptAside;
    } cases[] = {
        {"a symbolic link in its place",
         [&] { std::filesystem::create_symlink(home_ / "elsewhere", file()); }, "damaged", true},
        {"a loop of links on its way",
         [&] {
             // The folder is removed first because create_symlink needs the name to be free.
             std::filesystem::remove_all(folder);
             std::filesystem::create_symlink(folder, folder);
         },
         "cannot look at", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        c.make();

        ConsoleCapture console;
        auto defaults = open();
        EXPECT_TRUE(console.contains(c.line)) << c.what;
        EXPECT_EQ(defaults->dictionaryRepresentation(), Json::object()) << c.what;
        std::error_code outOfSight;
        // The error_code overload makes an unreachable path give false instead of throwing.
        EXPECT_EQ(std::filesystem::is_symlink(file().string() + ".damaged", outOfSight), c.keptAside) << c.what;
    }
}

TEST_F(UserDefaultsTest, SecondDamagedFileDoesNotReplaceTheFirst) {
    std::filesystem::create_directories(file().parent_path());
    writeAll(file(), "first damage");
    ConsoleCapture console;
    // The returned store is dropped at once; the damaged file is moved aside when the store is
    // opened.
    open();
    writeAll(file(), "second damage");
    open();
    EXPECT_EQ(readAll(file().string() + ".damaged"), "first damage");
    // A second damaged file goes to "-2", and the first copy is kept.
    EXPECT_EQ(readAll(file().string() + ".damaged-2"), "second damage");
}

TEST_F(UserDefaultsTest, FailedWriteIsReportedAndRetriedBySynchronize) {
    // The home is a plain file, so the preferences folder cannot be made.
    const auto blocked = home_ / "blocked";
    writeAll(blocked, "");
    ConsoleCapture console;
    // The home is a regular file, so the folders under it cannot be made. Opening with no file is
    // not reported.
    UserDefaults defaults(UserDefaults::fileInHome(blocked));
    EXPECT_TRUE(console.lines().empty());  // no file yet is no fault

    // The write fails, but the value stays in memory and reads back. Until a write succeeds,
    // neither synchronize nor storing the same value counts as done.
    EXPECT_FALSE(defaults.setString("kept in memory", "k"));
    EXPECT_TRUE(console.contains("could not write"));
    EXPECT_EQ(defaults.stringForKey("k"), "kept in memory");
    EXPECT_FALSE(defaults.synchronize());
    // The same value again still owes the file its write.
    EXPECT_FALSE(defaults.setString("kept in memory", "k"));

    std::filesystem::remove(blocked);
    // Once the blocking file is gone, synchronize creates the folders and writes the in-memory
    // values, and a fresh store reads them.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(UserDefaults::fileInHome(blocked)).stringForKey("k"), "kept in memory");
}

TEST_F(UserDefaultsTest, WritesFromSeveralThreads) {
    auto defaults = open();
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes 25 keys of its own and reads a shared key between writes, so reads
        // interleave with the writes.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                std::string key = "t";
                key += std::to_string(t);
                key += '.';
                key += std::to_string(i);
                defaults->setInt(i, key);
                (void)defaults->intForKey("t0.0");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All 100 distinct keys reach the file; none is lost to a concurrent write.
    EXPECT_EQ(open()->dictionaryRepresentation().size(), static_cast<size_t>(kThreads * kWrites));
}

TEST_F(UserDefaultsTest, StandardStoreFollowsItsHome) {
    UserDefaults::setStandardHome(home_.path());
    auto standard = UserDefaults::standard();
    // standard() returns the same store each time while the home is unchanged, and that store sits
    // on fileInHome of the home.
    EXPECT_EQ(standard, UserDefaults::standard());
    EXPECT_EQ(standard->path(), file());
    EXPECT_EQ(UserDefaults::standardHome(), home_.path());
    standard->setString("x", "k");

    TempDir otherHome;
    UserDefaults::setStandardHome(otherHome.path());
    // After a change of home, standard() serves that home's file, which lacks "k". Switching back
    // reads the earlier value again.
    EXPECT_FALSE(UserDefaults::standard()->isObjectExistForKey("k"));
    UserDefaults::setStandardHome(home_.path());
    EXPECT_EQ(UserDefaults::standard()->stringForKey("k"), "x");
}

}  // namespace
