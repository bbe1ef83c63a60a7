/*
 * The GUI virtual machine `wveqentx`: the virtual machine of veqentx with
 * the console layer, so that a program's standard output and error show
 * in a console window that waits for a key when the program ends.
 */
#include "runtime/interp.h"
#include "tools/wconsole.h"

int main(int argc, char **argv)
{
    console_start(false);
    qentx(argc, argv);
}
