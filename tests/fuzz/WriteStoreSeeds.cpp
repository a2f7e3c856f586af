// Writes seeds for the store and stream fuzz target into a folder: a database file made by
// the record store itself, and big-endian stream bytes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "classes/engine/api/Rms.h"
#include "platform/foundation/UserDefaults.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: store_fuzz_seeds <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    platform::UserDefaults::setStandardHome(folder / "home");
    {
        auto store = Rms::openRms("save");
        if (!store) return 1;
        store->setRecord({0, 0, 0, 1, 0, 2, 'a', 'b'}, 1);
        store->setRecord({9}, 3);
        store->save();
        auto other = Rms::openRms("save_1");
        other->setRecord({7}, 2);
    }
    Rms::reset();
    std::ifstream db(Rms::databasePath(), std::ios::binary);
    std::ofstream(folder / "database.seed", std::ios::binary) << db.rdbuf();
    std::ofstream(folder / "stream.seed", std::ios::binary) << std::string(
        "\x00\x00\x00\x01\x00\x02"
        "ab\x05\x06\x07\xff"
        "save_3_dat\xff\x30\x01",
        23);
    std::filesystem::remove_all(folder / "home");
    return 0;
}
