#include "Arith.h"

#include <cfenv>
#if !GRAPH3D_SOFT_EXTENDED
#include <fpu_control.h>
#endif

void RaiseMathError(const char *message)
{
    throw EMathError(message);
}

void SetFloatingPointMode()
{
    std::fesetround(FE_TONEAREST);
#if !GRAPH3D_SOFT_EXTENDED
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(cw);
#endif
}
