/*
 * Hands the command line to runDarvel and returns its exit code.
 */
#include "darvelapp.h"

int main(int argc, char* argv[])
{
    return darvel::app::runDarvel(argc, argv);
}
