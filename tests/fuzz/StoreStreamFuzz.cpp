// libFuzzer target for what the script reads from damaged bytes: named input streams read
// by a program of reads taken from the same bytes (arrays included), record-store rows made
// from the bytes, and the bytes as the record store's database file. Nothing may crash,
// leak, or read outside a buffer; damaged stores are reported and answered as empty.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// Makes the scratch home once per process: mkdtemp replaces the six X's with a unique name, or the
// run aborts, and the user defaults home is pointed there so the store's database lives inside it.
fs::path home() {
    static const fs::path dir = [] {
        // In memory where the system has it: every store write reaches the disk otherwise.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "stage-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) abort();
        platform::UserDefaults::setStandardHome(pattern);
        platform::Console::setLogSink([](std::string_view) {});
        return fs::path(pattern);
    }();
    return dir;
}

// Opens input stream "in" over a copy of the bytes and output stream "out", then lets each of at
// most the first 64 bytes choose, by its value mod 9, one read from "in" echoed as the matching
// write to "out".
void readStreams(const uint8_t* data, size_t size) {
    Ref<ScriptString> in = ScriptString::fromUtf8("in");
    Ref<ScriptString> out = ScriptString::fromUtf8("out");
    BaseIO::openDis(
        NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes(platform::Bytes(data, data + size)))
            .get(),
        in.get());
    BaseIO::openDos(out.get());
    Ref<NSBaseArray> shared = BaseIO::dos2DataArray(out.get());
    for (size_t step = 0; step < size && step < 64; ++step) {
        switch (data[step] % 9) {
            case 0:
                BaseIO::writeByte(out.get(), BaseIO::readByte(in.get()));
                break;
            case 1:
                BaseIO::writeShort(out.get(), BaseIO::readShort(in.get()));
                break;
            case 2:
                BaseIO::writeInt(out.get(), BaseIO::readInt(in.get()));
                break;
            case 3:
                BaseIO::writeLong(out.get(), BaseIO::readLong(in.get()));
                break;
            case 4:
                BaseIO::writeBoolean(out.get(), BaseIO::readBoolean(in.get()));
                break;
            case 5: {
                Ref<ScriptString> text = BaseIO::readUTF(in.get());
                BaseIO::writeUTF(out.get(), text.get());
                break;
            }
            case 6: {
                // The length is the byte / 9, so from 0 up to 28.
                Ref<NSBaseArray> array = NSBaseArray::initWithInfo(NSBaseArray::Byte, data[step] / 9);
                BaseIO::readByteArray(in.get(), array.get());
                BaseIO::writeByteArray(out.get(), array.get());
                break;
            }
            case 7:
                // The stream written into itself doubles it: kept small.
                if (shared->getLength() < 4096) BaseIO::writeByteArray(out.get(), shared.get());
                shared = BaseIO::dos2DataArray(out.get());
                break;
            default:
                // Reopens "in" over what "out" holds so far, so later reads take back the
                // program's own writes.
                BaseIO::openDis(BaseIO::dos2DataArray(out.get()).get(), in.get());
                break;
        }
    }
    // After the program, the rest of "in" is taken and "out" closed; then the array taken before
    // the close is written through, every element plus one.
    Ref<NSBaseArray> rest = BaseIO::dis2ByteArray(in.get());
    BaseIO::closeDos(out.get());
    for (int32_t i = 0; i < shared->getLength(); ++i)
        shared->setValue(i, shared->getIntegerValue(i) + 1);
    BaseIO::resetStreams();
}

// Splits the bytes at 0xFF into fields.
std::vector<std::string> fields(const uint8_t* data, size_t size) {
    // Starts with one field, so there is always at least one; a run of separators makes empty
    // fields, e.g. a FF FF b gives "a", "", "b".
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    return out;
}

void exerciseStore() {
    std::shared_ptr<Rms> store = Rms::openRms("save");
    if (!store) return;
    // Probes only the first 64 indexes of the presence map, whatever size the damaged data gives
    // it.
    const size_t mapSize = std::min<size_t>(store->presenceMap().size(), 64);
    for (size_t i = 0; i < mapSize; ++i) {
        store->isRecordExist(static_cast<int32_t>(i));
        store->getRecord(static_cast<int32_t>(i));
    }
    // Then writes, clears, saves, deletes and saves again, so the store is also saved after it is
    // deleted.
    store->setRecord({1, 2, 3}, 2);
    store->clearRecord(1);
    store->save();
    store->deleteRms();
    store->save();
}

void readRows(const uint8_t* data, size_t size) {
    const fs::path file = Rms::databasePath();
    // The old file is removed and the store reset first, so this input's rows go into a new
    // database.
    fs::remove(file);
    Rms::reset();
    std::vector<std::string> f = fields(data, size);
    {
        // The table as the players' files have it, rows as damaged as the bytes make them.
        fs::create_directories(file.parent_path());
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(
            db, "CREATE TABLE rms (pk INTEGER PRIMARY KEY, rms_name TEXT, is_root INTEGER, byte_data BLOB)",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rms (rms_name, is_root, byte_data) VALUES (?, ?, ?)", -1, &insert,
                           nullptr);
        auto add = [&](const std::string& name, int isRoot, const std::string& blob) {
            sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, isRoot);
            sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        // The first field is the blob of the root row "save"; after it, fields pair up as name and
        // blob.
        add("save", 1, f[0]);
        // i runs 1, 3, ..., 31, so at most 16 more rows, and is_root is the name length mod 3, so
        // 0, 1 and 2 all occur; with five fields the pairs are (1,2) and (3,4), and a field left
        // without a partner is dropped.
        for (size_t i = 1; i + 1 < f.size() && i < 32; i += 2)
            add(f[i], static_cast<int>(f[i].size() % 3), f[i + 1]);
        sqlite3_finalize(insert);
        // Closed before the store opens the file itself.
        sqlite3_close(db);
    }
    exerciseStore();
}

void readFile(const uint8_t* data, size_t size) {
    Rms::reset();
    const fs::path file = Rms::databasePath();
    fs::create_directories(file.parent_path());
    // The bytes themselves become the database file, replacing what readRows built.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    exerciseStore();
    Rms::isRmsExist("save");
    Rms::reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // home runs first so the defaults home is set before any store path is asked for.
    home();
    readStreams(data, size);
    readRows(data, size);
    readFile(data, size);
    return 0;
}
