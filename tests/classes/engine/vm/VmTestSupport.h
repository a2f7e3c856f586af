// Shared set-up for the script machine's tests: a fresh machine per test over a
// temporary bundle folder, a console capture, opcode names from Opcodes.def, and
// helpers that build a page, load it and call one of its methods.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>

#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "tests/fixtures/PageBuilder.h"

namespace vmtest {

enum Op : uint8_t {
#define OPCODE(code, mnemonic, length, handler, doc) OP_##mnemonic = code,
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
};

inline std::vector<uint8_t> u16op(uint8_t opcode, int value) {
    return {opcode, op::hi(value), op::lo(value)};
}

class VmTest : public ::testing::Test {
  public:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("stage-vm-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_);
        PageRunner::resetMachine();
        PageRunner::setBundleRoot(root_);
    }
    void TearDown() override {
        PageRunner::resetMachine();
        std::filesystem::remove_all(root_);
    }

    // A class name not used before in this machine.
    std::string freshName(const std::string& stem = "T") {
        return "scriptPages/" + stem + std::to_string(names_++);
    }

    PageRunner* load(const PageBuilder& page) {
        page.writeTo(root_);
        return PageRunner::getPageRunner(page.className());
    }

    // Calls name/desc of the runner with the arguments already pushed; the result as it was returned.
    Slot call(PageRunner* runner, const std::string& name, const std::string& desc) {
        Method* method = runner->getMethod(name, desc);
        EXPECT_NE(method, nullptr) << name << desc;
        return runner->invokeMethod(method);
    }

    // Builds a class with one method "()I" (or desc) holding code, and runs it.
    int32_t runInt(const std::vector<uint8_t>& code, PageBuilder* page = nullptr) {
        PageBuilder local(freshName());
        PageBuilder& b = page ? *page : local;
        b.method("f", "()I", code);
        Slot result = call(load(b), "f", "()I");
        EXPECT_EQ(result.kind, StackKind::Int);
        return result.asInt();
    }

    OperandStack& stack() { return PageRunner::stack(); }
    std::filesystem::path root_;
    platform::ConsoleCapture console_;
    int names_ = 0;
};

inline std::string text(ScriptObject* object) {
    ScriptString* s = asString(object);
    return s ? s->utf8() : std::string("<null>");
}

}  // namespace vmtest
