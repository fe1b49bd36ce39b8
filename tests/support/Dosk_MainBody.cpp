// The program's body, without its entry, for the tests that run it.
#define DOSK_NO_MAIN 1
#include "program/main.cpp"
