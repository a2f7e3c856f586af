// pagepack: wraps javac class files into script pages.
//
// A page is: the class's internal name as a UTF string (u16 byte count, UTF-8), the
// class-file magic, 13 header bytes (a zero byte, the minor and major version, eight
// zero bytes) where a class file has its 4 version bytes, then the class file from
// its constant pool on.
//
//   pagepack CLASS_FILE PAGE_FILE          one class
//   pagepack --bundle BUNDLE_DIR CLASSES   every class under CLASSES/scriptPages,
//                                          as BUNDLE_DIR/scriptPages/<Name>.sc
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool pack(const fs::path& classFile, const fs::path& pageFile, const std::string& className) {
    std::vector<uint8_t> cls;
    if (!readFile(classFile, cls)) {
        std::fprintf(stderr, "pagepack: cannot read %s\n", classFile.c_str());
        return false;
    }
    if (cls.size() < 10 || cls[0] != 0xCA || cls[1] != 0xFE || cls[2] != 0xBA || cls[3] != 0xBE) {
        std::fprintf(stderr, "pagepack: %s is not a class file\n", classFile.c_str());
        return false;
    }
    if (className.size() > 0xFFFF) {
        std::fprintf(stderr, "pagepack: class name too long\n");
        return false;
    }
    std::vector<uint8_t> page;
    page.push_back(static_cast<uint8_t>(className.size() >> 8));
    page.push_back(static_cast<uint8_t>(className.size()));
    page.insert(page.end(), className.begin(), className.end());
    page.insert(page.end(), cls.begin(), cls.begin() + 4);  // magic
    page.push_back(0);
    page.insert(page.end(), cls.begin() + 4, cls.begin() + 8);  // minor, major
    page.insert(page.end(), 8, 0);
    page.insert(page.end(), cls.begin() + 8, cls.end());

    std::error_code ec;
    fs::create_directories(pageFile.parent_path(), ec);
    std::ofstream out(pageFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
    if (!out) {
        std::fprintf(stderr, "pagepack: cannot write %s\n", pageFile.c_str());
        return false;
    }
    return true;
}

std::string internalName(const fs::path& relativeClassFile) {
    std::string name = relativeClassFile.generic_string();
    return name.substr(0, name.size() - std::string(".class").size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--bundle") {
        fs::path bundle = argv[2];
        fs::path classes = argv[3];
        fs::path pages = classes / "scriptPages";
        std::error_code ec;
        if (!fs::is_directory(pages, ec)) {
            std::fprintf(stderr, "pagepack: %s has no scriptPages folder\n", classes.c_str());
            return 1;
        }
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(pages)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".class") continue;
            fs::path relative = fs::relative(entry.path(), classes);
            std::string name = internalName(relative);
            if (!pack(entry.path(), bundle / (name + ".sc"), name)) return 1;
            ++count;
        }
        if (count == 0) {
            std::fprintf(stderr, "pagepack: no classes under %s\n", pages.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3) {
        fs::path classFile = argv[1];
        return pack(classFile, argv[2], classFile.stem().string()) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: pagepack CLASS_FILE PAGE_FILE\n       pagepack --bundle BUNDLE_DIR CLASSES_DIR\n");
    return 2;
}
