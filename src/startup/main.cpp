#include "startup/run_program.hpp"

// Entry point; start-up proper lives in the startup library.
int main(int argc, char** argv) {
    return ko::startup::run_program(argc, argv);
}
