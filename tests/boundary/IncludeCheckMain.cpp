/*
 * Runs the include check on argv past the program name.
 */
#include "IncludeCheck.h"

#include <iostream>

int main(int argc, char** argv)
{
    return vorlan::boundary::runIncludeCheck({ argv + 1, argv + argc }, std::cout);
}
