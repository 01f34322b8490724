// graph3d: draws z = cos(4x^2 + 2y^2) * exp(-(x^2 + y^2)) as a wire mesh.
#include "Program.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv);
}
