#include "InstructionSets.h"

namespace {

TInstructionSets Detect()
{
    TInstructionSets s;
#if GRAPH3D_X86_BUILDS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd"))
        s.sets[s.count++] = TInstructionSet::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        s.sets[s.count++] = TInstructionSet::Avx2Fma;
#endif
    s.sets[s.count++] = TInstructionSet::Plain;
    return s;
}

} // namespace

const TInstructionSets &ProcessorInstructionSets()
{
    static const TInstructionSets sets = Detect();
    return sets;
}

const char *InstructionSetName(TInstructionSet set)
{
    switch (set) {
    case TInstructionSet::Avx512:
        return "avx-512";
    case TInstructionSet::Avx2Fma:
        return "avx2-fma";
    case TInstructionSet::Plain:
        break;
    }
    return "plain";
}
