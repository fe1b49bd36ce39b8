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
#include <string>

// The flag before the variable arguments is an int: va_start is undefined
// after a parameter that default promotion widens (bool, char, float).
int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, unsigned int uRoom, int bTerminateWhenFull, ...);
int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, unsigned int uRoom, int bTerminateWhenFull, ...);

int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, va_list xArgs, unsigned int uRoom, bool bTerminateWhenFull);
int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, va_list xArgs, unsigned int uRoom,
                      bool bTerminateWhenFull);

// The whole text, however long: formatted again into a larger buffer while
// it fills the one it has (up to a mebibyte of characters).
std::string Orvan_PrintfToString(const char* pFormat, va_list xArgs);
std::u16string Orvan_PrintfToString(const Orvan_WChar* pFormat, va_list xArgs);
// The same for the C library's own formats (vsnprintf).
std::string Orvan_FormatWhole(const char* pFormat, va_list xArgs);
// Whole text in the other character type, as "%S" converts it: bytes as
// Latin-1, wide characters beyond a byte as '?'. Null gives empty text.
std::string Orvan_Narrowed(const Orvan_WChar* pszText);
std::u16string Orvan_Widened(const char* pszText);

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
