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

class PageRunner;

// One decoded instruction.
struct Insn {
    uint8_t op;      // the opcode; short load/store forms are folded into their long form
    uint8_t small;   // newarray type, multianewarray dimensions, the opcode after wide
    uint16_t extra;  // unused
    int32_t a;       // local index, constant, pool index, branch target or switch table offset
    int32_t b;       // iinc amount, second operand
    int32_t pc;      // byte position, for messages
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
    const std::vector<int32_t>& switchData() const { return switchData_; }
    // Local slots a call needs: every index the code names fits.
    int32_t localsSize() const { return localsSize_; }

  private:
    bool decode();

    int32_t returnType_;
    bool decoded_ = false;
    bool broken_ = false;
    std::vector<Insn> insns_;
    std::vector<int32_t> switchData_;
    int32_t localsSize_ = 0;
};
