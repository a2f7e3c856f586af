// Runs the pages of the "apicalls" test bundle: a fresh script machine per test with the
// script API registered, arguments pushed as the compiled caller pushes them, and the
// result handed back as an owned value. Each call must leave the operand stack empty.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"

namespace fixtures {

// One argument of a script call: an int (booleans too), a string, an object or null.
struct ScriptArg {
    ScriptArg(int32_t value) : isInt(true), i(value) {}
    ScriptArg(const char* text) : object(ScriptString::fromUtf8(text)) {}
    ScriptArg(const std::string& text) : object(ScriptString::fromUtf8(text)) {}
    ScriptArg(std::nullptr_t) {}
    ScriptArg(Ref<NSBaseArray> array) : object(std::move(array)) {}

    bool isInt = false;
    int32_t i = 0;
    Ref<ScriptObject> object;
};

// A script call's result, owning its reference.
struct ScriptResult {
    explicit ScriptResult(Slot slot) : slot_(slot) {}
    ~ScriptResult() { slot_.clear(); }
    ScriptResult(ScriptResult&& other) noexcept : slot_(other.slot_) { other.slot_ = Slot::ofInt(0); }
    ScriptResult(const ScriptResult&) = delete;
    ScriptResult& operator=(const ScriptResult&) = delete;

    int32_t asInt() const { return slot_.asInt(); }
    bool isInt() const { return slot_.kind == StackKind::Int; }
    ScriptObject* object() const { return slot_.asRef(); }
    std::string text() const {
        ScriptString* s = asString(slot_.asRef());
        return s ? s->utf8() : std::string("<null>");
    }
    // The elements of an int array, empty when the result is no int array.
    std::vector<int32_t> ints() const {
        std::vector<int32_t> out;
        NSBaseArray* array = asArray(slot_.asRef());
        if (!array || array->getType() != NSBaseArray::Int) return out;
        for (int32_t i = 0; i < array->getLength(); ++i)
            out.push_back(array->getIntegerValue(i));
        return out;
    }

  private:
    Slot slot_;
};

class ScriptCalls {
  public:
    // A fresh machine reading pages from a bundle (the test bundle by default).
    static void startMachine(const std::filesystem::path& bundle = STAGE_APICALLS_BUNDLE) {
        PageRunner::resetMachine();
        PageRunner::setBundleRoot(bundle);
        registerScriptApi();
    }

    static ScriptResult call(const char* page, const char* name, const char* desc,
                             std::initializer_list<ScriptArg> args = {}) {
        for (const ScriptArg& a : args) {
            if (a.isInt)
                PageRunner::pushInt(a.i);
            else
                PageRunner::push(a.object.get());
        }
        PageRunner* runner = PageRunner::getPageRunner(page);
        Method* method = runner->getMethod(name, desc);
        EXPECT_NE(method, nullptr) << page << "." << name << desc;
        if (!method) return ScriptResult(Slot::ofInt(0));
        ScriptResult result(runner->invokeMethod(method));
        EXPECT_EQ(PageRunner::stack().top(), 0) << name << desc << " left the stack uneven";
        return result;
    }
};

// Pushes a default argument per parameter of the descriptor, as a native call finds them:
// ints -1, longs 0, references null. Answers how many.
inline int32_t pushDefaultArguments(std::string_view desc) {
    int32_t count = 0;
    for (size_t i = 1; i < desc.size() && desc[i] != ')'; ++i, ++count) {
        const bool reference = desc[i] == 'L' || desc[i] == '[';
        while (desc[i] == '[')
            ++i;
        if (desc[i] == 'L') i = desc.find(';', i);
        if (reference)
            PageRunner::push(nullptr);
        else if (desc[i] == 'J')
            PageRunner::pushLong(0);
        else
            PageRunner::pushInt(-1);
    }
    return count;
}

}  // namespace fixtures
