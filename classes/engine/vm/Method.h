// Method: one method of a script class, with its code and, once it has run, its
// pre-decoded instructions.
//
// Code is decoded once, on the first call: each instruction becomes an Insn with its
// operands read and its branch targets turned into instruction indexes, so the
// interpreter decodes no bytes at run time. A method whose code cannot be decoded
// (a truncated instruction, a branch into the middle of one) is marked broken; its
// calls are skipped and reported once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/engine/vm/Descriptor.h"
#include "classes/engine/vm/Slot.h"

class KindProof;
class PageRunner;

// One decoded instruction, or a fused run of them (see FUSED_OPCODE in Opcodes.def).
struct Insn {
    const void* handler = nullptr;  // the interpreter's handler, filled on the first run
    uint16_t op = 0;                // the opcode, or a fused opcode from 256 on
    uint8_t small = 0;              // newarray type, multianewarray dimensions, the opcode after wide
    uint8_t span = 1;               // instructions this one stands for (more than 1 when fused)
    int32_t a = 0;                  // local index, constant, pool index, branch target or switch table offset
    int32_t b = 0;                  // iinc amount, second operand, array element type
    int32_t c = -1;                 // fused: the local the result goes to (-1: pushed), or the branch target
    int32_t pc = 0;                 // byte position, for messages
};

// Where a call puts one argument: the local it goes to and the kind it must have there.
struct ArgumentMove {
    uint16_t local = 0;
    StackKind kind = StackKind::Int;
};

class Method {
  public:
    Method(PageRunner* owner, std::string name, std::string dec, int16_t accessFlag);

    PageRunner* const owner;
    const std::string name;
    const std::string dec;
    const int16_t accessFlag;

    // From the descriptor.
    const int32_t paramNum;
    const std::vector<uint8_t> paramTypes;
    int32_t getReturnType() const { return returnType_; }

    // The Code attribute.
    bool hasCode = false;
    uint16_t maxStack = 0;
    uint16_t maxLocals = 0;
    std::vector<uint8_t> code;
    int32_t codeSize() const { return static_cast<int32_t>(code.size()); }

    // Decodes on first use; false when the code cannot run.
    bool prepare();
    bool isBroken() const { return broken_; }
    const std::vector<Insn>& insns() const { return insns_; }
    // The interpreter threads the code once: each instruction gets its handler's address.
    bool isThreaded() const { return threaded_; }
    void thread(const void* const* handlers) {
        for (Insn& insn : insns_)
            insn.handler = handlers[insn.op];
        threaded_ = true;
    }
    const std::vector<int32_t>& switchData() const { return switchData_; }
    // 64-bit constants of fused long instructions.
    const std::vector<int64_t>& longConstants() const { return longConstants_; }
    // Local slots a call needs: every parameter and every index the code names fits.
    int32_t localsSize() const { return localsSize_; }
    // The call's plan, made with the decoding: one move per argument, first argument
    // first (a long takes one stack entry and two locals) ...
    const std::vector<ArgumentMove>& argumentMoves() const { return argumentMoves_; }
    int32_t argumentCount() const { return argumentCount_; }
    // When every argument is an int, argument k going to local k: their number; else -1.
    int32_t intArgumentCount() const { return intArgumentCount_; }
    // ... the locals no argument fills, which a call starts with as int 0 ...
    const std::vector<uint16_t>& unfilledLocals() const { return unfilledLocals_; }
    // ... and the locals a reference can be stored in (reference parameters, astore
    // targets): the only ones a return has to release.
    const std::vector<uint16_t>& referenceLocals() const { return referenceLocals_; }

  private:
    bool decode();
    void planCalls();
    // Joins common runs (loads, constants and arithmetic, compare and branch) into one instruction.
    void fuse();
    // Keeps the assigned local of "x op= <expression>" off the stack (after fuse).
    // isTarget: instructions a branch reaches.
    void fuseCompoundAssignments(const std::vector<bool>& isTarget);
    // Leaves an int array in its local while its index or value is worked out (after
    // fuseCompoundAssignments).
    void keepArraysInLocals(const std::vector<bool>& isTarget, const KindProof& proof);

    int32_t returnType_;
    bool decoded_ = false;
    bool broken_ = false;
    bool threaded_ = false;
    std::vector<Insn> insns_;
    std::vector<int32_t> switchData_;
    std::vector<int64_t> longConstants_;
    int32_t localsSize_ = 0;
    std::vector<ArgumentMove> argumentMoves_;
    int32_t argumentCount_ = 0;
    int32_t intArgumentCount_ = -1;
    std::vector<uint16_t> unfilledLocals_;
    std::vector<uint16_t> referenceLocals_;
};
