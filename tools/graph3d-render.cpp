// graph3d-render: the program's non-interactive twin (see --help).
#include "Arith.h"
#include "RenderCommand.h"

#include <iostream>

int main(int argc, char **argv)
{
    SetFloatingPointMode();
    return RenderMain(argc, argv, std::cout, std::cerr);
}
