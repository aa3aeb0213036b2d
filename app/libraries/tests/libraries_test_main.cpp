/*
 * Hands the command line to the shared test runner under the name libraries.
 */
#include "app/afx/tests/app_test_main.h"

int main(int argc, char **argv) { return runAppTests(argc, argv, "libraries"); }
