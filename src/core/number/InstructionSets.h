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

// The build of a hot loop for an instruction set the processor runs, from the
// loop's three builds (STEMPlain, STEMFma, STEMAvx512: GRAPH3D_LOOP_BUILDS(STEM));
// where only the plain build exists, that one.
template <class TLoop>
struct TLoopBuilds {
    TLoop Plain, Fma, Avx512;
};
template <class TLoop>
TLoop LoopBuild(TInstructionSet set, const TLoopBuilds<TLoop> &builds)
{
    return set == TInstructionSet::Avx512 ? builds.Avx512 : set == TInstructionSet::Avx2Fma ? builds.Fma : builds.Plain;
}
#if GRAPH3D_X86_BUILDS
#define GRAPH3D_LOOP_BUILDS(stem) TLoopBuilds<decltype(&stem##Plain)>{stem##Plain, stem##Fma, stem##Avx512}
#else
#define GRAPH3D_LOOP_BUILDS(stem) TLoopBuilds<decltype(&stem##Plain)>{stem##Plain, stem##Plain, stem##Plain}
#endif
