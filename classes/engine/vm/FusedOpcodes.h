// The first code of each family of fused instructions (Opcodes.def, FUSED_OPCODE rows).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kFusedLocalLocal = 256;       // + operator index
constexpr uint16_t kFusedLocalConstant = 267;    // + operator index
constexpr uint16_t kFusedStackLocal = 278;       // + operator index
constexpr uint16_t kFusedStackConstant = 289;    // + operator index
constexpr uint16_t kFusedCompareLocals = 300;    // + comparison index
constexpr uint16_t kFusedCompareConstant = 306;  // + comparison index
constexpr uint16_t kFusedArrayLoad = 312;
constexpr uint16_t kFusedIncrementGoto = 313;
constexpr uint16_t kFusedLongLocalLocal = 314;     // + operator index
constexpr uint16_t kFusedLongLocalConstant = 325;  // + operator index
constexpr uint16_t kFusedLongStackLocal = 336;     // + operator index
constexpr uint16_t kFusedLongStackConstant = 347;  // + operator index
constexpr uint16_t kFusedArrayStoreLocal = 358;
constexpr uint16_t kFusedArrayStoreConstant = 359;
constexpr uint16_t kQuickGetStaticInt = 360;
constexpr uint16_t kQuickGetStaticLong = 361;
constexpr uint16_t kQuickGetStaticRef = 362;
constexpr uint16_t kQuickPutStaticInt = 363;
constexpr uint16_t kQuickPutStaticLong = 364;
constexpr uint16_t kQuickPutStaticRef = 365;
constexpr uint16_t kFusedStackStore = 366;                // + operator index
constexpr uint16_t kFusedIfLocal = 377;                   // + comparison index
constexpr uint16_t kFusedPushLocalLocal = 383;            // + operator index
constexpr uint16_t kFusedPushLocalConstant = 394;         // + operator index
constexpr uint16_t kFusedIncrementCompareLocals = 405;    // + comparison index
constexpr uint16_t kFusedIncrementCompareConstant = 411;  // + comparison index
constexpr uint16_t kFusedLongPushLocalLocal = 417;        // + operator index
constexpr uint16_t kFusedLongPushLocalConstant = 428;     // + operator index
constexpr uint16_t kFusedLongStackStore = 439;            // + operator index
constexpr uint16_t kFusedCompoundLocal = 450;             // + operator index; the outer one is a tail's
constexpr uint16_t kFusedCompoundConstant = 461;          // + operator index; the outer one is a tail's
constexpr uint16_t kQuickInvokeStatic = 472;
constexpr uint16_t kQuickInvokeStaticInts = 473;
constexpr uint16_t kProvenIntLoad = 474;
constexpr uint16_t kProvenLongLoad = 475;
constexpr uint16_t kProvenIntStore = 476;
constexpr uint16_t kProvenLongStore = 477;
constexpr uint16_t kProvenIncrement = 478;
constexpr uint16_t kProvenIntBinary = 479;   // + operator index
constexpr uint16_t kProvenLongBinary = 490;  // + operator index
constexpr uint16_t kProvenIntReturn = 501;
constexpr uint16_t kFusedChainLocal = 502;         // + operator index; the outer one is a tail's
constexpr uint16_t kFusedChainConstant = 513;      // + operator index; the outer one is a tail's
constexpr uint16_t kFusedLongChainLocal = 524;     // + operator index; the outer one is a tail's
constexpr uint16_t kFusedLongChainConstant = 535;  // + operator index; the outer one is a tail's
constexpr uint16_t kFusedStackCompound = 546;      // + operator index
constexpr uint16_t kFusedLongStackCompound = 557;  // + operator index
constexpr uint16_t kFusedStaticCompound = 568;     // the operator in small
constexpr uint16_t kFusedSkip = 569;
// The outer operators of chains and int compound assignments, run as a second handler
// from the run's second instruction (+ operator index).
constexpr uint16_t kTailChain = 570;
constexpr uint16_t kTailCompound = 581;
constexpr uint16_t kTailLongChain = 592;
// "top e (a op b)": + operator index; e is the run's second instruction's handler.
constexpr uint16_t kFusedOperateLocal = 603;
constexpr uint16_t kFusedOperateConstant = 614;
constexpr uint16_t kFusedLongOperateLocal = 625;
constexpr uint16_t kFusedLongOperateConstant = 636;
constexpr uint16_t kTailOperate = 647;
constexpr uint16_t kTailLongOperate = 658;
// An array kept in its local while its index or value is worked out: the array's load (and
// a plain index load) become a skip, the element instruction reads them from their locals.
constexpr uint16_t kFusedSkipTwo = 669;
constexpr uint16_t kFusedLocalArrayLoad = 670;
constexpr uint16_t kFusedLocalArrayStore = 671;
constexpr uint16_t kFusedLocalArrayStoreAt = 672;
// fused_ll, fused_lc whose result is stored (Insn::c), apart from the pushed ones so that
// neither checks which it is.
constexpr uint16_t kFusedLocalLocalStore = 673;     // + operator index
constexpr uint16_t kFusedLocalConstantStore = 684;  // + operator index
// The outer operators of chains whose right operand is a local (kTailChain, kTailLongChain: a
// constant).
constexpr uint16_t kTailChainLocal = 695;      // + operator index
constexpr uint16_t kTailLongChainLocal = 706;  // + operator index
// The array forms of baload and bastore, which only byte arrays take.
constexpr uint16_t kFusedArrayStoreLocalByte = 717;
constexpr uint16_t kFusedArrayStoreConstantByte = 718;
constexpr uint16_t kFusedArrayLoadByte = 719;
constexpr uint16_t kFusedLocalArrayLoadByte = 720;
constexpr uint16_t kFusedLocalArrayStoreByte = 721;
constexpr uint16_t kFusedLocalArrayStoreAtByte = 722;
// A goto to a fused loop test runs the test itself (+ comparison index).
constexpr uint16_t kFusedGotoCompareLocals = 723;
constexpr uint16_t kFusedGotoCompareConstant = 729;
// Branches on proven ints (+ comparison index).
constexpr uint16_t kProvenIf = 735;
constexpr uint16_t kProvenIfCompare = 741;
// The run of "x op= a op b ...": x's load is part of it but not pushed (+ operator index).
constexpr uint16_t kFusedCompoundRunLocal = 747;
constexpr uint16_t kFusedCompoundRunConstant = 758;
constexpr uint16_t kFusedLongCompoundRunLocal = 769;
constexpr uint16_t kFusedLongCompoundRunConstant = 780;
// Chains "c = a * b + d" run whole, with no tail: + 2 when b is a constant, + 1 when d is.
constexpr uint16_t kFusedMultiplyAdd = 791;
constexpr uint16_t kFusedLongMultiplyAdd = 795;
constexpr uint16_t kOpcodeCount = 799;
// In a static compound's small, beside its operator: k is a local, not a constant.
constexpr uint8_t kChainLocal = 16;

// The constants above follow the FUSED_OPCODE rows.
namespace fused_opcode_check {
enum : uint16_t {
#define OPCODE(code, mnemonic, length, handler, doc)
#define FUSED_OPCODE(code, name, doc) name = code,
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
    end
};
static_assert(fused_ll_iadd == kFusedLocalLocal && fused_lc_iadd == kFusedLocalConstant);
static_assert(fused_sl_iadd == kFusedStackLocal && fused_sc_iadd == kFusedStackConstant);
static_assert(fused_cmp_ll_eq == kFusedCompareLocals && fused_cmp_lc_eq == kFusedCompareConstant);
static_assert(fused_array_load == kFusedArrayLoad && fused_iinc_goto == kFusedIncrementGoto);
static_assert(fused_ll_ladd == kFusedLongLocalLocal && fused_lc_ladd == kFusedLongLocalConstant);
static_assert(fused_sl_ladd == kFusedLongStackLocal && fused_sc_ladd == kFusedLongStackConstant);
static_assert(fused_array_store_local == kFusedArrayStoreLocal);
static_assert(fused_array_store_const == kFusedArrayStoreConstant);
static_assert(quick_getstatic_int == kQuickGetStaticInt && quick_putstatic_ref == kQuickPutStaticRef);
static_assert(fused_ss_iadd == kFusedStackStore && fused_if_l_eq == kFusedIfLocal);
static_assert(fused_pll_iadd == kFusedPushLocalLocal && fused_plc_iadd == kFusedPushLocalConstant);
static_assert(fused_iinc_cmp_ll_eq == kFusedIncrementCompareLocals);
static_assert(fused_iinc_cmp_lc_eq == kFusedIncrementCompareConstant);
static_assert(fused_pll_ladd == kFusedLongPushLocalLocal && fused_plc_ladd == kFusedLongPushLocalConstant);
static_assert(fused_ss_ladd == kFusedLongStackStore);
static_assert(fused_cll_iadd == kFusedCompoundLocal && fused_clc_iadd == kFusedCompoundConstant);
static_assert(quick_invokestatic == kQuickInvokeStatic && quick_invokestatic_ints == kQuickInvokeStaticInts);
static_assert(proven_iload == kProvenIntLoad && proven_lload == kProvenLongLoad);
static_assert(proven_istore == kProvenIntStore && proven_lstore == kProvenLongStore);
static_assert(proven_iinc == kProvenIncrement && proven_iadd == kProvenIntBinary);
static_assert(proven_ladd == kProvenLongBinary && proven_ireturn == kProvenIntReturn);
static_assert(fused_chl_iadd == kFusedChainLocal && fused_chc_iadd == kFusedChainConstant);
static_assert(fused_chl_ladd == kFusedLongChainLocal && fused_chc_ladd == kFusedLongChainConstant);
static_assert(fused_sx_iadd == kFusedStackCompound && fused_sx_ladd == kFusedLongStackCompound);
static_assert(fused_static_compound == kFusedStaticCompound && fused_skip == kFusedSkip);
static_assert(tail_chain_iadd == kTailChain && tail_compound_iadd == kTailCompound);
static_assert(tail_long_chain_ladd == kTailLongChain);
static_assert(fused_llo_iadd == kFusedOperateLocal && fused_lco_iadd == kFusedOperateConstant);
static_assert(fused_llo_ladd == kFusedLongOperateLocal && fused_lco_ladd == kFusedLongOperateConstant);
static_assert(tail_operate_iadd == kTailOperate && tail_long_operate_ladd == kTailLongOperate);
static_assert(fused_skip_two == kFusedSkipTwo && fused_local_array_load == kFusedLocalArrayLoad);
static_assert(fused_local_array_store == kFusedLocalArrayStore);
static_assert(fused_local_array_store_at == kFusedLocalArrayStoreAt);
static_assert(fused_lls_iadd == kFusedLocalLocalStore && fused_lcs_iadd == kFusedLocalConstantStore);
static_assert(tail_chain_local_iadd == kTailChainLocal && tail_long_chain_local_ladd == kTailLongChainLocal);
static_assert(fused_array_store_local_byte == kFusedArrayStoreLocalByte);
static_assert(fused_array_store_const_byte == kFusedArrayStoreConstantByte);
static_assert(fused_array_load_byte == kFusedArrayLoadByte &&
              fused_local_array_load_byte == kFusedLocalArrayLoadByte);
static_assert(fused_local_array_store_byte == kFusedLocalArrayStoreByte);
static_assert(fused_local_array_store_at_byte == kFusedLocalArrayStoreAtByte);
static_assert(fused_goto_cmp_ll_eq == kFusedGotoCompareLocals &&
              fused_goto_cmp_lc_eq == kFusedGotoCompareConstant);
static_assert(proven_ifeq == kProvenIf && proven_if_icmpeq == kProvenIfCompare);
static_assert(fused_xll_iadd == kFusedCompoundRunLocal && fused_xlc_iadd == kFusedCompoundRunConstant);
static_assert(fused_xll_ladd == kFusedLongCompoundRunLocal &&
              fused_xlc_ladd == kFusedLongCompoundRunConstant);
static_assert(fused_madd_ll == kFusedMultiplyAdd && fused_lmadd_ll == kFusedLongMultiplyAdd);
static_assert(fused_lmadd_cc + 1 == kOpcodeCount);

// The rows stand in code order (the interpreter's table is built in row order): the
// page's opcodes 0-201, then the fused and quickened forms from 256.
constexpr uint16_t kRowCodes[] = {
#define OPCODE(code, mnemonic, length, handler, doc) code,
#define FUSED_OPCODE(code, name, doc) code,
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
};
constexpr bool rowsInCodeOrder() {
    for (size_t i = 0; i < sizeof kRowCodes / sizeof kRowCodes[0]; ++i) {
        size_t expected = i < 202 ? i : i - 202 + 256;
        if (kRowCodes[i] != expected) return false;
    }
    return sizeof kRowCodes / sizeof kRowCodes[0] == 202 + (kOpcodeCount - 256);
}
static_assert(rowsInCodeOrder(), "Opcodes.def rows must stand in code order");
}  // namespace fused_opcode_check
