/*
 * Keeps the process-wide script machine (class cache, page loaders, operand stack, ext interface)
 * in one lazily built static, and loads, parses and looks up members of script classes.
 * getPageRunner tries each loader in order, parses the page into constant pool, static cells and
 * methods, caches the runner, then runs "<clinit>". Parsing follows a class-file-like layout; any
 * failure clears what was read, so a damaged class is empty rather than partial. Static cells are
 * created by name from Fieldrefs, and getField memoises the cell pointer in the Fieldref constant.
 */
#include "classes/engine/vm/PageRunner.h"

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/vm/PageLoader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

namespace {

// All state shared by every class; the single instance lives in machine().
struct Machine {
    std::unordered_map<std::string, std::unique_ptr<PageRunner>> classes;
    // LocalPageLoader copies root when built, so makeLoaders must be rerun after root changes, as
    // setBundleRoot does.
    std::filesystem::path root = ".";
    // Order matters: the first loader that returns a reader wins, local before the inert HTTP
    // loader.
    std::vector<std::unique_ptr<PageLoader>> loaders;
    OperandStack stack;
    std::shared_ptr<ExtMethodInterface> ext;

    Machine() { makeLoaders(); }
    void makeLoaders() {
        loaders.clear();
        loaders.push_back(std::make_unique<LocalPageLoader>(root));
        loaders.push_back(std::make_unique<HttpPageLoader>());
    }
};

// Built on first use, with loaders over the default root ".".
Machine& machine() {
    static Machine instance;
    return instance;
}

// Compared with the first int after the header text; any other value rejects the page.
constexpr int32_t kMagic = static_cast<int32_t>(0xCAFEBABE);

}  // namespace

PageRunner::PageRunner(std::string className) : className_(std::move(className)) {}
PageRunner::~PageRunner() = default;

// --- the class cache ------------------------------------------------------------

PageRunner* PageRunner::getPageRunner(std::string_view className) {
    Machine& m = machine();
    std::string name(className);
    // A hit is returned even for a class whose page was missing or damaged, so such a page is
    // never read twice.
    if (auto hit = m.classes.find(name); hit != m.classes.end()) return hit->second.get();

    auto owned = std::make_unique<PageRunner>(name);
    PageRunner* runner = owned.get();
    std::unique_ptr<OvDataInputStream> reader;
    for (auto& loader : m.loaders) {
        reader = loader->getPageInputStream(name);
        if (reader) break;
    }
    if (!reader) {
        platform::Console::log("载入页面文件为空！");
    } else if (!runner->parseClassFile(name, reader.get())) {
        // Already reported; the class stays empty and cached, so it is not read again.
    }
    // Cached before "<clinit>" runs, so an initialiser that reaches its own class finds this entry
    // instead of loading it again.
    m.classes.emplace(name, std::move(owned));
    // A class may load in the middle of a caller's instruction: a failing initialiser
    // leaves the caller's stack as it found it.
    const int32_t top = m.stack.top();
    try {
        // A class with no "<clinit>" simply does nothing here, because getMethod returns null.
        runner->invokeMethod(0, "<clinit>", "()V");
    } catch (const ScriptError& e) {
        platform::Console::logf("载入页面文件出错：%s", e.what());
        // Only ScriptError is caught. Entries pushed above the saved top are dropped; if the stack
        // already sits below it, it is left as is.
        if (m.stack.top() >= top) m.stack.resetTo(top);
    }
    return runner;
}

void PageRunner::setBundleRoot(const std::filesystem::path& root) {
    machine().root = root;
    // The loaders are rebuilt so the local loader sees the new folder.
    machine().makeLoaders();
}

const std::filesystem::path& PageRunner::bundleRoot() {
    return machine().root;
}

// The bundle root and loaders are kept. The stack is emptied before the classes go, so stack
// references are released first.
void PageRunner::resetMachine() {
    Machine& m = machine();
    m.stack.resetTo(0);
    m.classes.clear();
    m.ext.reset();
}

OperandStack& PageRunner::stack() {
    return machine().stack;
}

// Cached classes and their static cells survive; only the stack is emptied.
void PageRunner::resetAfterError() {
    machine().stack.resetTo(0);
}

void PageRunner::setExtMethodInterface(std::shared_ptr<ExtMethodInterface> ext) {
    machine().ext = std::move(ext);
}

ExtMethodInterface* PageRunner::getExtMethodInterface() {
    return machine().ext.get();
}

// --- parsing --------------------------------------------------------------------

bool PageRunner::parseClassFile(std::string_view className, OvDataInputStream* dis) {
    // A null reader fails without a log line; getPageRunner has already reported it.
    if (!dis) return false;
    std::string problem;
    if (parse(*dis, problem)) return true;
    // A damaged page leaves an empty class: nothing half-read may run.
    constantPool.clear();
    fields_.clear();
    methods_.clear();
    methodsByNameAndDesc_.clear();
    // Index 0 names no class, so no Fieldref matches this class afterwards.
    classNameIdx = 0;
    platform::Console::logf("载入页面文件出错：%.*s: %s", static_cast<int>(className.size()),
                            className.data(), problem.c_str());
    return false;
}

bool PageRunner::parse(OvDataInputStream& dis, std::string& problem) {
    dis.readUTF();  // header text, no meaning
    // The overrun check also rejects a page too short to hold the magic.
    if (dis.readInt() != kMagic || dis.overrun()) {
        problem = "not a script page (bad magic)";
        return false;
    }
    // One byte, two shorts and a long: 1+2+2+8 = 13 bytes skipped.
    dis.read();  // 13 header bytes where a class file has its version
    dis.readShort();
    dis.readShort();
    dis.readLong();
    if (!readConstantPool(dis, problem)) return false;

    dis.readShort();  // access flags
    // Index of this class's Class constant; the scan below compares Fieldref class indices with
    // it.
    classNameIdx = static_cast<uint16_t>(dis.readShort());
    dis.readShort();  // super class
    // Counts are read as unsigned 16-bit, so they range 0 to 65535 and are never negative.
    int interfaces = static_cast<uint16_t>(dis.readShort());
    for (int i = 0; i < interfaces; ++i)
        dis.readShort();

    // Each field entry's access, name and descriptor indices are skipped: cells come from the
    // constant pool instead.
    int fieldCount = static_cast<uint16_t>(dis.readShort());
    for (int i = 0; i < fieldCount; ++i) {
        dis.readShort();
        dis.readShort();
        dis.readShort();
        if (!skipAttributes(dis, problem)) return false;
        // Stops once the stream has run out rather than reading empty entries up to the count.
        if (dis.overrun()) break;
    }
    if (dis.overrun()) {
        problem = "page ends inside its fields";
        return false;
    }

    // Cells for the static fields the class names itself.
    for (Constant& c : constantPool) {
        // Two Fieldrefs to the same name make one cell, since fieldNamed is checked first.
        if (c.tag == Constant::Fieldref && c.short1 == classNameIdx && !c.memberName().empty() &&
            !fieldNamed(c.memberName()))
            makeField(c.memberName(), c.memberType());
    }

    int methodCount = static_cast<uint16_t>(dis.readShort());
    for (int i = 0; i < methodCount; ++i) {
        // One bad method aborts the whole parse.
        if (!readMethod(dis, problem)) return false;
    }
    // The class's own attributes are skipped.
    if (!skipAttributes(dis, problem)) return false;
    if (dis.overrun()) {
        problem = "page is truncated";
        return false;
    }
    return true;
}

bool PageRunner::readConstantPool(OvDataInputStream& dis, std::string& problem) {
    int n = static_cast<uint16_t>(dis.readShort());
    // At least one entry exists; entry 0 stays a default Constant because reading starts at 1.
    constantPool.assign(static_cast<size_t>(n > 0 ? n : 1), Constant{});
    for (int i = 1; i < n; ++i) {
        Constant& c = constantPool[static_cast<size_t>(i)];
        c.tag = dis.read();
        switch (c.tag) {
            case Constant::Utf8: {
                int length = static_cast<uint16_t>(dis.readShort());
                auto bytes = dis.readToData(length);
                std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                // Text is decoded from modified UTF-8; the UTF-8 copy is made only when decoding
                // succeeded.
                c.text = platform::utf16FromModifiedUtf8(raw);
                if (c.text) c.utf8 = platform::utf8FromUtf16(*c.text);
                break;
            }
            case Constant::Integer:
                c.int1 = dis.readInt();
                break;
            // The value is read and dropped; the entry keeps its tag but no value.
            case Constant::Float:
                platform::Console::log("暂不支持float类型 请检查！");
                dis.readInt();
                break;
            // A long takes two entries: the second gets the same tag and is skipped. The guard
            // keeps a long in the last slot from writing past the pool: with n=5 and a long at 4,
            // nothing is marked and i becomes 5.
            case Constant::Long:
                c.long1 = dis.readLong();
                if (i + 1 < n) constantPool[static_cast<size_t>(i) + 1].tag = Constant::Long;
                ++i;
                break;
            case Constant::Double:
                platform::Console::log("暂不支持double类型 请检查！");
                dis.readLong();
                if (i + 1 < n) constantPool[static_cast<size_t>(i) + 1].tag = Constant::Double;
                ++i;
                break;
            case Constant::Class:
            case Constant::String:
                c.short1 = static_cast<uint16_t>(dis.readShort());
                // The flag lets the linking pass below resolve the index.
                c.hasIndex1 = true;
                break;
            case Constant::Fieldref:
            case Constant::Methodref:
            case Constant::InterfaceMethodref:
            case Constant::NameAndType:
                c.short1 = static_cast<uint16_t>(dis.readShort());
                c.short2 = static_cast<uint16_t>(dis.readShort());
                c.hasIndex1 = c.hasIndex2 = true;
                break;
            // Newer entries no script uses: skipped by their size.
            case 15:
                // These tags are skipped by their size.
                dis.read(), dis.readShort();
                break;  // MethodHandle
            case 16:
                dis.readShort();
                break;  // MethodType
            case 17:
            case 18:
                dis.readInt();
                break;  // Dynamic, InvokeDynamic
            case 19:
            case 20:
                dis.readShort();
                break;  // Module, Package
            // An unknown tag has no known size, so nothing after it could be read.
            default:
                problem = std::string("unknown constant tag ")
                              .append(std::to_string(c.tag))
                              .append(" at entry ")
                              .append(std::to_string(i));
                return false;
        }
        if (dis.overrun()) {
            problem = "page ends inside its constant pool";
            return false;
        }
    }
    // Linking runs after every entry is read, since an index may point forward. An out-of-range
    // index leaves the pointer unset.
    for (Constant& c : constantPool) {
        if (c.hasIndex1 && c.short1 < n) c.constant1 = &constantPool[c.short1];
        if (c.hasIndex2 && c.short2 < n) c.constant2 = &constantPool[c.short2];
    }
    return true;
}

bool PageRunner::skipAttributes(OvDataInputStream& dis, std::string& problem) {
    int count = static_cast<uint16_t>(dis.readShort());
    for (int i = 0; i < count; ++i) {
        dis.readShort();
        // The 32-bit length is read unsigned, so 0xFFFFFFFF becomes 4294967295 and fails the check
        // below instead of going negative.
        int64_t length = static_cast<uint32_t>(dis.readInt());
        if (length > dis.available()) {
            problem = "an attribute runs past the end of the page";
            return false;
        }
        dis.readToData(static_cast<int32_t>(length));
    }
    // A read past the end also fails.
    return !dis.overrun();
}

bool PageRunner::readMethod(OvDataInputStream& dis, std::string& problem) {
    auto access = dis.readShort();
    int nameIndex = static_cast<uint16_t>(dis.readShort());
    int descIndex = static_cast<uint16_t>(dis.readShort());
    // constantAt gives null for an out-of-range index.
    Constant* nameEntry = constantAt(nameIndex);
    Constant* descEntry = constantAt(descIndex);
    if (!nameEntry || nameEntry->tag != Constant::Utf8 || !descEntry || descEntry->tag != Constant::Utf8) {
        problem = "a method's name or descriptor is not text";
        return false;
    }
    auto method = std::make_unique<Method>(this, nameEntry->utf8, descEntry->utf8, access);

    int count = static_cast<uint16_t>(dis.readShort());
    for (int i = 0; i < count; ++i) {
        int attrName = static_cast<uint16_t>(dis.readShort());
        int64_t length = static_cast<uint32_t>(dis.readInt());
        if (length > dis.available()) {
            problem = "an attribute of " + method->name + " runs past the end of the page";
            return false;
        }
        // The body is read whole even when it is not Code, so the stream moves past it.
        auto body = dis.readToData(static_cast<int32_t>(length));
        Constant* nameOf = constantAt(attrName);
        // The Code attribute is found by its name, wherever it stands.
        if (!nameOf || nameOf->tag != Constant::Utf8 || nameOf->utf8 != "Code" || method->hasCode) continue;
        // The code is parsed from its own stream over the body, so an overrun there stays local to
        // this attribute.
        OvDataInputStream code(body);
        method->maxStack = static_cast<uint16_t>(code.readShort());
        method->maxLocals = static_cast<uint16_t>(code.readShort());
        int64_t codeLength = static_cast<uint32_t>(code.readInt());
        if (codeLength > code.available()) {
            problem = "the code of " + method->name + " runs past its attribute";
            return false;
        }
        auto bytes = code.readToData(static_cast<int32_t>(codeLength));
        method->code.assign(bytes->begin(), bytes->end());
        method->hasCode = !code.overrun();
        if (!method->hasCode) {
            problem = "the code attribute of " + method->name + " is truncated";
            return false;
        }
    }
    if (dis.overrun()) {
        problem = "page ends inside its methods";
        return false;
    }
    // A method without code is still registered, only logged.
    if (!method->hasCode) {
        platform::Console::logf("%s.%s%s has no code", className_.c_str(), method->name.c_str(),
                                method->dec.c_str());
    }
    Method* raw = method.get();
    methods_.push_back(std::move(method));
    // A repeated name and descriptor replaces the earlier map entry, though both stay owned in
    // methods_.
    methodsByNameAndDesc_[raw->name][raw->dec] = raw;
    return true;
}

// --- members --------------------------------------------------------------------

Method* PageRunner::getMethod(std::string_view name, std::string_view desc) {
    // The std::less<> comparators let string_view keys be looked up without building a string.
    auto byName = methodsByNameAndDesc_.find(name);
    if (byName == methodsByNameAndDesc_.end()) return nullptr;
    auto byDesc = byName->second.find(desc);
    return byDesc == byName->second.end() ? nullptr : byDesc->second;
}

Variable* PageRunner::fieldNamed(std::string_view name) {
    // The unordered map needs a std::string key, so one is built for each lookup.
    auto it = fields_.find(std::string(name));
    return it == fields_.end() ? nullptr : it->second.get();
}

// An existing cell of the same name would be replaced, so callers check fieldNamed first.
Variable* PageRunner::makeField(const std::string& name, const std::string& type) {
    auto cell = std::make_unique<Variable>(name, type);
    Variable* raw = cell.get();
    fields_[name] = std::move(cell);
    return raw;
}

Variable* PageRunner::getField(int32_t index) {
    Constant* ref = constantAt(index);
    if (!ref) {
        // A damaged index still gets a cell of its own, so the instruction has somewhere to go.
        std::string name = std::string("#").append(std::to_string(index));
        if (Variable* cell = fieldNamed(name)) return cell;
        return makeField(name, "I");
    }
    // After the first lookup, the Fieldref holds the cell directly.
    if (ref->field) return ref->field;
    // The owner class loads on first use, which may run its "<clinit>" in the middle of the
    // caller's instruction.
    PageRunner* owner = getPageRunner(ref->className());
    const std::string& name = ref->memberName();
    Variable* cell = owner->fieldNamed(name);
    // The owner gets the cell if its own parse did not create one.
    if (!cell) cell = owner->makeField(name, ref->memberType());
    ref->field = cell;
    return cell;
}

void PageRunner::invokeMethod(int, std::string_view mName, std::string_view mParam) {
    Method* method = getMethod(mName, mParam);
    if (!method) return;
    Slot result = invokeMethod(method);
    // Clearing the returned Slot releases any reference it holds.
    result.clear();
}
