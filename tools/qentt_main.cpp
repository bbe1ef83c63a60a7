// The console translator: the driver is the whole program.
#include "translator/driver.h"

int main(int argc, char **argv)
{
    qentt(argc, argv);
}
