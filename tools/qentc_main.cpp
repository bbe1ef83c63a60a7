// The program entry of the compiler to C.
#include "compiler/options.h"

int main(int argc, char **argv)
{
    return qc::compiler_main(argc, argv);
}
