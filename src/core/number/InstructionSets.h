#pragma once
// The instruction sets the hot loops (the surface grid's, the pixels') are
// built for, and which of them this processor runs. On x86-64 each loop is
// compiled three times: for every processor, for AVX2 with fused
// multiply-add, and for AVX-512 (x86-64-v4); elsewhere once.

enum class TInstructionSet { Avx512, Avx2Fma, Plain };

// The builds this processor runs, fastest first; Plain is always there, last.
struct TInstructionSets {
    TInstructionSet sets[3];
    int count = 0;
};
const TInstructionSets &ProcessorInstructionSets();

const char *InstructionSetName(TInstructionSet set); // "avx-512", "avx2-fma", "plain"
