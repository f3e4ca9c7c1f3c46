// Speed of the CPU core: cpu_execute in slices of 10,000 T-states over fixed Z80 code,
// reported as emulated MHz (T-states per microsecond). Five kernels (ALU loop, block
// moves, index-register code, CB bit operations, calls and returns), each on its own and
// all five in turn as the mix.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "machine/cpu_state.h"
#include "z80/z80.h"

namespace {

constexpr uint16_t ORG = 0x0100;
constexpr uint16_t BUFFER = 0x8000;  // 256 bytes of varied data
constexpr uint16_t TARGET = 0x9000;  // block-move destination
constexpr uint16_t TABLE = 0xA000;   // index-register records
constexpr uint16_t STACK = 0xF000;
constexpr uint32_t SLICE = 10000;

// Hand-assembled code: bytes, with the current address for jumps back to a label.
struct Code {
    std::vector<uint8_t> bytes;
    uint16_t here() const { return uint16_t(ORG + bytes.size()); }
    void emit(std::initializer_list<unsigned> list) {
        for (unsigned b : list) bytes.push_back(uint8_t(b));
    }
    void word(unsigned op, unsigned nn) { emit({op, nn & 0xFF, nn >> 8}); }
    // JR/DJNZ back to a label.
    void back(unsigned op, uint16_t label) { emit({op, unsigned(label - (here() + 2)) & 0xFF}); }
    // JR forward: returns the offset byte's position, patched by land().
    size_t forward(unsigned op) {
        emit({op, 0});
        return bytes.size() - 1;
    }
    void land(size_t at) { bytes[at] = uint8_t(bytes.size() - (at + 1)); }
};

struct Kernels {
    uint16_t alu, block, index, bits, calls;
};

// clang-format off
Kernels assemble_kernels(Code& c) {
    Kernels k{};

    // Eight-bit arithmetic over the buffer, writing each result back.
    k.alu = c.here();
    c.word(0x21, BUFFER);  // LD HL,BUFFER
    c.emit({0x06, 0x00});  // LD B,0 (256 passes)
    c.emit({0x0E, 0x5A});  // LD C,5A
    c.emit({0xAF});        // XOR A
    uint16_t alu_loop = c.here();
    c.emit({0x86,          // ADD A,(HL)
            0xA9,          // XOR C
            0x57,          // LD D,A
            0x95,          // SUB L
            0xE6, 0x7F,    // AND 7F
            0xB2,          // OR D
            0x8B,          // ADC A,E
            0xFE, 0x40,    // CP 40
            0x99,          // SBC A,C
            0x1C,          // INC E
            0x15,          // DEC D
            0x77,          // LD (HL),A
            0x23});        // INC HL
    c.back(0x10, alu_loop);  // DJNZ
    c.emit({0xC9});          // RET

    // Block moves and a block search.
    k.block = c.here();
    c.word(0x21, BUFFER);        // LD HL,BUFFER
    c.word(0x11, TARGET);        // LD DE,TARGET
    c.word(0x01, 64);            // LD BC,64
    c.emit({0xED, 0xB0});        // LDIR
    c.word(0x21, TARGET + 63);   // LD HL,TARGET+63
    c.word(0x11, TARGET + 127);  // LD DE,TARGET+127
    c.word(0x01, 32);            // LD BC,32
    c.emit({0xED, 0xB8});        // LDDR
    c.word(0x21, TARGET);        // LD HL,TARGET
    c.word(0x01, 128);           // LD BC,128
    c.emit({0x3E, 0xFF});        // LD A,FF (absent: searches all 128)
    c.emit({0xED, 0xB1});        // CPIR
    c.word(0x21, BUFFER);        // LD HL,BUFFER
    c.word(0x11, TARGET + 128);  // LD DE,TARGET+128
    for (int n = 0; n < 8; ++n) c.emit({0xED, 0xA0});  // LDI x8
    c.emit({0xC9});                                    // RET

    // Records through IX and IY.
    k.index = c.here();
    c.emit({0xDD, 0x21, TABLE & 0xFF, TABLE >> 8});    // LD IX,TABLE
    c.emit({0xFD, 0x21, BUFFER & 0xFF, BUFFER >> 8});  // LD IY,BUFFER
    c.emit({0x06, 0x20});                              // LD B,32
    uint16_t index_loop = c.here();
    c.emit({0xDD, 0x7E, 0x00,   // LD A,(IX+0)
            0xFD, 0x86, 0x01,   // ADD A,(IY+1)
            0xDD, 0x77, 0x02,   // LD (IX+2),A
            0xDD, 0x34, 0x03,   // INC (IX+3)
            0xFD, 0x4E, 0x05,   // LD C,(IY+5)
            0xA9,               // XOR C
            0xDD, 0xBE, 0x04,   // CP (IX+4)
            0xDD, 0x23,         // INC IX
            0xDD, 0x23,         // INC IX
            0xFD, 0x23});       // INC IY
    c.back(0x10, index_loop);   // DJNZ
    c.emit({0xC9});             // RET

    // Bit tests, sets, resets, rotates and shifts.
    k.bits = c.here();
    c.word(0x21, BUFFER);  // LD HL,BUFFER
    c.emit({0x06, 0x40});  // LD B,64
    uint16_t bits_loop = c.here();
    c.emit({0xCB, 0x46});          // BIT 0,(HL)
    size_t skip = c.forward(0x28); // JR Z,skip
    c.emit({0xCB, 0xFE});          // SET 7,(HL)
    c.land(skip);
    c.emit({0xCB, 0x8E,   // RES 1,(HL)
            0x7E,         // LD A,(HL)
            0xCB, 0x07,   // RLC A
            0xCB, 0x3F,   // SRL A
            0xCB, 0x5F,   // BIT 3,A
            0xCB, 0x11,   // RL C
            0xCB, 0x23,   // SLA E
            0xCB, 0xD7,   // SET 2,A
            0x77,         // LD (HL),A
            0x23});       // INC HL
    c.back(0x10, bits_loop);  // DJNZ
    c.emit({0xC9});           // RET

    // Calls and returns, two levels deep, with pushes and a conditional call.
    uint16_t leaf = c.here();
    c.emit({0xB7,         // OR A
            0xC0,         // RET NZ
            0x3C,         // INC A
            0xC9});       // RET
    uint16_t middle = c.here();
    c.emit({0xE5});          // PUSH HL
    c.word(0xCD, leaf);      // CALL leaf
    c.emit({0xE1});          // POP HL
    c.emit({0xC9});          // RET
    k.calls = c.here();
    c.emit({0x06, 0x10});    // LD B,16
    uint16_t calls_loop = c.here();
    c.word(0xCD, leaf);      // CALL leaf
    c.word(0xC4, leaf);      // CALL NZ,leaf
    c.emit({0xC5});          // PUSH BC
    c.word(0xCD, middle);    // CALL middle
    c.emit({0xC1});          // POP BC
    c.emit({0xAF});          // XOR A
    c.back(0x10, calls_loop);  // DJNZ
    c.emit({0xC9});            // RET
    return k;
}
// clang-format on

struct Program {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536, 0);
    uint16_t start = 0, end = 0;
};

// The kernels, then a main loop that calls the chosen ones for ever.
Program make_program(bool alu, bool block, bool index, bool bits, bool calls) {
    Code c;
    Kernels k = assemble_kernels(c);
    Program p;
    p.start = c.here();
    if (alu) c.word(0xCD, k.alu);
    if (block) c.word(0xCD, k.block);
    if (index) c.word(0xCD, k.index);
    if (bits) c.word(0xCD, k.bits);
    if (calls) c.word(0xCD, k.calls);
    c.word(0xC3, p.start);  // JP main
    p.end = c.here();
    for (size_t n = 0; n < c.bytes.size(); ++n) p.memory[ORG + n] = c.bytes[n];
    uint32_t state = 2024;
    for (unsigned n = 0; n < 256; ++n) {
        state = state * 1103515245u + 12345u;
        p.memory[BUFFER + n] = uint8_t(state >> 16);
    }
    return p;
}

void run_program(benchmark::State& state, Program program) {
    CpuState cpu{};
    cpu.mem = program.memory.data();
    cpu.pc = program.start;
    cpu.sp = STACK;
    uint64_t total = 0;
    bool halted = false;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cpu.budget = SLICE;
        halted |= cpu_execute(&cpu) == SliceEnd::HALT;
        total += cpu.tstates;
    }
    double elapsed_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    // The code never halts and never leaves its own bytes or unbalances its stack.
    if (halted || cpu.pc < ORG || cpu.pc >= program.end || cpu.sp > STACK || cpu.sp < STACK - 16)
        state.SkipWithError("the benchmark program went astray");
    // Emulated MHz: T-states per microsecond of host time (shown with an SI prefix, so
    // "3.1k" is 3,100 MHz).
    state.counters["emulated_MHz"] = double(total) / elapsed_us;
}

void BM_Mix(benchmark::State& state) { run_program(state, make_program(true, true, true, true, true)); }
void BM_AluLoop(benchmark::State& state) {
    run_program(state, make_program(true, false, false, false, false));
}
void BM_BlockMoves(benchmark::State& state) {
    run_program(state, make_program(false, true, false, false, false));
}
void BM_IndexRegisters(benchmark::State& state) {
    run_program(state, make_program(false, false, true, false, false));
}
void BM_BitOperations(benchmark::State& state) {
    run_program(state, make_program(false, false, false, true, false));
}
void BM_CallsAndReturns(benchmark::State& state) {
    run_program(state, make_program(false, false, false, false, true));
}

BENCHMARK(BM_Mix);
BENCHMARK(BM_AluLoop);
BENCHMARK(BM_BlockMoves);
BENCHMARK(BM_IndexRegisters);
BENCHMARK(BM_BitOperations);
BENCHMARK(BM_CallsAndReturns);

}  // namespace

BENCHMARK_MAIN();
