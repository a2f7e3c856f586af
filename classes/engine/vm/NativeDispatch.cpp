// The native call dispatch: every invoke instruction comes here first. The Methodref
// is bound once (NativeBindingTable), then the call runs as a String or builder
// method, goes to an API class with its arguments on the stack (codes 101-900) or in
// an argument array (901-2000), or takes the script-call path.
#include <set>
#include <utility>

#include "classes/engine/vm/ExtMethodInterface.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/StandInResult.h"
#include "platform/foundation/Console.h"

namespace {

// One kind per parameter, for the argument array.
enum class ArgKind { Object, Int, Long, Unsupported };

std::vector<ArgKind> argumentKinds(std::string_view desc) {
    std::vector<ArgKind> kinds;
    size_t i = desc.find('(');
    if (i == std::string_view::npos) return kinds;
    ++i;
    while (i < desc.size() && desc[i] != ')') {
        bool array = false;
        while (i < desc.size() && desc[i] == '[') {
            array = true;
            ++i;
        }
        if (i >= desc.size()) break;
        char c = desc[i];
        if (c == 'L') {
            size_t end = desc.find(';', i);
            i = end == std::string_view::npos ? desc.size() : end + 1;
            kinds.push_back(ArgKind::Object);
            continue;
        }
        ++i;
        if (c == 'B' || c == 'I' || c == 'S' || c == 'Z')
            kinds.push_back(array ? ArgKind::Object : ArgKind::Int);
        else if (c == 'J')
            kinds.push_back(array ? ArgKind::Object : ArgKind::Long);
        else if (c == ')')
            break;
        else
            kinds.push_back(ArgKind::Unsupported);
    }
    return kinds;
}

// Codes whose API class has not built them yet: each reported once.
void reportNotBuilt(int32_t code, const char* notFound) {
    static std::set<int32_t> reported;
    if (!reported.insert(code).second) return;
    if (notFound) platform::Console::log(notFound);
    platform::Console::logf("native method %d is not built yet", code);
}

// The message of a code inside an API class's range that the class has no method for.
const char* notFoundMessage(int32_t code) {
    if (code >= 151 && code <= 200) return "error: invokeBaseInput";
    if (code >= 251 && code <= 300) return "error: invokeBasePaint";
    if (code >= 301 && code <= 350) return "error: invokeBaseMath";
    if (code >= 461 && code <= 550) return "error invokeBaseUtil";
    return nullptr;
}

// Codes 101-900 with no class: 451-460 and 551-900.
bool hasApiClass(int32_t code) {
    return code <= 450 || (code >= 461 && code <= 550);
}

void invokeBaseAPI(int32_t code, const Constant& methodRef) {
    if (!hasApiClass(code)) {
        platform::Console::log("error: invokeBaseAPI");
        return;
    }
    if (!NativeBindings::invokeFromStack(code, methodRef)) reportNotBuilt(code, notFoundMessage(code));
}

void pushByReturnKind(descriptor::ReturnKind kind, NativeValue result) {
    // C, F and D have no return code of their own: said, and nothing pushed.
    if (kind.type == descriptor::ReturnUnknown) {
        platform::Console::log("----解析extMethod错误，返回未知错误类型");
        return;
    }
    switch (kind.slot) {
        case descriptor::ResultSlot::None:
            return;
        case descriptor::ResultSlot::Int:
            return PageRunner::pushInt(result.intValue());
        case descriptor::ResultSlot::Long:
            return PageRunner::pushLong(result.longValue());
        case descriptor::ResultSlot::Reference:
            return PageRunner::push(result.object.get());
    }
}

NativeValue invokeAppstoreAPI(int32_t code, const NativeArgs& params) {
    if (code > 911) {
        platform::Console::log("invoke AppstoreAPI error!!");
        return NativeValue::null();
    }
    NativeValue result;
    if (!NativeBindings::invokeFromArray(code, params, result)) reportNotBuilt(code, nullptr);
    return result;
}

}  // namespace

namespace NativeDispatch {

// Pops the parameters of desc (last first) into an array in declaration order.
NativeArgs analyseMethodParam(std::string_view desc) {
    std::vector<ArgKind> kinds = argumentKinds(desc);
    NativeArgs args(kinds.size());
    for (size_t i = kinds.size(); i > 0; --i) {
        NativeValue& arg = args[i - 1];
        switch (kinds[i - 1]) {
            case ArgKind::Object:
                arg = NativeValue::ofObject(PageRunner::popObj());
                break;
            case ArgKind::Int:
                arg = NativeValue::ofInt(PageRunner::popInt());
                break;
            case ArgKind::Long:
                arg = NativeValue::ofLong(PageRunner::popLong());
                break;
            case ArgKind::Unsupported:
                PageRunner::pop();
                platform::Console::log("解析方法参数错误！！");
                arg = NativeValue::null();
                break;
        }
    }
    return args;
}

}  // namespace NativeDispatch

namespace {

// A method the engine does not implement: its arguments and receiver (when the call has one)
// go and what the method returns takes their place, so that the code around the call stays
// balanced. A static call has no receiver to give back for a builder and leaves null.
void leaveStandIn(const Constant& methodRef, bool hasReceiver) {
    NativeDispatch::analyseMethodParam(methodRef.memberType());
    Ref<ScriptObject> receiver;
    if (hasReceiver) receiver = PageRunner::popObj();
    switch (methodRef.standIn) {
        case StandInResult::Receiver:
            return PageRunner::push(receiver.get());
        case StandInResult::Null:
            return PageRunner::push(nullptr);
        case StandInResult::Int:
            return PageRunner::pushInt(0);
        case StandInResult::Long:
            return PageRunner::pushLong(0);
        case StandInResult::Nothing:
            return;
    }
}

}  // namespace

void PageRunner::invokeOutMethod(bool receiver, int32_t index) {
    Constant* ref = constantAt(index);
    if (!ref) return;
    if (ref->methodType == -1) setMethodType(*ref);
    if (ref->methodType == -1) return;  // not a Methodref: nothing to call
    const int32_t code = ref->methodType;

    if (receiver) {
        if (code == NativeBindingTable::kNotImplemented) {
            leaveStandIn(*ref, true);
        } else if ((code >= 21 && code <= 34) || (code >= 51 && code <= 55)) {
            NativeBindings::invokeFromStack(code, *ref);
        } else if ((code >= 35 && code <= 50) || (code >= 56 && code <= 99)) {
            platform::Console::log("error");
        } else {
            pop();
        }
        return;
    }

    if (code >= 1 && code <= 20) {
        NativeBindings::invokeFromStack(code, *ref);
    } else if (code == NativeBindingTable::kNotImplemented) {
        leaveStandIn(*ref, false);
    } else if (code >= 101 && code <= 900) {
        invokeBaseAPI(code, *ref);
    } else if (code >= 901 && code <= 2000) {
        NativeArgs params = NativeDispatch::analyseMethodParam(ref->memberType());
        NativeValue result;
        if (code <= 1000) {
            result = invokeAppstoreAPI(code, params);
        } else if (ExtMethodInterface* ext = getExtMethodInterface()) {
            result = ext->invokeMethod(code, params);
        }
        pushByReturnKind(descriptor::getReturnKind(ref->memberType()), std::move(result));
    } else {
        invokeScript(*ref);
    }
}

void PageRunner::setMethodType(Constant& methodRef) {
    // A static method of an interface is called through an InterfaceMethodref: bound alike.
    if (!methodRef.isMethodRef() || methodRef.methodType != -1) return;
    methodRef.methodType = NativeBindingTable::bind(methodRef.className(), methodRef.memberName(),
                                                    methodRef.memberType(), getExtMethodInterface());
    if (methodRef.methodType == NativeBindingTable::kNotImplemented)
        methodRef.standIn = standInResultOf(methodRef.className(), methodRef.memberType());
}

void PageRunner::invokeScript(Constant& methodRef) {
    if (!methodRef.method) {
        if (!methodRef.isMethodRef()) return;
        PageRunner* owner = getPageRunner(methodRef.className());
        methodRef.pageClass = owner;
        // Not found: skipped now, looked up again on the next call.
        methodRef.method = owner->getMethod(methodRef.memberName(), methodRef.memberType());
        if (!methodRef.method) return;
    }
    Slot result = methodRef.pageClass->invokeMethod(methodRef.method);
    if (methodRef.method->getReturnType() == descriptor::ReturnVoid) {
        result.clear();
        return;
    }
    // Re-expose the result the callee's return took off the stack.
    OperandStack& st = stack();
    if (st.top() >= OperandStack::kCapacity - 1) {
        result.clear();
        OperandStack::overflow();
    }
    st.slots()[st.top() + 1] = result;
    st.setTopUnchecked(st.top() + 1);
}
