#pragma once
// Bounded printf into a caller's buffer, for narrow and 16-bit wide text.
// The engine parses directives itself so that narrow and wide arguments mix
// in one format: %c/%s take the buffer's character type, %C/%S the other one.
// Numeric conversions go through the C library one directive at a time.
//
// uRoom is the buffer size in characters. The result is the number of
// characters written, not counting the terminator. When the text fills the
// buffer exactly, bTerminateWhenFull replaces the last character by the
// terminator; without it the buffer is left unterminated.
//
// Never pass text from outside (a console line, a file) as the format.
#include "engine/core/Orvan_Types.h"

#include <cstdarg>

// The flag before the variable arguments is an int: va_start is undefined
// after a parameter that default promotion widens (bool, char, float).
int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, unsigned int uRoom, int bTerminateWhenFull, ...);
int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, unsigned int uRoom, int bTerminateWhenFull, ...);

int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, va_list xArgs, unsigned int uRoom, bool bTerminateWhenFull);
int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, va_list xArgs, unsigned int uRoom,
                      bool bTerminateWhenFull);

// One parsed directive.
template <typename T>
struct FmtSpecInfo
{
    T cConversion;
    i32 iPrecision; // -1 when not given
    i32 iWidth;     // -1 when not given
    u8 bAlternate;  // '#'
    u8 bSpace;      // ' '
    u8 bLeft;       // '-'
    u8 bPlus;       // '+'
    u8 bZero;       // '0'
    u8 bLongDouble; // 'L'
    u8 bShort;      // 'h'
    u8 uLong;       // 'l': 1, or 2 for "ll"
};
