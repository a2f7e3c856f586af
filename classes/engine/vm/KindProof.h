// KindProof: what a method's decoded code is known to hold, proven once before fusion.
//
// A page is outside input, so every load of a local and every pop checks the kind of
// the slot it reads (a slot of another kind reads 0 or null). A fused instruction may
// skip those checks only where this proof shows the slot always has the kind read:
// - locals, by a forward data-flow pass over every path the interpreter can take (a
//   call starts its locals by the argument plan, int 0 elsewhere; only stores and iinc
//   change a local's kind, and each sets one kind whatever it was given);
// - stack entries, along straight-line code only: an entry pushed by an instruction
//   that always pushes one kind, with nothing between that pops it and no jump target
//   between (anything the proof does not model forgets the whole stack).
// A fused run may also drop its underflow checks for entries the proof knows (they were
// pushed above the call's base), and a fused store into a local proven to hold an int
// (or a long) writes only its value. Code no path reaches proves nothing. A method too
// large to analyse proves nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/engine/vm/Method.h"

class KindProof {
  public:
    // A kind that is not known: slots read there keep their checks.
    static constexpr uint8_t kUnknown = 3;

    // insns: the decoded code with branch targets as instruction indexes, not yet fused;
    // stackKinds tells the kinds of constants (ldc, ldc2_w), kUnknown when not fixed.
    KindProof(const std::vector<Insn>& insns, const std::vector<int32_t>& switchData,
              const std::vector<ArgumentMove>& arguments, int32_t localsSize,
              const std::vector<uint8_t>& constantKinds);

    // The kind the local instruction i names (a load, store or iinc) holds whenever i
    // starts, as a StackKind value, or kUnknown.
    uint8_t localKind(size_t i) const { return i < localKind_.size() ? localKind_[i] : kUnknown; }
    // The kind of the entry `depth` below the top (0: the top) when instruction i starts,
    // as a StackKind value, or kUnknown.
    uint8_t stackKind(size_t i, int depth) const;

  private:
    std::vector<uint8_t> localKind_;
    // The two entries on top at each instruction's start: [i * 2] the top, [i * 2 + 1] below.
    std::vector<uint8_t> stackTop_;
};
