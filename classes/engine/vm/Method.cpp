#include "classes/engine/vm/Method.h"

#include <algorithm>

#include "classes/engine/vm/FusedOpcodes.h"
#include "classes/engine/vm/KindProof.h"
#include "classes/engine/vm/PageRunner.h"
#include "platform/foundation/Console.h"

namespace {

// Byte lengths from the opcode list; 0 marks the variable-length forms.
constexpr uint8_t kLengths[256] = {
#define OPCODE(code, mnemonic, length, handler, doc) length,
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
};

class CodeReader {
  public:
    explicit CodeReader(const std::vector<uint8_t>& code) : code_(code) {}
    uint8_t u8(size_t p) const { return code_[p]; }
    int8_t s8(size_t p) const { return static_cast<int8_t>(code_[p]); }
    uint16_t u16(size_t p) const { return static_cast<uint16_t>(code_[p] << 8 | code_[p + 1]); }
    int16_t s16(size_t p) const { return static_cast<int16_t>(u16(p)); }
    int32_t s32(size_t p) const {
        return static_cast<int32_t>(static_cast<uint32_t>(code_[p]) << 24 |
                                    static_cast<uint32_t>(code_[p + 1]) << 16 |
                                    static_cast<uint32_t>(code_[p + 2]) << 8 | code_[p + 3]);
    }

  private:
    const std::vector<uint8_t>& code_;
};

bool isBranch(uint8_t op) {
    return (op >= 153 && op <= 167) || op == 198 || op == 199 || op == 200;
}

// Element type and dimension of anewarray's class name; type 0 when unsupported.
void arrayClassInfo(const std::string& name, int32_t& type, int32_t& dimension) {
    size_t k = 0;
    while (k < name.size() && name[k] == '[')
        ++k;
    dimension = static_cast<int32_t>(k) + 1;
    type = 0;
    if (name.find("java/lang/String") != std::string::npos)
        type = 5;
    else if (!name.empty() && (name.back() == 'B' || name.back() == 'Z'))
        type = 1;
    else if (!name.empty() && name.back() == 'S')
        type = 2;
    else if (!name.empty() && name.back() == 'I')
        type = 3;
    else if (!name.empty() && name.back() == 'J')
        type = 4;
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

Method::Method(PageRunner* owner_, std::string name_, std::string dec_, int16_t accessFlag_)
    : owner(owner_),
      name(std::move(name_)),
      dec(std::move(dec_)),
      accessFlag(accessFlag_),
      paramNum(static_cast<int32_t>(descriptor::getParamTypes(dec).size())),
      paramTypes(descriptor::getParamTypes(dec)),
      returnType_(descriptor::getReturnType(dec)) {}

bool Method::prepare() {
    if (!decoded_) {
        decoded_ = true;
        broken_ = !decode();
    }
    return !broken_;
}

bool Method::decode() {
    const size_t n = code.size();
    CodeReader in(code);
    std::vector<int32_t> indexAt(n + 1, -1);
    int32_t highestLocal = -1;
    auto useLocal = [&](int32_t index, int32_t width) {
        highestLocal = std::max(highestLocal, index + width - 1);
    };
    auto fail = [&](size_t pc, const char* why) {
        platform::Console::logf("%s.%s%s cannot run: %s at %zu", owner ? owner->className().c_str() : "?",
                                name.c_str(), dec.c_str(), why, pc);
        insns_.clear();
        return false;
    };
    const int32_t poolSize = owner ? owner->constantSize() : 0;

    size_t pc = 0;
    while (pc < n) {
        uint8_t op = code[pc];
        size_t length = op < 202 ? kLengths[op] : 1;
        if (op == 170 || op == 171) {  // switches: padding to a 4-byte boundary, then the table
            size_t base = pc + 1 + (3 - pc % 4);
            if (base + (op == 170 ? 12 : 8) > n) return fail(pc, "truncated switch");
            if (op == 170) {
                int64_t low = in.s32(base + 4), high = in.s32(base + 8);
                if (high < low || high - low >= 65536) return fail(pc, "bad switch range");
                length = base + 12 + static_cast<size_t>(high - low + 1) * 4 - pc;
            } else {
                int64_t pairs = in.s32(base + 4);
                if (pairs < 0 || pairs >= 65536) return fail(pc, "bad switch size");
                length = base + 8 + static_cast<size_t>(pairs) * 8 - pc;
            }
        } else if (op == 196) {
            if (pc + 1 >= n) return fail(pc, "truncated instruction");
            length = code[pc + 1] == 132 ? 6 : 4;
        }
        if (pc + length > n) return fail(pc, "truncated instruction");

        Insn insn;
        insn.op = op;
        insn.pc = static_cast<int32_t>(pc);
        auto poolIndex = [&](int32_t index) { return index > 0 && index < poolSize; };
        if (op >= 2 && op <= 8)
            insn.a = op - 3;
        else if (op == 9 || op == 10)
            insn.a = op - 9;
        else if (op == 16)
            insn.a = in.s8(pc + 1);
        else if (op == 17)
            insn.a = in.s16(pc + 1);
        else if (op == 18 || op == 19 || op == 20) {
            insn.a = op == 18 ? in.u8(pc + 1) : in.u16(pc + 1);
            if (!poolIndex(insn.a)) return fail(pc, "constant index outside the pool");
        } else if (op >= 21 && op <= 25) {
            insn.a = in.u8(pc + 1);
            useLocal(insn.a, op == 22 || op == 23 || op == 24 ? 2 : 1);
        } else if (op >= 26 && op <= 45) {
            insn.a = (op - 26) % 4;
            useLocal(insn.a, op >= 30 && op <= 41 ? 2 : 1);
        } else if (op >= 54 && op <= 58) {
            insn.a = in.u8(pc + 1);
            useLocal(insn.a, op == 55 || op == 57 ? 2 : 1);
        } else if (op >= 59 && op <= 78) {
            insn.a = (op - 59) % 4;
            useLocal(insn.a, op >= 63 && op <= 74 ? 2 : 1);
        } else if (op == 132) {
            insn.a = in.u8(pc + 1);
            insn.b = in.s8(pc + 2);
            useLocal(insn.a, 1);
        } else if (isBranch(op)) {
            insn.a = static_cast<int32_t>(pc) + (op == 200 ? in.s32(pc + 1) : in.s16(pc + 1));
        } else if ((op >= 178 && op <= 185) || op == 187 || op == 189 || op == 192 || op == 193 ||
                   op == 197) {
            insn.a = in.u16(pc + 1);
            if (!poolIndex(insn.a)) return fail(pc, "constant index outside the pool");
            Constant* c = owner->constantAt(insn.a);
            if (op == 187) {
                const std::string& cls = c->className();
                insn.b = endsWith(cls, "StringBuilder") || endsWith(cls, "StringBuffer");
            } else if (op == 189 || op == 197) {
                int32_t type = 0, dimension = 1;
                arrayClassInfo(c->className(), type, dimension);
                insn.b = op == 189 ? dimension : type;
                if (op == 189) insn.small = static_cast<uint8_t>(type);
                if (op == 197) {
                    insn.small = in.u8(pc + 3);
                    const std::string& cls = c->className();
                    if (type == 0) insn.b = endsWith(cls, "L") ? 0 : 3;
                }
            }
        } else if (op == 188) {
            insn.small = in.u8(pc + 1);
        } else if (op == 196) {
            insn.small = code[pc + 1];
            insn.a = in.u16(pc + 2);
            if (insn.small == 132) insn.b = in.s16(pc + 4);
            bool isLong = insn.small == 22 || insn.small == 23 || insn.small == 24 || insn.small == 55 ||
                          insn.small == 57;
            if (insn.small == 132 || (insn.small >= 21 && insn.small <= 25) ||
                (insn.small >= 54 && insn.small <= 58))
                useLocal(insn.a, isLong ? 2 : 1);
        } else if (op == 170 || op == 171) {
            size_t base = pc + 1 + (3 - pc % 4);
            insn.a = static_cast<int32_t>(switchData_.size());
            switchData_.push_back(static_cast<int32_t>(pc) + in.s32(base));
            if (op == 170) {
                int32_t low = in.s32(base + 4), high = in.s32(base + 8);
                switchData_.push_back(low);
                switchData_.push_back(high);
                for (int64_t k = 0; k <= static_cast<int64_t>(high) - low; ++k)
                    switchData_.push_back(static_cast<int32_t>(pc) +
                                          in.s32(base + 12 + static_cast<size_t>(k) * 4));
            } else {
                int32_t pairs = in.s32(base + 4);
                switchData_.push_back(pairs);
                for (int32_t k = 0; k < pairs; ++k) {
                    switchData_.push_back(in.s32(base + 8 + static_cast<size_t>(k) * 8));
                    switchData_.push_back(static_cast<int32_t>(pc) +
                                          in.s32(base + 12 + static_cast<size_t>(k) * 8));
                }
            }
        }
        if (op == 58 || (op >= 75 && op <= 78) || (op == 196 && insn.small == 58))
            referenceLocals_.push_back(static_cast<uint16_t>(insn.a));
        indexAt[pc] = static_cast<int32_t>(insns_.size());
        insns_.push_back(insn);
        pc += length;
    }
    // Running off the end of the code ends the call, as a plain return does.
    indexAt[n] = static_cast<int32_t>(insns_.size());
    Insn end;
    end.op = 177;
    end.pc = static_cast<int32_t>(n);
    insns_.push_back(end);

    auto target = [&](int32_t bytePos, int32_t& index) {
        if (bytePos < 0 || static_cast<size_t>(bytePos) > n || indexAt[static_cast<size_t>(bytePos)] < 0)
            return false;
        index = indexAt[static_cast<size_t>(bytePos)];
        return true;
    };
    for (Insn& insn : insns_) {
        if (isBranch(insn.op) && !target(insn.a, insn.a))
            return fail(static_cast<size_t>(insn.pc), "branch outside the instructions");
        if (insn.op == 170 || insn.op == 171) {
            auto at = static_cast<size_t>(insn.a);
            if (!target(switchData_[at], switchData_[at]))
                return fail(static_cast<size_t>(insn.pc), "bad switch target");
            if (insn.op == 170) {
                int64_t count = static_cast<int64_t>(switchData_[at + 2]) - switchData_[at + 1] + 1;
                for (int64_t k = 0; k < count; ++k)
                    if (!target(switchData_[at + 3 + static_cast<size_t>(k)],
                                switchData_[at + 3 + static_cast<size_t>(k)]))
                        return fail(static_cast<size_t>(insn.pc), "bad switch target");
            } else {
                for (int32_t k = 0; k < switchData_[at + 1]; ++k) {
                    size_t t = at + 3 + static_cast<size_t>(k) * 2;
                    if (!target(switchData_[t], switchData_[t]))
                        return fail(static_cast<size_t>(insn.pc), "bad switch target");
                }
            }
        }
    }
    localsSize_ = std::max({static_cast<int32_t>(maxLocals), paramNum, highestLocal + 1});
    planCalls();
    fuse();
    return true;
}

void Method::planCalls() {
    // The arguments are taken last first, as the stack holds them: a long's second slot
    // (LongLow) names the pair, whose first slot gets the value.
    std::vector<bool> filled(static_cast<size_t>(localsSize_), false);
    for (int32_t i = paramNum - 1; i >= 0; --i) {
        const uint8_t type = paramTypes[static_cast<size_t>(i)];
        ArgumentMove move;
        if (type == descriptor::RefParam) {
            move.kind = StackKind::Reference;
            referenceLocals_.push_back(static_cast<uint16_t>(i));
        } else if (type == descriptor::IntParam) {
            move.kind = StackKind::Int;
        } else {
            move.kind = StackKind::Long;
            if (type == descriptor::LongLow && i > 0) --i;
        }
        move.local = static_cast<uint16_t>(i);
        filled[static_cast<size_t>(i)] = true;
        argumentMoves_.push_back(move);
    }
    std::reverse(argumentMoves_.begin(), argumentMoves_.end());
    argumentCount_ = static_cast<int32_t>(argumentMoves_.size());
    intArgumentCount_ = argumentCount_;
    for (int32_t k = 0; k < argumentCount_; ++k) {
        const ArgumentMove& move = argumentMoves_[static_cast<size_t>(k)];
        if (move.kind != StackKind::Int || move.local != k) intArgumentCount_ = -1;
    }
    for (int32_t i = 0; i < localsSize_; ++i)
        if (!filled[static_cast<size_t>(i)]) unfilledLocals_.push_back(static_cast<uint16_t>(i));
    std::sort(referenceLocals_.begin(), referenceLocals_.end());
    referenceLocals_.erase(std::unique(referenceLocals_.begin(), referenceLocals_.end()),
                           referenceLocals_.end());
}

namespace {

bool isIntLoad(const Insn& i) {
    return i.op == 21 || (i.op >= 26 && i.op <= 29);
}
bool isIntStore(const Insn& i) {
    return i.op == 54 || (i.op >= 59 && i.op <= 62);
}
bool isIntCompare(const Insn& i) {
    return i.op >= 159 && i.op <= 164;
}
bool isArrayIntLoad(const Insn& i) {
    return i.op == 46 || i.op == 51 || i.op == 53;
}

// The fused family of an int operator, in the order of the FUSED_OPCODE rows; -1 when none.
int binaryIndex(uint16_t op) {
    switch (op) {
        case 96:
            return 0;  // iadd
        case 100:
            return 1;  // isub
        case 104:
            return 2;  // imul
        case 108:
            return 3;  // idiv
        case 112:
            return 4;  // irem
        case 126:
            return 5;  // iand
        case 128:
            return 6;  // ior
        case 130:
            return 7;  // ixor
        case 120:
            return 8;  // ishl
        case 122:
            return 9;  // ishr
        case 124:
            return 10;  // iushr
        default:
            return -1;
    }
}

// The fused family of a long operator, in the order of the FUSED_OPCODE rows; -1 when none.
int longBinaryIndex(uint16_t op) {
    switch (op) {
        case 97:
            return 0;  // ladd
        case 101:
            return 1;  // lsub
        case 105:
            return 2;  // lmul
        case 109:
            return 3;  // ldiv
        case 113:
            return 4;  // lrem
        case 127:
            return 5;  // land
        case 129:
            return 6;  // lor
        case 131:
            return 7;  // lxor
        case 121:
            return 8;  // lshl
        case 123:
            return 9;  // lshr
        case 125:
            return 10;  // lushr
        default:
            return -1;
    }
}

// The form of a jump to an instruction whose opcode is `target` that runs target's fused loop
// test itself (fused_cmp_ll, fused_cmp_lc): the one of family `locals` or `constant` (6
// comparisons each) for that test, or `plain` when the target is no such test.
uint16_t runningTest(uint16_t target, uint16_t locals, uint16_t constant, uint16_t plain) {
    if (target >= kFusedCompareLocals && target < kFusedCompareLocals + 6)
        return static_cast<uint16_t>(locals + (target - kFusedCompareLocals));
    if (target >= kFusedCompareConstant && target < kFusedCompareConstant + 6)
        return static_cast<uint16_t>(constant + (target - kFusedCompareConstant));
    return plain;
}

bool isIntReturn(int32_t returnType) {
    return returnType == descriptor::ReturnInt || returnType == descriptor::ReturnBoolean ||
           returnType == descriptor::ReturnByte || returnType == descriptor::ReturnShort;
}

bool isLongLoad(const Insn& i) {
    return i.op == 22 || (i.op >= 30 && i.op <= 33);
}
bool isLongStore(const Insn& i) {
    return i.op == 55 || (i.op >= 63 && i.op <= 66);
}

}  // namespace

void Method::fuse() {
    const size_t n = insns_.size();
    // Fused instructions read their locals and stack entries without checking their
    // kinds: a run is fused only where the proof shows each has the kind it reads.
    std::vector<uint8_t> constantKinds(n, KindProof::kUnknown);
    for (size_t i = 0; i < n && owner; ++i) {
        const uint16_t op = insns_[i].op;
        if (op != 18 && op != 19 && op != 20) continue;
        const Constant* c = owner->constantAt(insns_[i].a);
        if (c && op == 20 && c->tag == Constant::Long)
            constantKinds[i] = static_cast<uint8_t>(StackKind::Long);
        else if (c && op != 20 && c->tag == Constant::Integer)
            constantKinds[i] = static_cast<uint8_t>(StackKind::Int);
        else if (c && op != 20 && c->tag == Constant::String)
            constantKinds[i] = static_cast<uint8_t>(StackKind::Reference);
    }
    const KindProof proof(insns_, switchData_, argumentMoves_, localsSize_, constantKinds);
    // The local that instruction i loads holds the kind it loads.
    auto proven = [&](size_t i) {
        const Insn& insn = insns_[i];
        const uint8_t kind = isIntLoad(insn) || insn.op == 132 ? static_cast<uint8_t>(StackKind::Int)
                             : isLongLoad(insn)                ? static_cast<uint8_t>(StackKind::Long)
                                                               : static_cast<uint8_t>(StackKind::Reference);
        return proof.localKind(i) == kind;
    };
    // Instruction i is an istore (lstore) into a local that already holds an int (a long).
    auto intStore = [&](size_t i) {
        return isIntStore(insns_[i]) && proof.localKind(i) == static_cast<uint8_t>(StackKind::Int);
    };
    auto longStore = [&](size_t i) {
        return isLongStore(insns_[i]) && proof.localKind(i) == static_cast<uint8_t>(StackKind::Long);
    };
    auto stackIs = [&](size_t i, int depth, StackKind kind) {
        return proof.stackKind(i, depth) == static_cast<uint8_t>(kind);
    };
    std::vector<bool> isTarget(n, false);
    for (const Insn& insn : insns_) {
        if (isBranch(static_cast<uint8_t>(insn.op))) isTarget[static_cast<size_t>(insn.a)] = true;
    }
    for (size_t t = 0; t < switchData_.size(); ++t) {
        // Switch tables hold targets among their bounds and matches; marking a few extra
        // instructions as targets only forgoes a fusion there.
        if (switchData_[t] >= 0 && static_cast<size_t>(switchData_[t]) < n)
            isTarget[static_cast<size_t>(switchData_[t])] = true;
    }
    // An int constant known at decode: iconst, bipush, sipush or ldc of an Integer.
    auto constant = [&](const Insn& i, int32_t& value) {
        if ((i.op >= 2 && i.op <= 8) || i.op == 16 || i.op == 17) {
            value = i.a;
            return true;
        }
        if ((i.op == 18 || i.op == 19) && owner) {
            Constant* c = owner->constantAt(i.a);
            if (c && c->tag == Constant::Integer) {
                value = c->int1;
                return true;
            }
        }
        return false;
    };
    // Instructions i+1 .. i+k-1 exist and nothing jumps into them.
    auto free = [&](size_t i, size_t k) {
        if (i + k >= n) return false;  // the final return stays as it is
        for (size_t j = i + 1; j < i + k; ++j)
            if (isTarget[j]) return false;
        return true;
    };
    for (size_t i = 0; i < n; ++i) {
        Insn& first = insns_[i];
        int32_t value = 0;
        // iload a, iload b | const b, <int operator> [, istore c]
        if (free(i, 3) && isIntLoad(first) && proven(i) && binaryIndex(insns_[i + 2].op) >= 0 &&
            ((isIntLoad(insns_[i + 1]) && proven(i + 1)) || constant(insns_[i + 1], value))) {
            bool fromLocal = isIntLoad(insns_[i + 1]);
            int family = binaryIndex(insns_[i + 2].op);
            first.b = fromLocal ? insns_[i + 1].a : value;
            first.op = static_cast<uint16_t>((fromLocal ? kFusedLocalLocal : kFusedLocalConstant) + family);
            first.span = 3;
            int32_t second = 0;
            if (free(i, 6) && binaryIndex(insns_[i + 4].op) >= 0 && intStore(i + 5) &&
                ((isIntLoad(insns_[i + 3]) && proven(i + 3)) || constant(insns_[i + 3], second))) {
                // ..., iload d | const d, <int operator e>, istore c: "c = (a op b) e d" with
                // the first result kept in a register. The run's second instruction is never
                // reached as itself: it keeps d (Insn::c), and its handler is e's for a local d or
                // a constant one (tail_chain_local_*, tail_chain_*), which the run jumps to: an
                // indirect jump the CPU predicts, where a switch on e cost a bounds check and a
                // table lookup besides.
                const bool secondLocal = isIntLoad(insns_[i + 3]);
                first.op =
                    static_cast<uint16_t>((fromLocal ? kFusedChainLocal : kFusedChainConstant) + family);
                insns_[i + 1].c = secondLocal ? insns_[i + 3].a : second;
                insns_[i + 1].op = static_cast<uint16_t>((secondLocal ? kTailChainLocal : kTailChain) +
                                                         binaryIndex(insns_[i + 4].op));
                first.c = insns_[i + 5].a;
                first.span = 6;
                if (family == 2 && binaryIndex(insns_[i + 4].op) == 0)  // imul, then iadd
                    first.op = static_cast<uint16_t>(kFusedMultiplyAdd + (fromLocal ? 0 : 2) +
                                                     (secondLocal ? 0 : 1));
            } else if (free(i, 4) && binaryIndex(insns_[i + 3].op) >= 0 && stackIs(i, 0, StackKind::Int)) {
                // ..., <int operator e> whose left operand is on the stack: "top e (a op b)",
                // e run by the second instruction's handler as in chains.
                first.op =
                    static_cast<uint16_t>((fromLocal ? kFusedOperateLocal : kFusedOperateConstant) + family);
                insns_[i + 1].op = static_cast<uint16_t>(kTailOperate + binaryIndex(insns_[i + 3].op));
                first.span = 4;
            } else if (free(i, 4) && intStore(i + 3)) {
                first.c = insns_[i + 3].a;
                first.span = 4;
            }
            i += first.span - 1;
            continue;
        }
        // iload p, then iload a, iload b | const b, <int operator> [, istore c]: local p is pushed
        // first (the left operand of an operator that follows), the rest runs as above.
        if (free(i, 4) && isIntLoad(first) && proven(i) && isIntLoad(insns_[i + 1]) && proven(i + 1) &&
            binaryIndex(insns_[i + 3].op) >= 0 &&
            ((isIntLoad(insns_[i + 2]) && proven(i + 2)) || constant(insns_[i + 2], value))) {
            bool fromLocal = isIntLoad(insns_[i + 2]);
            int family = binaryIndex(insns_[i + 3].op);
            first.small = static_cast<uint8_t>(first.a);
            first.a = insns_[i + 1].a;
            first.b = fromLocal ? insns_[i + 2].a : value;
            first.op =
                static_cast<uint16_t>((fromLocal ? kFusedPushLocalLocal : kFusedPushLocalConstant) + family);
            first.span = 4;
            if (free(i, 6) && binaryIndex(insns_[i + 4].op) >= 0 && intStore(i + 5) &&
                insns_[i + 5].a == first.small) {
                // ... <int operator d>, istore p: the compound assignment "p d= a op b", d run
                // by the second instruction's handler (tail_compound_*) as in chains.
                first.op = static_cast<uint16_t>((fromLocal ? kFusedCompoundLocal : kFusedCompoundConstant) +
                                                 family);
                first.c = insns_[i + 5].a;
                first.small = 0;
                insns_[i + 1].op = static_cast<uint16_t>(kTailCompound + binaryIndex(insns_[i + 4].op));
                first.span = 6;
            } else if (free(i, 5) && intStore(i + 4)) {
                first.c = insns_[i + 4].a;
                first.span = 5;
            }
            i += first.span - 1;
            continue;
        }
        // iload a, iload b | const b, if_icmp<cond> target
        if (free(i, 3) && isIntLoad(first) && proven(i) && isIntCompare(insns_[i + 2]) &&
            ((isIntLoad(insns_[i + 1]) && proven(i + 1)) || constant(insns_[i + 1], value))) {
            bool fromLocal = isIntLoad(insns_[i + 1]);
            first.b = fromLocal ? insns_[i + 1].a : value;
            first.c = insns_[i + 2].a;
            first.op = static_cast<uint16_t>((fromLocal ? kFusedCompareLocals : kFusedCompareConstant) +
                                             (insns_[i + 2].op - 159));
            first.span = 3;
            i += 2;
            continue;
        }
        // aload a, iload b, iaload | baload | saload
        if (free(i, 3) && (first.op == 25 || (first.op >= 42 && first.op <= 45)) && proven(i) &&
            isIntLoad(insns_[i + 1]) && proven(i + 1) && isArrayIntLoad(insns_[i + 2])) {
            first.b = insns_[i + 1].a;
            first.op = insns_[i + 2].op == 51 ? kFusedArrayLoadByte : kFusedArrayLoad;
            first.span = 3;
            i += 2;
            continue;
        }
        // aload a, iload b, iload c | const c, iastore | bastore | sastore
        if (free(i, 4) && (first.op == 25 || (first.op >= 42 && first.op <= 45)) && proven(i) &&
            isIntLoad(insns_[i + 1]) && proven(i + 1) &&
            (insns_[i + 3].op == 79 || insns_[i + 3].op == 84 || insns_[i + 3].op == 86) &&
            ((isIntLoad(insns_[i + 2]) && proven(i + 2)) || constant(insns_[i + 2], value))) {
            bool fromLocal = isIntLoad(insns_[i + 2]);
            first.b = insns_[i + 1].a;
            first.c = fromLocal ? insns_[i + 2].a : value;
            if (insns_[i + 3].op == 84)
                first.op = fromLocal ? kFusedArrayStoreLocalByte : kFusedArrayStoreConstantByte;
            else
                first.op = fromLocal ? kFusedArrayStoreLocal : kFusedArrayStoreConstant;
            first.span = 4;
            i += 3;
            continue;
        }
        // iload b | const b, <int operator> [, istore c]: the other operand is on the stack
        if (free(i, 2) && binaryIndex(insns_[i + 1].op) >= 0 && stackIs(i, 0, StackKind::Int) &&
            ((isIntLoad(first) && proven(i)) || constant(first, value))) {
            bool fromLocal = isIntLoad(first);
            int family = binaryIndex(insns_[i + 1].op);
            first.b = fromLocal ? first.a : value;
            first.op = static_cast<uint16_t>((fromLocal ? kFusedStackLocal : kFusedStackConstant) + family);
            first.span = 2;
            if (free(i, 3) && intStore(i + 2)) {
                first.c = insns_[i + 2].a;
                first.span = 3;
            }
            i += first.span - 1;
            continue;
        }
        // Long operators: lload a, lload b | const b, <op> [, lstore c]; or the left operand on
        // the stack. Shifts take an int count (iload or an int constant).
        int64_t wide = 0;
        auto longConstant = [&](const Insn& k) {
            if (k.op == 9 || k.op == 10) {
                wide = k.a;
                return true;
            }
            if (k.op == 20 && owner) {
                Constant* c = owner->constantAt(k.a);
                if (c && c->tag == Constant::Long) {
                    wide = c->long1;
                    return true;
                }
            }
            return false;
        };
        auto rightOperand = [&](const Insn& k, int family, bool& fromLocal, int32_t& operand) {
            bool shift = family >= 8;
            if (shift ? isIntLoad(k) : isLongLoad(k)) {
                if (!proven(static_cast<size_t>(&k - insns_.data()))) return false;
                fromLocal = true;
                operand = k.a;
                return true;
            }
            fromLocal = false;
            if (shift) return constant(k, operand);
            if (!longConstant(k)) return false;
            operand = static_cast<int32_t>(longConstants_.size());
            longConstants_.push_back(wide);
            return true;
        };
        auto storeAfter = [&](size_t at, size_t span) {
            if (free(i, span + 1) && longStore(at)) {
                first.c = insns_[at].a;
                first.span = static_cast<uint8_t>(span + 1);
            }
        };
        bool fromLocal = false;
        int32_t operand = 0;
        if (free(i, 3) && isLongLoad(first) && proven(i) && longBinaryIndex(insns_[i + 2].op) >= 0 &&
            rightOperand(insns_[i + 1], longBinaryIndex(insns_[i + 2].op), fromLocal, operand)) {
            int family = longBinaryIndex(insns_[i + 2].op);
            first.b = operand;
            first.op =
                static_cast<uint16_t>((fromLocal ? kFusedLongLocalLocal : kFusedLongLocalConstant) + family);
            first.span = 3;
            const int outer = free(i, 6) ? longBinaryIndex(insns_[i + 4].op) : -1;
            bool secondLocal = false;
            int32_t second = 0;
            if (outer >= 0 && outer < 8 && longStore(i + 5) &&
                rightOperand(insns_[i + 3], outer, secondLocal, second)) {
                // ..., lload d | const d, <long operator e other than a shift>, lstore c: as the
                // int chain above.
                first.op = static_cast<uint16_t>(
                    (fromLocal ? kFusedLongChainLocal : kFusedLongChainConstant) + family);
                insns_[i + 1].c = second;
                insns_[i + 1].op =
                    static_cast<uint16_t>((secondLocal ? kTailLongChainLocal : kTailLongChain) + outer);
                first.c = insns_[i + 5].a;
                first.span = 6;
                if (family == 2 && outer == 0)  // lmul, then ladd
                    first.op = static_cast<uint16_t>(kFusedLongMultiplyAdd + (fromLocal ? 0 : 2) +
                                                     (secondLocal ? 0 : 1));
            } else if (const int e = free(i, 4) ? longBinaryIndex(insns_[i + 3].op) : -1;
                       e >= 0 && e < 8 && stackIs(i, 0, StackKind::Long)) {
                // ..., <long operator e other than a shift>: as the int form above.
                first.op = static_cast<uint16_t>(
                    (fromLocal ? kFusedLongOperateLocal : kFusedLongOperateConstant) + family);
                insns_[i + 1].op = static_cast<uint16_t>(kTailLongOperate + e);
                first.span = 4;
            } else {
                storeAfter(i + 3, 3);
            }
            i += first.span - 1;
            continue;
        }
        // lload p, then lload a, lload b | const b, <op> [, lstore c]: long local p pushed first.
        if (free(i, 4) && isLongLoad(first) && proven(i) && isLongLoad(insns_[i + 1]) && proven(i + 1) &&
            longBinaryIndex(insns_[i + 3].op) >= 0 &&
            rightOperand(insns_[i + 2], longBinaryIndex(insns_[i + 3].op), fromLocal, operand)) {
            int family = longBinaryIndex(insns_[i + 3].op);
            first.small = static_cast<uint8_t>(first.a);
            first.a = insns_[i + 1].a;
            first.b = operand;
            first.op = static_cast<uint16_t>(
                (fromLocal ? kFusedLongPushLocalLocal : kFusedLongPushLocalConstant) + family);
            first.span = 4;
            storeAfter(i + 4, 4);
            i += first.span - 1;
            continue;
        }
        if (free(i, 2) && longBinaryIndex(insns_[i + 1].op) >= 0 && stackIs(i, 0, StackKind::Long) &&
            rightOperand(first, longBinaryIndex(insns_[i + 1].op), fromLocal, operand)) {
            int family = longBinaryIndex(insns_[i + 1].op);
            first.b = operand;
            first.op =
                static_cast<uint16_t>((fromLocal ? kFusedLongStackLocal : kFusedLongStackConstant) + family);
            first.span = 2;
            storeAfter(i + 2, 2);
            i += first.span - 1;
            continue;
        }
        // <int operator>, istore c: both operands on the stack
        if (free(i, 2) && binaryIndex(first.op) >= 0 && intStore(i + 1) && stackIs(i, 0, StackKind::Int) &&
            stackIs(i, 1, StackKind::Int)) {
            first.c = insns_[i + 1].a;
            first.op = static_cast<uint16_t>(kFusedStackStore + binaryIndex(first.op));
            first.span = 2;
            i += first.span - 1;
            continue;
        }
        // <long operator>, lstore c: both operands on the stack
        if (free(i, 2) && longBinaryIndex(first.op) >= 0 && longStore(i + 1) &&
            stackIs(i, 0, longBinaryIndex(first.op) >= 8 ? StackKind::Int : StackKind::Long) &&
            stackIs(i, 1, StackKind::Long)) {
            first.c = insns_[i + 1].a;
            first.op = static_cast<uint16_t>(kFusedLongStackStore + longBinaryIndex(first.op));
            first.span = 2;
            i += first.span - 1;
            continue;
        }
        // iload a, if<cond> target
        if (free(i, 2) && isIntLoad(first) && proven(i) && insns_[i + 1].op >= 153 &&
            insns_[i + 1].op <= 158) {
            first.c = insns_[i + 1].a;
            first.op = static_cast<uint16_t>(kFusedIfLocal + (insns_[i + 1].op - 153));
            first.span = 2;
            i += 1;
            continue;
        }
        // getstatic f, const k | iload k, <int operator>, putstatic f: "f op= k" on a static.
        if (free(i, 4) && first.op == 178 && insns_[i + 3].op == 179 && insns_[i + 3].a == first.a &&
            binaryIndex(insns_[i + 2].op) >= 0 &&
            ((isIntLoad(insns_[i + 1]) && proven(i + 1)) || constant(insns_[i + 1], value))) {
            const bool fromLocal = isIntLoad(insns_[i + 1]);
            first.b = fromLocal ? insns_[i + 1].a : value;
            first.small = static_cast<uint8_t>(binaryIndex(insns_[i + 2].op) | (fromLocal ? kChainLocal : 0));
            first.op = kFusedStaticCompound;
            first.span = 4;
            i += first.span - 1;
            continue;
        }
        // iinc a b, goto target; when the target is a fused loop test (a for loop's head), the
        // test runs here and the jump goes straight to the body or out of the loop.
        if (free(i, 2) && first.op == 132 && proven(i) &&
            (insns_[i + 1].op == 167 || insns_[i + 1].op == 200)) {
            first.c = insns_[i + 1].a;
            first.op = runningTest(insns_[static_cast<size_t>(first.c)].op, kFusedIncrementCompareLocals,
                                   kFusedIncrementCompareConstant, kFusedIncrementGoto);
            first.span = 2;
            i += 1;
            continue;
        }
        // What no run took: single instructions whose kinds are proven skip their checks.
        if (isIntLoad(first) && proven(i)) {
            first.op = kProvenIntLoad;
        } else if (isLongLoad(first) && proven(i)) {
            first.op = kProvenLongLoad;
        } else if (intStore(i) && stackIs(i, 0, StackKind::Int)) {
            first.op = kProvenIntStore;
        } else if (longStore(i) && stackIs(i, 0, StackKind::Long)) {
            first.op = kProvenLongStore;
        } else if (first.op == 132 && proven(i)) {
            first.op = kProvenIncrement;
        } else if (binaryIndex(first.op) >= 0 && stackIs(i, 0, StackKind::Int) &&
                   stackIs(i, 1, StackKind::Int)) {
            first.op = static_cast<uint16_t>(kProvenIntBinary + binaryIndex(first.op));
        } else if (const int family = longBinaryIndex(first.op);
                   family >= 0 && stackIs(i, 0, family >= 8 ? StackKind::Int : StackKind::Long) &&
                   stackIs(i, 1, StackKind::Long)) {
            first.op = static_cast<uint16_t>(kProvenLongBinary + family);
        } else if (first.op >= 153 && first.op <= 158 && stackIs(i, 0, StackKind::Int)) {
            first.op = static_cast<uint16_t>(kProvenIf + (first.op - 153));
        } else if (isIntCompare(first) && stackIs(i, 0, StackKind::Int) && stackIs(i, 1, StackKind::Int)) {
            first.op = static_cast<uint16_t>(kProvenIfCompare + (first.op - 159));
        } else if (first.op == 172 && stackIs(i, 0, StackKind::Int) && isIntReturn(returnType_)) {
            first.op = kProvenIntReturn;
        } else if (first.op == 184) {
            // Which of the two entries on top are proven ints: a call of a method whose
            // arguments are all ints, and at most these, moves them unchecked.
            first.b = (stackIs(i, 0, StackKind::Int) ? 1 : 0) | (stackIs(i, 1, StackKind::Int) ? 2 : 0);
        }
    }
    fuseCompoundAssignments(isTarget);
    keepArraysInLocals(isTarget, proof);
    // Last, two forms the passes above do not look for: runs that store their result take
    // handlers of their own, so that no run checks at run time which it does (the passes tell
    // them apart by Insn::c); and a goto to a fused loop test (the end of a loop's body) runs
    // the test itself and jumps straight to the body or out of the loop.
    static_assert(kFusedLocalConstant == kFusedLocalLocal + 11 &&
                  kFusedLocalConstantStore == kFusedLocalLocalStore + 11);
    for (Insn& insn : insns_) {
        if (insn.op >= kFusedLocalLocal && insn.op < kFusedLocalLocal + 22 && insn.c >= 0)
            insn.op = static_cast<uint16_t>(kFusedLocalLocalStore + (insn.op - kFusedLocalLocal));
        if (insn.op == 167 || insn.op == 200)
            insn.op = runningTest(insns_[static_cast<size_t>(insn.a)].op, kFusedGotoCompareLocals,
                                  kFusedGotoCompareConstant, insn.op);
    }
}

namespace {

// op is one of the count codes from first on.
bool inRange(uint16_t op, uint16_t first, int count) {
    return op >= first && op < first + count;
}

// Entries a fused or proven instruction adds to the stack (negative: takes), for the
// instructions a compound assignment's right side may hold; false for any other.
// stored: the local it stores to, or -1. needs: entries it reads from the stack.
bool stackEffect(const Insn& insn, int& effect, int& needs, int32_t& stored) {
    const uint16_t op = insn.op;
    auto in = [&](uint16_t first, int count) { return inRange(op, first, count); };
    stored = -1;
    needs = 0;
    if (in(kFusedLocalLocal, 11) || in(kFusedLocalConstant, 11) || in(kFusedLongLocalLocal, 11) ||
        in(kFusedLongLocalConstant, 11)) {
        effect = insn.c < 0 ? 1 : 0;
    } else if (in(kFusedCompoundRunLocal, 22) || in(kFusedLongCompoundRunLocal, 22)) {
        effect = 1;
        return true;
    } else if (in(kFusedPushLocalLocal, 11) || in(kFusedPushLocalConstant, 11) ||
               in(kFusedLongPushLocalLocal, 11) || in(kFusedLongPushLocalConstant, 11)) {
        effect = insn.c < 0 ? 2 : 1;
    } else if (in(kFusedStackLocal, 11) || in(kFusedStackConstant, 11) || in(kFusedLongStackLocal, 11) ||
               in(kFusedLongStackConstant, 11)) {
        effect = insn.c < 0 ? 0 : -1;
        needs = 1;
    } else if (in(kFusedOperateLocal, 44)) {
        effect = 0;
        needs = 1;
    } else if (in(kFusedStackStore, 11) || in(kFusedLongStackStore, 11)) {
        effect = -2;
        needs = 2;
        stored = insn.c;
        return true;
    } else if (in(kProvenIntBinary, 11) || in(kProvenLongBinary, 11)) {
        effect = -1;
        needs = 2;
    } else if (op == kProvenIntLoad || op == kProvenLongLoad || op == kFusedArrayLoad ||
               op == kFusedArrayLoadByte || (op >= 2 && op <= 10) || op == 16 || op == 17 ||
               (op >= 21 && op <= 45)) {
        effect = 1;
    } else if (in(kFusedCompoundLocal, 11) || in(kFusedCompoundConstant, 11) || in(kFusedChainLocal, 11) ||
               in(kFusedChainConstant, 11) || in(kFusedLongChainLocal, 11) ||
               in(kFusedLongChainConstant, 11) || in(kFusedMultiplyAdd, 8)) {
        effect = 0;
    } else {
        return false;
    }
    if (insn.c >= 0 && op >= 256) stored = insn.c;
    return true;
}

}  // namespace

void Method::fuseCompoundAssignments(const std::vector<bool>& isTarget) {
    // "x op= <expression>" compiles to: load x, the expression, op, store x. The load is the
    // first of a pushed run (fused_pll/plc) and the op and store a stack store (fused_ss):
    // where nothing between changes x or reaches below the expression's own entries, x
    // stays off the stack and the store reads it from its local (fused_sx), which takes one
    // trip through memory off a loop-carried x. The run becomes one that leaves x's load out
    // (fused_xll/xlc). The pushed runs' two families (local, then constant operand) stand
    // side by side, as do those they become.
    static_assert(kFusedPushLocalConstant == kFusedPushLocalLocal + 11);
    static_assert(kFusedLongPushLocalConstant == kFusedLongPushLocalLocal + 11 &&
                  kFusedLongCompoundRunConstant == kFusedLongCompoundRunLocal + 11);
    static_assert(kFusedCompoundRunConstant == kFusedCompoundRunLocal + 11);
    const size_t n = insns_.size();
    for (size_t i = 0; i < n; i += insns_[i].span) {
        Insn& first = insns_[i];
        const uint16_t op = first.op;
        const bool isInt = inRange(op, kFusedPushLocalLocal, 22);
        if ((!isInt && !inRange(op, kFusedLongPushLocalLocal, 22)) || first.c >= 0) continue;
        const uint16_t pushed = isInt ? kFusedPushLocalLocal : kFusedLongPushLocalLocal;
        const uint16_t stackStore = isInt ? kFusedStackStore : kFusedLongStackStore;
        const int32_t x = first.small;
        int depth = 2;  // x, then the run's result
        for (size_t j = i + first.span; j < n && !isTarget[j]; j += insns_[j].span) {
            Insn& insn = insns_[j];
            int effect = 0, needs = 0;
            int32_t stored = -1;
            if (!stackEffect(insn, effect, needs, stored)) break;
            if (inRange(insn.op, stackStore, 11) && stored == x && depth == 2) {
                first.op = static_cast<uint16_t>(
                    (isInt ? kFusedCompoundRunLocal : kFusedLongCompoundRunLocal) + (op - pushed));
                first.small = 0;
                insn.op = static_cast<uint16_t>((isInt ? kFusedStackCompound : kFusedLongStackCompound) +
                                                (insn.op - stackStore));
                break;
            }
            // Reading or changing x ends the search.
            if (depth - needs < 1 || stored == x) break;
            depth += effect;
        }
    }
}

void Method::keepArraysInLocals(const std::vector<bool>& isTarget, const KindProof& proof) {
    // "a[index]" and "a[index] = value" push the array, with a count taken and later given
    // back, before the index and value are worked out. Where nothing in between stores into
    // a's local (so a is the same array at the element instruction) or reaches below the
    // entries the array and the index leave, a stays in its local: its load becomes a skip
    // and the element instruction reads a there (and a plain index load's local too, when
    // that local is not stored either). Later arrays go first, so that an array element
    // inside another's index is already in its short form when the outer one is looked at.
    const size_t n = insns_.size();
    auto isArrayLoad = [](uint16_t op) { return op == 25 || (op >= 42 && op <= 45); };
    auto intKind = static_cast<uint8_t>(StackKind::Int);
    std::vector<size_t> arrays;
    for (size_t i = 0; i < n; i += insns_[i].span)
        if (isArrayLoad(insns_[i].op) && proof.localKind(i) == static_cast<uint8_t>(StackKind::Reference))
            arrays.push_back(i);
    for (auto at = arrays.rbegin(); at != arrays.rend(); ++at) {
        const size_t i = *at;
        const int32_t array = insns_[i].a;
        // A plain load of the index's local right after the array's, if there is one.
        const int32_t index = i + 1 < n && insns_[i + 1].op == kProvenIntLoad ? insns_[i + 1].a : -1;
        bool indexKept = index >= 0;
        int depth = 1;  // the array
        for (size_t j = i + 1; j < n && !isTarget[j]; j += insns_[j].span) {
            Insn& insn = insns_[j];
            const uint16_t op = insn.op;
            // iaload, baload, saload
            if ((op == 46 || op == 51 || op == 53) && depth == 2 && proof.stackKind(j, 0) == intKind) {
                insns_[i].op = kFusedSkip;
                insn.op = op == 51 ? kFusedLocalArrayLoadByte : kFusedLocalArrayLoad;
                insn.a = array;
                break;
            }
            // iastore, bastore, sastore; the index is read from its local or proven an int
            if ((op == 79 || op == 84 || op == 86) && depth == 3 && proof.stackKind(j, 0) == intKind &&
                (indexKept || proof.stackKind(j, 1) == intKind)) {
                insn.a = array;
                if (indexKept) {
                    insns_[i].op = kFusedSkipTwo;
                    insns_[i].span = 2;
                    insn.op = op == 84 ? kFusedLocalArrayStoreAtByte : kFusedLocalArrayStoreAt;
                    insn.b = index;
                } else {
                    insns_[i].op = kFusedSkip;
                    insn.op = op == 84 ? kFusedLocalArrayStoreByte : kFusedLocalArrayStore;
                }
                break;
            }
            int effect = 0, needs = 0;
            int32_t stored = -1;
            if (op == kFusedSkip || op == kFusedSkipTwo) {
                effect = 0;
            } else if (op == kFusedLocalArrayLoad || op == kFusedLocalArrayLoadByte) {
                needs = 1;
            } else if (op == 46 || op == 51 || op == 53) {
                effect = -1;
                needs = 2;
            } else if (!stackEffect(insn, effect, needs, stored)) {
                break;
            }
            if (depth - needs < 1 || stored == array) break;
            // The index's entry must stay as its load left it, and its local unchanged.
            if (j > i + 1 && (depth - needs < 2 || stored == index)) indexKept = false;
            depth += effect;
        }
    }
}
