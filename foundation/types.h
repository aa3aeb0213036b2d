// Basic value types shared by every module of the library.
#pragma once

#include <cstdint>

// The library's truth value: one byte, 0 false and any other value true.
typedef unsigned char Boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A position in a list, 0 for the first member.
typedef uint32_t Ordinal;

// The type code of a pixel layout.
typedef int32_t Otype;
