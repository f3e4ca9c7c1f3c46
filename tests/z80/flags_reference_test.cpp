// Differential test of the flag rules: a deliberately plain reference model, written
// straight from the rules (signed ranges for overflow, nibble sums for half carry, counted
// bits for parity), against every opcode of each class run through cpu_execute over all
// operand values and carry-in. Each run compares the whole register record and the memory
// operand, so a result in the wrong register or a stray write shows as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "z80_test_support.h"

namespace {

// ---- The reference model ----
constexpr unsigned S = 0x80, Z = 0x40, F5 = 0x20, HF = 0x10, F3 = 0x08, PV = 0x04, N = 0x02, CF = 0x01;

// Looks at bits 0 to 7 only. Zero has no ones and counts as even, so a zero result sets P/V: 0x00
// and 0x03 give true, 0x01 and 0x80 give false.
bool even_parity(unsigned v) {
    int ones = 0;
    for (int k = 0; k < 8; ++k) ones += (v >> k) & 1;
    return ones % 2 == 0;
}
// Expects a value already reduced to 0-255. 0x7F stays 127, 0x80 becomes -128 and 0xFF becomes -1.
// The overflow tests work on these signed values.
int as_signed8(unsigned v) { return v < 0x80 ? int(v) : int(v) - 256; }
int as_signed16(unsigned v) { return v < 0x8000 ? int(v) : int(v) - 65536; }

// S, Z, 5, 3 of a byte.
unsigned szxy(unsigned v) {
    // F5 and F3 sit at the same bit positions in F as in the byte. Z compares the whole argument
    // with zero, so the caller must reduce a sum modulo 256 first, or 0x100 would not count as
    // zero.
    return (v & 0x80 ? S : 0) | (v == 0 ? Z : 0) | (v & 0x20 ? F5 : 0) | (v & 0x08 ? F3 : 0);
}

// The result of one modelled instruction: the new operand value, 8 or 16 bits wide, and the
// complete new F. Flags that an instruction preserves must already be merged in, because the tests
// compare F as a whole.
struct Out {
    unsigned value;
    unsigned f;
};

// a and b are bytes and k is the carry-in, 0 or 1. For 0x7F + 0x01 the sum is 0x80: the low
// nibbles give 16, so H is set, the signed sum 128 is above 127, so P/V is set, and F comes out as
// 0x94. N stays clear.
Out ref_add(unsigned a, unsigned b, unsigned k) {
    unsigned sum = a + b + k;
    unsigned r = sum % 256;
    int signed_sum = as_signed8(a) + as_signed8(b) + int(k);
    unsigned f = szxy(r);
    if ((a % 16) + (b % 16) + k > 15) f |= HF;
    if (signed_sum < -128 || signed_sum > 127) f |= PV;
    if (sum > 255) f |= CF;
    return {r, f};
}

// Works on signed integers so that a borrow shows as a negative difference. 0x00 - 0x01 gives -1:
// the result is 0xFF, both H and C are set, there is no signed overflow, and F is 0xBB.
Out ref_sub(unsigned a, unsigned b, unsigned k) {
    int diff = int(a) - int(b) - int(k);
    // The smallest difference is 0 - 255 - 1 = -256, so adding 256 makes it non-negative before
    // the conversion to unsigned.
    unsigned r = unsigned(diff + 256) % 256;
    int signed_diff = as_signed8(a) - as_signed8(b) - int(k);
    unsigned f = szxy(r) | N;
    // The borrow is added to b's nibble without wrapping. With a nibble of 15 and k = 1 the right
    // side is 16, which is a half borrow for every value of a.
    if (a % 16 < b % 16 + k) f |= HF;
    if (signed_diff < -128 || signed_diff > 127) f |= PV;
    if (diff < 0) f |= CF;
    return {r, f};
}

// N and C are not set here, so the logic operations clear them whatever they were before. P/V
// holds parity rather than overflow, and H tells AND from the other two.
Out ref_logic(unsigned r, bool is_and) {
    return {r, szxy(r) | (even_parity(r) ? PV : 0) | (is_and ? HF : 0)};
}

// ALU operation y: ADD ADC SUB SBC AND XOR OR CP. CP keeps A.
Out ref_alu(unsigned y, unsigned a, unsigned b, unsigned carry) {
    switch (y) {
    case 0: return ref_add(a, b, 0);
    case 1: return ref_add(a, b, carry);
    case 2: return ref_sub(a, b, 0);
    case 3: return ref_sub(a, b, carry);
    case 4: return ref_logic(a & b, true);
    case 5: return ref_logic(a ^ b, false);
    case 6: return ref_logic(a | b, false);
    default: return {a, ref_sub(a, b, 0).f};
    }
}

// Reuses the addition and then puts the caller's carry back, since INC leaves C alone. 0xFF
// becomes 0x00 with Z and H set, but the carry out of the addition is dropped: F is 0x50 when C
// was clear before.
Out ref_inc(unsigned v, unsigned f) {
    Out o = ref_add(v, 1, 0);
    return {o.value, (o.f & ~CF) | (f & CF)};
}
// The same splice as in ref_inc, over a subtraction, so N is set. 0x00 becomes 0xFF, and the
// borrow that ref_sub reports in C is replaced by the incoming carry.
Out ref_dec(unsigned v, unsigned f) {
    Out o = ref_sub(v, 1, 0);
    return {o.value, (o.f & ~CF) | (f & CF)};
}

// Rotate or shift y: RLC RRC RL RR SLA SRA SLL SRL.
Out ref_shift(unsigned y, unsigned v, unsigned f) {
    // Only RL and RR shift the old carry in. The other six operations ignore it, and all eight
    // replace it with the bit that falls out.
    unsigned c = f & CF;
    unsigned bit7 = v / 128, bit0 = v % 2;
    unsigned r, out;
    // clang-format off
    switch (y) {
        // Doubling moves bit 7 out of the byte and the addition brings it back at the bottom: 0x81
        // * 2 + 1 = 0x103, which leaves 0x03 with carry 1.
        case 0: r = (v * 2 + bit7) % 256; out = bit7; break;
        case 1: r = v / 2 + bit0 * 128; out = bit0; break;
        case 2: r = (v * 2 + c) % 256; out = bit7; break;
        case 3: r = v / 2 + c * 128; out = bit0; break;
        case 4: r = (v * 2) % 256; out = bit7; break;
        // SRA repeats the sign bit: 0x80 becomes 0x40 + 0x80 = 0xC0. SRL in the last case fills
        // with 0 instead.
        case 5: r = v / 2 + bit7 * 128; out = bit0; break;
        // SLL differs from SLA in shifting a 1 into bit 0, so 0x00 becomes 0x01.
        case 6: r = (v * 2 + 1) % 256; out = bit7; break;
        default: r = v / 2; out = bit0; break;
    }
    // clang-format on
    return {r, szxy(r) | (even_parity(r) ? PV : 0) | out};
}

// RLCA RRCA RLA RRA: S, Z, P/V kept, 5/3 from the new A.
Out ref_rotate_a(unsigned y, unsigned a, unsigned f) {
    // y must be 0 to 3, the rotates among ref_shift's cases. Only the value and the carry are
    // taken from it, so H and N end up clear. With A = 0x80 and F = 0x40, RLCA gives A = 0x01 and
    // F = 0x41: Z survives although A is not zero.
    Out o = ref_shift(y, a, f);
    unsigned kept = f & (S | Z | PV);
    return {o.value, kept | (o.value & (F5 | F3)) | (o.f & CF)};
}

unsigned ref_bit(unsigned y, unsigned v, unsigned f) {
    bool set = (v >> y) & 1;
    return (f & CF) | (v & (F5 | F3)) | HF | (set ? 0 : Z | PV);
}

// The CB group's opcode on v with the flags f: a rotate or shift, BIT (the
// value kept), RES or SET (the flags kept).
Out ref_cb(unsigned op, unsigned v, unsigned f) {
    // The top two bits choose the group and the middle three the shift or the bit number. The low
    // three bits name the operand and are left to the caller: 0xFE splits into x = 3 and y = 7, so
    // it is SET 7.
    unsigned x = op >> 6, y = (op >> 3) & 7;
    if (x == 0) return ref_shift(y, v, f);
    if (x == 1) return {v, ref_bit(y, v, f)};
    if (x == 2) return {v & ~(1u << y), f};
    return {v | (1u << y), f};
}

// DAA as the Z80 does it for every input, BCD or not.
Out ref_daa(unsigned a, unsigned f) {
    // A = 0x9A with F = 0 needs both corrections: 0x9A + 0x66 wraps to 0x00, and F becomes Z, H,
    // P/V and C, which is 0x55.
    bool low_adjust = (f & HF) != 0 || a % 16 > 9;
    // The test takes the whole byte, not just the high digit. For 0x9A to 0x9F the high digit is
    // only 9, but the low correction carries into it and makes it 10, so 0x60 is needed too.
    bool high_adjust = (f & CF) != 0 || a > 0x99;
    unsigned corr = (low_adjust ? 0x06 : 0) + (high_adjust ? 0x60 : 0);
    bool subtract = (f & N) != 0;
    // The correction is at most 0x66. Adding 256 first keeps the unsigned subtraction from
    // wrapping below zero.
    unsigned r = (subtract ? a + 256 - corr : a + corr) % 256;
    // The new H is the carry or borrow of the correction itself. After an addition, 6 overflows
    // the low nibble only when it is above 9. After a subtraction, taking 6 borrows only from a
    // nibble below 6, where the correction applies only if H was set.
    bool half = subtract ? (f & HF) != 0 && a % 16 < 6 : a % 16 > 9;
    // C follows high_adjust, which is true whenever C came in set, so DAA can set the carry but
    // never clears it.
    unsigned out = (r & (S | F5 | F3)) | (r == 0 ? Z : 0) | (half ? HF : 0) | (even_parity(r) ? PV : 0) |
                   (subtract ? N : 0) | (high_adjust ? CF : 0);
    return {r, out};
}

// Takes the whole old F because S, Z and P/V pass through unchanged. Bits 5 and 3 come from the
// high byte of the sum, and N is cleared.
Out ref_add16(unsigned x, unsigned v, unsigned f) {
    unsigned sum = x + v;
    unsigned r = sum % 65536;
    unsigned out = (f & (S | Z | PV)) | ((r >> 8) & (F5 | F3));
    // H is the carry out of bit 11, found by adding the low 12 bits: 0x0FFF + 0x0001 gives 4096,
    // so it is set.
    if (x % 4096 + v % 4096 > 4095) out |= HF;
    if (sum > 65535) out |= CF;
    return {r, out};
}

// Unlike ref_add16 this defines every flag afresh, so it needs only the carry and not the old F. Z
// looks at all 16 bits. 0x7FFF + 0x0000 + 1 gives 0x8000 with S, H and P/V set, which is F = 0x94.
Out ref_adc16(unsigned x, unsigned v, unsigned k) {
    unsigned sum = x + v + k;
    unsigned r = sum % 65536;
    int signed_sum = as_signed16(x) + as_signed16(v) + int(k);
    unsigned out = (r & 0x8000 ? S : 0) | (r == 0 ? Z : 0) | ((r >> 8) & (F5 | F3));
    if (x % 4096 + v % 4096 + k > 4095) out |= HF;
    if (signed_sum < -32768 || signed_sum > 32767) out |= PV;
    if (sum > 65535) out |= CF;
    return {r, out};
}

// The smallest difference is -65536, so adding 65536 makes it non-negative. Subtracting a pair
// from itself with the carry set gives -1: the result is 0xFFFF and F is 0xBB, for any starting
// value.
Out ref_sbc16(unsigned x, unsigned v, unsigned k) {
    int diff = int(x) - int(v) - int(k);
    unsigned r = unsigned(diff + 65536) % 65536;
    int signed_diff = as_signed16(x) - as_signed16(v) - int(k);
    unsigned out = (r & 0x8000 ? S : 0) | (r == 0 ? Z : 0) | ((r >> 8) & (F5 | F3)) | N;
    if (x % 4096 < v % 4096 + k) out |= HF;
    if (signed_diff < -32768 || signed_diff > 32767) out |= PV;
    if (diff < 0) out |= CF;
    return {r, out};
}

// ---- Running single instructions ----

// Where an 8-bit operand lives: a register field 0-7 (6 = (HL)), or a form under a prefix.
enum class Where { B, C, D, E, H, L, HL_MEM, A, IMM, IXH, IXL, IX_MEM, IYH, IYL, IY_MEM };
// The enumerators in declaration order. A place added to Where must be listed here as well to be
// tested, and also given its entry in name(), which is indexed by the enumerator.
const Where all_operands[] = {Where::B,   Where::C,      Where::D,   Where::E,   Where::H,
                              Where::L,   Where::HL_MEM, Where::A,   Where::IMM, Where::IXH,
                              Where::IXL, Where::IX_MEM, Where::IYH, Where::IYL, Where::IY_MEM};

// The code and the three memory operands lie far apart. An instruction fills at most
// 0x1000-0x1003, and the operands are at 0x4000, 0x2005 and 0x2FFE, so writing one never disturbs
// another.
constexpr uint16_t CODE = 0x1000;
constexpr uint16_t HL_ADDR = 0x4000, IX_BASE = 0x2000, IY_BASE = 0x3000;
// 0xFE is the encoded form of -2. The matching address is written out as IY_BASE - 2 in
// memory_address and in the indexed CB test, so a new displacement must be changed there too.
constexpr uint8_t IX_D = 0x05, IY_D = 0xFE;  // +5 and -2

// B, C, D and E start with different values, so a result that lands in the wrong one of them, or a
// swap, shows up in the comparison. HL, IX and IY already point at the memory operands.
Regs base_regs() {
    // clang-format off
    return Regs{.a = 0x00, .f = 0x00, .b = 0x11, .c = 0x22, .d = 0x33, .e = 0x44,
                .h = uint8_t(HL_ADDR >> 8), .l = uint8_t(HL_ADDR), .ix = IX_BASE, .iy = IY_BASE,
                .sp = 0x8000, .pc = CODE, .a_alt = 0x55, .f_alt = 0x66, .b_alt = 0x77};
    // clang-format on
}

// Meaningful for the three memory places only. Any other place falls through to the IY address, so
// callers ask in_memory first.
uint16_t memory_address(Where w) {
    return w == Where::HL_MEM ? HL_ADDR : w == Where::IX_MEM ? IX_BASE + IX_D : IY_BASE - 2;
}
bool in_memory(Where w) { return w == Where::HL_MEM || w == Where::IX_MEM || w == Where::IY_MEM; }

// Puts the value where the operand is read from (immediates go into the code).
void place(Regs& r, Where w, unsigned v) {
    uint8_t b = uint8_t(v);
    switch (w) {
    case Where::B: r.b = b; break;
    case Where::C: r.c = b; break;
    case Where::D: r.d = b; break;
    case Where::E: r.e = b; break;
    case Where::H: r.h = b; break;
    case Where::L: r.l = b; break;
    case Where::A: r.a = b; break;
    // Replaces one half and keeps the other: IX = 0x2000 with 0x7F placed in IXH becomes 0x7F00.
    case Where::IXH: r.ix = uint16_t((r.ix & 0x00FF) | (b << 8)); break;
    case Where::IXL: r.ix = uint16_t((r.ix & 0xFF00) | b); break;
    case Where::IYH: r.iy = uint16_t((r.iy & 0x00FF) | (b << 8)); break;
    case Where::IYL: r.iy = uint16_t((r.iy & 0xFF00) | b); break;
    // Memory places and immediates change no register. The tests can therefore call this for any
    // operand, on the expected record too, while check() handles the memory byte and operand_code
    // the immediate.
    default: break;
    }
}

// The register field number and prefix that address the operand.
unsigned field(Where w) {
    // clang-format off
    switch (w) {
        case Where::B: return 0;
        case Where::C: return 1;
        case Where::D: return 2;
        case Where::E: return 3;
        // IXH and IYH share H's number because the encoding is the same. Only the prefix byte
        // decides which register is meant, so field() and prefix() have to be used together.
        case Where::H: case Where::IXH: case Where::IYH: return 4;
        case Where::L: case Where::IXL: case Where::IYL: return 5;
        case Where::A: return 7;
        default: return 6;
    }
    // clang-format on
}
// Returns -1 for operands without a prefix. Callers test for >= 0 before emitting the byte.
int prefix(Where w) {
    if (w == Where::IXH || w == Where::IXL || w == Where::IX_MEM) return 0xDD;
    if (w == Where::IYH || w == Where::IYL || w == Where::IY_MEM) return 0xFD;
    return -1;
}
std::string name(Where w) {
    const char* names[] = {"B", "C",   "D",   "E",      "H",   "L",   "(HL)",  "A",
                           "n", "IXH", "IXL", "(IX+d)", "IYH", "IYL", "(IY+d)"};
    return names[int(w)];
}

// Holds one encoded instruction. Four bytes are enough for the longest form used, prefix, CB,
// displacement and opcode, and add() must not be called more often than that.
struct Code {
    uint8_t bytes[4];
    unsigned size = 0;
    void add(unsigned b) { bytes[size++] = uint8_t(b); }
};

// Builds the instruction with opcode base + field (and the displacement where needed).
Code operand_code(unsigned base, Where w, unsigned immediate) {
    Code c;
    if (prefix(w) >= 0) c.add(unsigned(prefix(w)));
    // For an immediate, base is already the finished opcode, so no field number is added to it.
    if (w == Where::IMM) {
        c.add(base);
        c.add(immediate);
        return c;
    }
    // The field goes into the low three bits: base 0x80 with IXH gives DD 84, ADD A,IXH. A
    // displacement follows the opcode.
    c.add(base + field(w));
    if (w == Where::IX_MEM) c.add(IX_D);
    if (w == Where::IY_MEM) c.add(IY_D);
    return c;
}

// GoogleTest builds a new fixture for each test, so the failure count starts from zero each time.
// Within a test one machine serves every run, and check() rewrites the code, the operand byte and
// the registers before each.
class Differential : public ::testing::Test {
protected:
    TestMachine m;
    int failures = 0;

    // Runs the code once from `before` (with `mem_in` at `addr`, when given) and compares
    // every register with `want` and the byte at `addr` with `mem_out`.
    void check(const Code& code, const Regs& before, Regs want, int addr, unsigned mem_in, unsigned mem_out,
               const std::string& what) {
        for (unsigned k = 0; k < code.size; ++k) m.memory[CODE + k] = code.bytes[k];
        if (addr >= 0) m.memory[unsigned(addr)] = uint8_t(mem_in);
        set_regs(m.cpu, before);
        // With a budget of zero the machine executes exactly one instruction, including its
        // prefixes, so bytes left behind the code by an earlier, longer one are not reached.
        m.run(0);
        // No instruction tested here jumps, so PC must stand right behind the code. The callers
        // leave pc as it was in the expected record.
        want.pc = uint16_t(CODE + code.size);
        Regs got = regs_of(m.cpu);
        bool memory_ok = addr < 0 || m.memory[unsigned(addr)] == mem_out;
        // The count goes up only on a mismatch, because of the short circuit. The first eight are
        // printed and later ones stay silent, which keeps a broken opcode from flooding the log
        // with the test already failed.
        if ((got == want && memory_ok) || ++failures > 8) return;
        ADD_FAILURE() << what << "\n   before " << before << "\n   got    " << got << "\n   want   " << want
                      << (memory_ok ? ""
                                    : "\n   memory operand " + std::to_string(m.memory[unsigned(addr)]) +
                                          " want " + std::to_string(mem_out));
    }
};

// The bits of F the instruction must ignore, varied with the operands.
unsigned noise(unsigned a, unsigned b) { return (a * 7 + b * 13 + 0x5A) & 0xFE; }

// Goes through all 65,536 pairs of A and operand with both carry values, for eight operations and
// every place, which makes about 14.7 million runs. The carry varies for ADD, SUB and the logic
// operations too, so a wrong dependence on it shows.
TEST_F(Differential, EightBitAluOnEveryOperand) {
    const char* ops[] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
    for (unsigned y = 0; y < 8; ++y) {
        for (Where w : all_operands) {
            std::string what = std::string(ops[y]) + " A," + name(w);
            // Register forms start at 0x80 and immediate forms at 0xC6, both 8 apart per
            // operation: SUB, with y = 2, is 0x90 + field or 0xD6.
            unsigned base = w == Where::IMM ? 0xC6 + 8 * y : 0x80 + 8 * y;
            for (unsigned a = 0; a < 256; ++a) {
                for (unsigned b = 0; b < 256; ++b) {
                    // With A as its own operand, place() would overwrite the A just set, so only
                    // equal pairs describe a real run.
                    if (w == Where::A && b != a) continue;
                    for (unsigned k = 0; k < 2; ++k) {
                        Regs before = base_regs();
                        before.a = uint8_t(a);
                        // noise() leaves bit 0 clear, so k alone decides the carry.
                        before.f = uint8_t(noise(a, b) | k);
                        place(before, w, b);
                        Out o = ref_alu(y, a, b, k);
                        // Copied after place(), so the operand register is expected to keep its
                        // value. For a memory operand the same is asked by passing b as both the
                        // input and the expected byte.
                        Regs want = before;
                        want.a = uint8_t(o.value);
                        want.f = uint8_t(o.f);
                        int addr = in_memory(w) ? memory_address(w) : -1;
                        check(operand_code(base, w, b), before, want, addr, b, b, what);
                    }
                }
            }
        }
    }
}

// All flags clear and all set, the carry alone and everything but the carry, then two
// complementary mixes: 0xD6 is S, Z, H, P/V and N, while 0x29 is bit 5, bit 3 and C. Each flag is
// thus tried both set and clear.
const unsigned flag_inputs[] = {0x00, 0xFF, 0x01, 0xFE, 0xD6, 0x29};

TEST_F(Differential, IncAndDecOnEveryOperand) {
    for (Where w : all_operands) {
        if (w == Where::IMM) continue;
        for (unsigned dec = 0; dec < 2; ++dec) {
            std::string what = std::string(dec ? "DEC " : "INC ") + name(w);
            unsigned base = 0x04 + dec;  // INC r = 04 + 8r, DEC r = 05 + 8r
            for (unsigned v = 0; v < 256; ++v) {
                for (unsigned f : flag_inputs) {
                    Regs before = base_regs();
                    before.f = uint8_t(f);
                    place(before, w, v);
                    Out o = dec ? ref_dec(v, f) : ref_inc(v, f);
                    Regs want = before;
                    want.f = uint8_t(o.f);
                    // For a memory operand this changes nothing, and the new value is checked
                    // through the expected byte given to check() instead.
                    place(want, w, o.value);
                    Code code;
                    if (prefix(w) >= 0) code.add(unsigned(prefix(w)));
                    // Here the register field sits in bits 3 to 5, so it is multiplied by 8 and
                    // operand_code cannot be used: INC D is 0x04 + 8 * 2 = 0x14.
                    code.add(base + 8 * field(w));
                    if (w == Where::IX_MEM) code.add(IX_D);
                    if (w == Where::IY_MEM) code.add(IY_D);
                    int addr = in_memory(w) ? memory_address(w) : -1;
                    check(code, before, want, addr, v, o.value, what);
                }
            }
        }
    }
}

// Indexed by the low three bits of a CB opcode, so the order must stay that of the register field,
// with (HL) at 6.
const Where cb_operands[] = {Where::B, Where::C, Where::D,      Where::E,
                             Where::H, Where::L, Where::HL_MEM, Where::A};

// The CB group on registers and (HL): every rotate, shift, BIT, RES and SET.
TEST_F(Differential, CbGroupOnEveryOperand) {
    for (unsigned op = 0; op < 256; ++op) {
        Where w = cb_operands[op & 7];
        std::string what = "CB " + std::to_string(op) + " on " + name(w);
        for (unsigned v = 0; v < 256; ++v) {
            for (unsigned f : flag_inputs) {
                Regs before = base_regs();
                before.f = uint8_t(f);
                place(before, w, v);
                Regs want = before;
                Out o = ref_cb(op, v, f);
                unsigned result = o.value;
                want.f = uint8_t(o.f);
                place(want, w, result);
                Code code;
                code.add(0xCB);
                code.add(op);
                check(code, before, want, in_memory(w) ? HL_ADDR : -1, v, result, what);
            }
        }
    }
}

// DDCB and FDCB: the operation on (IX+d), and the result (for BIT the byte) copied into
// the register named by the low three bits.
TEST_F(Differential, IndexedCbGroupWithRegisterCopies) {
    for (unsigned pfx : {0xDD, 0xFD}) {
        for (unsigned op = 0; op < 256; ++op) {
            Where copy = cb_operands[op & 7];
            std::string what = std::to_string(pfx) + " CB d " + std::to_string(op);
            unsigned addr = pfx == 0xDD ? IX_BASE + IX_D : IY_BASE - 2;
            for (unsigned v = 0; v < 256; ++v) {
                for (unsigned f : {0x00u, 0xFFu, 0x01u, 0xD6u}) {
                    Regs before = base_regs();
                    before.f = uint8_t(f);
                    Regs want = before;
                    Out o = ref_cb(op, v, f);
                    unsigned result = o.value;
                    want.f = uint8_t(o.f);
                    // H and L here are the real registers even under a DD or FD prefix, not halves
                    // of IX or IY. Field 6 names no register to copy into.
                    if (copy != Where::HL_MEM) place(want, copy, result);
                    Code code;
                    code.add(pfx);
                    code.add(0xCB);
                    // In this group the displacement comes before the opcode, unlike the other
                    // indexed forms, where it comes last.
                    code.add(pfx == 0xDD ? IX_D : IY_D);
                    code.add(op);
                    check(code, before, want, int(addr), v, result, what);
                }
            }
        }
    }
}

TEST_F(Differential, AccumulatorRotates) {
    // Listed in the order of ref_shift's first four cases, since y picks both the opcode and the
    // model.
    const unsigned ops[] = {0x07, 0x0F, 0x17, 0x1F};  // RLCA RRCA RLA RRA = shifts 0-3
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned f : flag_inputs) {
                Regs before = base_regs();
                before.a = uint8_t(a);
                before.f = uint8_t(f);
                Out o = ref_rotate_a(y, a, f);
                Regs want = before;
                want.a = uint8_t(o.value);
                want.f = uint8_t(o.f);
                Code code;
                code.add(ops[y]);
                check(code, before, want, -1, 0, 0, "rotate " + std::to_string(ops[y]));
            }
}

// DAA, CPL, SCF, CCF and every NEG mirror over all of A and all of F.
TEST_F(Differential, AccumulatorOperationsOverAllFlags) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned f = 0; f < 256; ++f) {
            Regs before = base_regs();
            before.a = uint8_t(a);
            before.f = uint8_t(f);
            // The flags that SCF and CCF leave as they were. The entries below add bits 5 and 3
            // from A and the new carry; N is left out and so comes out clear, and CCF moves the
            // old carry into H.
            unsigned keep = f & (S | Z | PV);
            unsigned xy = a & (F5 | F3);
            struct {
                unsigned op;
                Out out;
            } single[] = {
                {0x27, ref_daa(a, f)},
                {0x2F, {a ^ 0xFF, (f & (S | Z | PV | CF)) | ((a ^ 0xFF) & (F5 | F3)) | HF | N}},
                {0x37, {a, keep | xy | CF}},
                {0x3F, {a, keep | xy | (f & CF ? HF : CF)}},
            };
            for (auto& t : single) {
                Regs want = before;
                want.a = uint8_t(t.out.value);
                want.f = uint8_t(t.out.f);
                Code code;
                code.add(t.op);
                check(code, before, want, -1, 0, 0, "opcode " + std::to_string(t.op));
            }
            for (unsigned neg : {0x44, 0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C}) {
                // NEG is modelled as 0 - A. For A = 0x80 the result is 0x80 again, with overflow
                // because +128 does not fit, and F is 0x87. For A = 0 the carry stays clear.
                Out o = ref_sub(0, a, 0);
                Regs want = before;
                want.a = uint8_t(o.value);
                want.f = uint8_t(o.f);
                Code code;
                code.add(0xED);
                code.add(neg);
                check(code, before, want, -1, 0, 0, "NEG ED " + std::to_string(neg));
            }
        }
    }
}

// 16-bit ADD HL/IX/IY,rr, ADC HL,rr and SBC HL,rr: every pair of a grid of boundary values,
// a fixed pseudo-random sample, and every value for the forms that add a register to itself.
TEST_F(Differential, SixteenBitArithmetic) {
    // Values on both sides of the places where a flag changes, such as the carry out of bit 11 at
    // 0x0FFF/0x1000 and the sign at 0x7FFF/0x8000. The 20 values make 400 pairs.
    const unsigned grid[] = {0x0000, 0x0001, 0x000F, 0x0010, 0x007F, 0x0080, 0x00FF, 0x0100, 0x07FF, 0x0800,
                             0x0FFF, 0x1000, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0x8FFF, 0xF000, 0xFFFE, 0xFFFF};
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (unsigned x : grid)
        for (unsigned v : grid) pairs.push_back({x, v});
    // A constant seed gives the same sample in every run, so a failure can be repeated.
    uint32_t state = 12345;
    auto random16 = [&state] {
        state = state * 1103515245u + 12345u;
        // The low eight bits are dropped because in a generator modulo a power of two the lowest
        // bits repeat after very short periods.
        return (state >> 8) & 0xFFFF;
    };
    for (int k = 0; k < 100000; ++k) pairs.push_back({random16(), random16()});

    enum Kind { ADD, ADC, SBC };
    struct Form {
        const char* name;
        int prefix;
        unsigned op;
        Kind kind;
        int rr;
    };  // rr: 0 BC 1 DE 2 self 3 SP
    // clang-format off
    const Form forms[] = {
        {"ADD HL,BC", -1, 0x09, ADD, 0}, {"ADD HL,DE", -1, 0x19, ADD, 1}, {"ADD HL,HL", -1, 0x29, ADD, 2},
        {"ADD HL,SP", -1, 0x39, ADD, 3}, {"ADD IX,BC", 0xDD, 0x09, ADD, 0}, {"ADD IX,DE", 0xDD, 0x19, ADD, 1},
        {"ADD IX,IX", 0xDD, 0x29, ADD, 2}, {"ADD IX,SP", 0xDD, 0x39, ADD, 3}, {"ADD IY,BC", 0xFD, 0x09, ADD, 0},
        {"ADD IY,DE", 0xFD, 0x19, ADD, 1}, {"ADD IY,IY", 0xFD, 0x29, ADD, 2}, {"ADD IY,SP", 0xFD, 0x39, ADD, 3},
        {"ADC HL,BC", 0xED, 0x4A, ADC, 0}, {"ADC HL,DE", 0xED, 0x5A, ADC, 1}, {"ADC HL,HL", 0xED, 0x6A, ADC, 2},
        {"ADC HL,SP", 0xED, 0x7A, ADC, 3}, {"SBC HL,BC", 0xED, 0x42, SBC, 0}, {"SBC HL,DE", 0xED, 0x52, SBC, 1},
        {"SBC HL,HL", 0xED, 0x62, SBC, 2}, {"SBC HL,SP", 0xED, 0x72, SBC, 3},
    };
    // clang-format on
    for (const Form& form : forms) {
        // Filled only for forms that use one register pair as both target and source. There x and
        // v cannot differ, so all 65,536 values are tried instead of the pairs.
        std::vector<std::pair<unsigned, unsigned>> self;
        if (form.rr == 2)
            for (unsigned x = 0; x < 65536; ++x) self.push_back({x, x});
        for (auto [x, v] : form.rr == 2 ? self : pairs) {
            for (unsigned k = 0; k < 2; ++k) {
                unsigned f = noise(x >> 8, v) | k;
                Regs before = base_regs();
                before.f = uint8_t(f);
                // clang-format off
                auto set_target = [&](Regs& r, unsigned value) {
                    // Used for both the starting and the expected record. The last branch serves
                    // the unprefixed forms and those under 0xED, which all work on HL.
                    if (form.prefix == 0xDD) r.ix = uint16_t(value);
                    else if (form.prefix == 0xFD) r.iy = uint16_t(value);
                    else { r.h = uint8_t(value >> 8); r.l = uint8_t(value); }
                };
                set_target(before, x);
                if (form.rr == 0) { before.b = uint8_t(v >> 8); before.c = uint8_t(v); }
                if (form.rr == 1) { before.d = uint8_t(v >> 8); before.e = uint8_t(v); }
                if (form.rr == 3) before.sp = uint16_t(v);
                // clang-format on
                Out o = form.kind == ADD   ? ref_add16(x, v, f)
                        : form.kind == ADC ? ref_adc16(x, v, k)
                                           : ref_sbc16(x, v, k);
                // Taken once the source pair is loaded, so everything but the target and F must
                // come back unchanged.
                Regs want = before;
                set_target(want, o.value);
                want.f = uint8_t(o.f);
                Code code;
                if (form.prefix >= 0) code.add(unsigned(form.prefix));
                code.add(form.op);
                check(code, before, want, -1, 0, 0, form.name);
            }
        }
    }
}

}  // namespace
