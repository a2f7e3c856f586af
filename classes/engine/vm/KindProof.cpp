#include "classes/engine/vm/KindProof.h"

#include <algorithm>

namespace {

constexpr uint8_t kRef = static_cast<uint8_t>(StackKind::Reference);
constexpr uint8_t kInt = static_cast<uint8_t>(StackKind::Int);
constexpr uint8_t kLong = static_cast<uint8_t>(StackKind::Long);
constexpr uint8_t kUnknown = KindProof::kUnknown;
// More local states than this (instructions that start a block, times locals) and the
// method is left unproven: the proof is for speed, never worth a large allocation.
constexpr size_t kMaxStates = 4u << 20;
// Nor worth much time: joins of local states (each over every local) stop at this many
// local steps, and the method is left unproven (a large switch in a loop could cost far more).
constexpr size_t kMaxJoinSteps = 64u << 20;

bool isConditional(uint16_t op) {
    return (op >= 153 && op <= 166) || op == 198 || op == 199;
}
bool isGoto(uint16_t op) {
    return op == 167 || op == 200;
}
bool isSwitch(uint16_t op) {
    return op == 170 || op == 171;
}
// After these the next instruction is not reached by falling through: the call ends
// (returns, subroutines and invokedynamic are reported and end it) or jumps away.
bool endsFlow(const Insn& insn) {
    const uint16_t op = insn.op;
    return isGoto(op) || isSwitch(op) || (op >= 172 && op <= 177) || op == 168 || op == 169 || op == 186 ||
           op == 201 || (op == 196 && insn.small == 169);
}

// The kind a store or iinc leaves in its local, or kUnknown when the instruction stores none.
uint8_t storedKind(const Insn& insn) {
    uint16_t op = insn.op;
    if (op == 196) op = insn.small;  // wide: the same effect on a 16-bit local index
    if (op == 54 || op == 56 || (op >= 59 && op <= 62) || op == 132) return kInt;
    if (op == 55 || op == 57 || (op >= 63 && op <= 66)) return kLong;
    if (op == 58 || (op >= 75 && op <= 78)) return kRef;
    return kUnknown;
}

// The kind a local load reads, or kUnknown for other instructions.
uint8_t loadedKind(uint16_t op) {
    if (op == 21 || (op >= 26 && op <= 29) || op == 132) return kInt;
    if (op == 22 || (op >= 30 && op <= 33)) return kLong;
    if (op == 25 || (op >= 42 && op <= 45)) return kRef;
    return kUnknown;
}

// Calls f(target) for each place instruction insn can jump to.
template <class F>
void forEachTarget(const Insn& insn, const std::vector<int32_t>& switches, F f) {
    if (isConditional(insn.op) || isGoto(insn.op)) {
        f(insn.a);
    } else if (insn.op == 170) {
        const auto at = static_cast<size_t>(insn.a);
        f(switches[at]);
        const int64_t count = static_cast<int64_t>(switches[at + 2]) - switches[at + 1] + 1;
        for (int64_t k = 0; k < count; ++k)
            f(switches[at + 3 + static_cast<size_t>(k)]);
    } else if (insn.op == 171) {
        const auto at = static_cast<size_t>(insn.a);
        f(switches[at]);
        for (int32_t k = 0; k < switches[at + 1]; ++k)
            f(switches[at + 3 + static_cast<size_t>(k) * 2]);
    }
}

// The stack kinds straight-line code has pushed, top last; what lies below is unknown.
class StackModel {
  public:
    void forget() { kinds_.clear(); }
    uint8_t kindAt(int depth) const {
        return depth < static_cast<int>(kinds_.size())
                   ? kinds_[kinds_.size() - 1 - static_cast<size_t>(depth)]
                   : kUnknown;
    }
    void pop(int n) {
        kinds_.resize(kinds_.size() > static_cast<size_t>(n) ? kinds_.size() - static_cast<size_t>(n) : 0);
    }
    void push(uint8_t kind) {
        if (kinds_.size() >= 8) kinds_.erase(kinds_.begin());  // only the top few matter
        kinds_.push_back(kind);
    }

    // One instruction's effect. Every instruction not modelled exactly forgets the stack:
    // silent and reported ones (no effect here), calls, shuffles, constants that may push nothing.
    void apply(const Insn& insn, uint8_t constantKind) {
        const uint16_t op = insn.op;
        auto popPush = [&](int n, uint8_t kind) {
            pop(n);
            push(kind);
        };
        if (op == 1 || loadedKind(op) == kRef) {
            push(kRef);
        } else if ((op >= 2 && op <= 8) || op == 16 || op == 17 || (loadedKind(op) == kInt && op != 132)) {
            push(kInt);
        } else if (op == 9 || op == 10 || loadedKind(op) == kLong) {
            push(kLong);
        } else if (op == 18 || op == 19 || op == 20) {
            if (constantKind == kUnknown)
                forget();
            else
                push(constantKind);
        } else if (op == 46 || op == 51 || op == 53) {
            popPush(2, kInt);
        } else if (op == 47) {
            popPush(2, kLong);
        } else if (op == 50) {
            popPush(2, kRef);
        } else if (op != 196 && storedKind(insn) != kUnknown && op != 132) {
            pop(1);
        } else if (op == 79 || op == 80 || op == 83 || op == 84 || op == 86) {
            pop(3);
        } else if (op == 87) {
            pop(1);
        } else if (op == 96 || op == 100 || op == 104 || op == 108 || op == 112 ||
                   (op >= 120 && op <= 130 && op % 2 == 0)) {
            popPush(2, kInt);
        } else if (op == 97 || op == 101 || op == 105 || op == 109 || op == 113 ||
                   (op >= 121 && op <= 131 && op % 2 == 1)) {
            popPush(2, kLong);
        } else if (op == 116 || op == 136 || op == 145 || op == 147 || op == 190) {
            popPush(1, kInt);
        } else if (op == 117 || op == 133) {
            popPush(1, kLong);
        } else if (op == 148) {
            popPush(2, kInt);
        } else if ((op >= 153 && op <= 158) || op == 198 || op == 199) {
            pop(1);
        } else if (op >= 159 && op <= 166) {
            pop(2);
        } else if (op == 132 || isGoto(op)) {
            // no stack effect
        } else {
            forget();
        }
    }

  private:
    std::vector<uint8_t> kinds_;
};

}  // namespace

KindProof::KindProof(const std::vector<Insn>& insns, const std::vector<int32_t>& switchData,
                     const std::vector<ArgumentMove>& arguments, int32_t localsSize,
                     const std::vector<uint8_t>& constantKinds) {
    const size_t n = insns.size();
    const auto locals = static_cast<size_t>(std::max(localsSize, 0));
    localKind_.assign(n, kUnknown);
    stackTop_.assign(n * 2, kUnknown);

    // Blocks start at the entry, at every jump target and after every jump or end.
    std::vector<bool> isTarget(n, false);
    std::vector<int32_t> blockOf(n, -1);
    std::vector<size_t> starts;
    for (const Insn& insn : insns)
        forEachTarget(insn, switchData, [&](int32_t t) {
            if (t >= 0 && static_cast<size_t>(t) < n) isTarget[static_cast<size_t>(t)] = true;
        });
    for (size_t i = 0; i < n; ++i) {
        const bool start = i == 0 || isTarget[i] || isConditional(insns[i - 1].op) ||
                           endsFlow(insns[i - 1]) || isSwitch(insns[i - 1].op);
        if (start) starts.push_back(i);
        blockOf[i] = static_cast<int32_t>(starts.size() - 1);
    }

    // Stack entries: straight-line code from each jump target on.
    StackModel stack;
    for (size_t i = 0; i < n; ++i) {
        if (isTarget[i] || i == 0 || endsFlow(insns[i - 1])) stack.forget();
        stackTop_[i * 2] = stack.kindAt(0);
        stackTop_[i * 2 + 1] = stack.kindAt(1);
        stack.apply(insns[i], constantKinds[i]);
    }

    // Locals: the state at each block's start, joined over the paths into it until nothing changes.
    const size_t blocks = starts.size();
    if (blocks == 0 || blocks * (locals + 1) > kMaxStates) return;
    std::vector<uint8_t> states(blocks * locals, kUnknown);
    std::vector<bool> reached(blocks, false);
    {
        uint8_t* entry = states.data();
        std::fill(entry, entry + locals, kInt);
        for (const ArgumentMove& move : arguments)
            if (move.local < locals) entry[move.local] = static_cast<uint8_t>(move.kind);
        reached[0] = true;
    }
    std::vector<size_t> work{0};
    std::vector<bool> queued(blocks, false);
    queued[0] = true;
    std::vector<uint8_t> state(locals);
    size_t steps = 0;
    auto flowInto = [&](size_t instruction) {
        steps += locals + 1;
        const auto b = static_cast<size_t>(blockOf[instruction]);
        uint8_t* into = states.data() + b * locals;
        bool changed = false;
        if (!reached[b]) {
            std::copy(state.begin(), state.end(), into);
            reached[b] = true;
            changed = true;
        } else {
            for (size_t k = 0; k < locals; ++k) {
                if (into[k] != state[k] && into[k] != kUnknown) {
                    into[k] = kUnknown;
                    changed = true;
                }
            }
        }
        if (changed && !queued[b]) {
            queued[b] = true;
            work.push_back(b);
        }
    };
    // Runs block b from its start state; with record, notes each load's proof.
    auto runBlock = [&](size_t b, bool record) {
        const uint8_t* from = states.data() + b * locals;
        std::copy(from, from + locals, state.begin());
        const size_t end = b + 1 < blocks ? starts[b + 1] : n;
        for (size_t i = starts[b]; i < end; ++i) {
            const Insn& insn = insns[i];
            const auto local = static_cast<size_t>(insn.a);
            const uint8_t stored = storedKind(insn);
            if (record && (loadedKind(insn.op) != kUnknown || stored != kUnknown) && local < locals)
                localKind_[i] = state[local];
            if (stored != kUnknown && local < locals) state[local] = stored;
            forEachTarget(insn, switchData, [&](int32_t t) {
                if (t >= 0 && static_cast<size_t>(t) < n) flowInto(static_cast<size_t>(t));
            });
            if (i + 1 == end && i + 1 < n && !endsFlow(insn)) flowInto(i + 1);
        }
    };
    while (!work.empty()) {
        if (steps > kMaxJoinSteps) return;
        const size_t b = work.back();
        work.pop_back();
        queued[b] = false;
        runBlock(b, false);
    }
    for (size_t b = 0; b < blocks; ++b)
        if (reached[b]) runBlock(b, true);
}

uint8_t KindProof::stackKind(size_t i, int depth) const {
    if (i >= stackTop_.size() / 2 || depth < 0 || depth > 1) return kUnknown;
    return stackTop_[i * 2 + static_cast<size_t>(depth)];
}
