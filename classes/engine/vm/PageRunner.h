// PageRunner: one loaded script class (its constant pool, static cells and methods),
// and the process-wide parts of the script machine: the class cache, the page
// loaders, the operand stack and the ext interface slot.
//
// getPageRunner is the only way classes are made: cache hit, else load, parse,
// cache, then run "<clinit>" once. A page that fails to parse is cached as an empty
// class and reported once. Everything here runs on the main thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classes/engine/vm/Constant.h"
#include "classes/engine/vm/Method.h"
#include "classes/engine/vm/OperandStack.h"
#include "classes/engine/vm/Variable.h"

class ExtMethodInterface;
class OvDataInputStream;
class PageLoader;

class PageRunner {
  public:
    explicit PageRunner(std::string className);
    ~PageRunner();
    PageRunner(const PageRunner&) = delete;
    PageRunner& operator=(const PageRunner&) = delete;

    // --- the class cache -------------------------------------------------------
    // The class, loaded and initialised on first request. Never null.
    static PageRunner* getPageRunner(std::string_view className);
    // Page loaders read from this bundle folder ("<root>/scriptPages/PageMain.sc").
    static void setBundleRoot(const std::filesystem::path& root);
    static const std::filesystem::path& bundleRoot();
    // Drops every class, the stack and the ext interface (a fresh machine, for tests).
    static void resetMachine();

    // --- the operand stack -----------------------------------------------------
    static OperandStack& stack();
    static void push(ScriptObject* object) { stack().push(object); }
    static void pushInt(int32_t value) { stack().pushInt(value); }
    static void pushLong(int64_t value) { stack().pushLong(value); }
    static void pop() { stack().pop(); }
    static Ref<ScriptObject> popObj() { return stack().popObj(); }
    static int32_t popInt() { return stack().popInt(); }
    static int64_t popLong() { return stack().popLong(); }
    // Called at the start and end of every frame; nothing to do.
    static void autoReleaseStack() {}
    static void retainStack() {}
    // After a script error: empty stack, no calls in progress.
    static void resetAfterError();

    // --- the ext interface -----------------------------------------------------
    static void setExtMethodInterface(std::shared_ptr<ExtMethodInterface> ext);
    static ExtMethodInterface* getExtMethodInterface();

    // --- this class ------------------------------------------------------------
    bool parseClassFile(std::string_view className, OvDataInputStream* dis);
    Method* getMethod(std::string_view name, std::string_view desc);
    // The static cell a Fieldref names (the owner class loads on first use).
    Variable* getField(int32_t index);

    // Runs a method of this class; its arguments are on the stack, and its result
    // (if any) is handed back, not pushed.
    Slot invokeMethod(Method* method);
    // Runs the named method of this class; a missing method does nothing. The
    // result is dropped.
    void invokeMethod(int ignored, std::string_view mName, std::string_view mParam);
    // An invoke instruction through the Methodref at index: binding, native
    // dispatch or script call. receiver: invokevirtual and invokespecial.
    void invokeOutMethod(bool receiver, int32_t index);
    // Binds a Methodref to its native method code once (-1 until then); other entries stay -1.
    void setMethodType(Constant& methodRef);
    // The script-call path: runs the Methodref's target and re-exposes its result.
    void invokeScript(Constant& methodRef);

    const std::string& className() const { return className_; }
    int32_t constantSize() const { return static_cast<int32_t>(constantPool.size()); }
    Constant* constantAt(int32_t index) {
        return index >= 0 && index < constantSize() ? &constantPool[static_cast<size_t>(index)] : nullptr;
    }
    const std::vector<std::unique_ptr<Method>>& methods() const { return methods_; }
    Variable* fieldNamed(std::string_view name);
    bool isEmpty() const { return methods_.empty(); }

    int32_t classNameIdx = 0;
    std::vector<Constant> constantPool;

  private:
    bool parse(OvDataInputStream& dis, std::string& problem);
    bool readConstantPool(OvDataInputStream& dis, std::string& problem);
    bool skipAttributes(OvDataInputStream& dis, std::string& problem);
    bool readMethod(OvDataInputStream& dis, std::string& problem);
    Variable* makeField(const std::string& name, const std::string& type);

    std::string className_;
    std::unordered_map<std::string, std::unique_ptr<Variable>> fields_;
    std::vector<std::unique_ptr<Method>> methods_;
    std::map<std::string, std::map<std::string, Method*, std::less<>>, std::less<>> methodsByNameAndDesc_;
};
