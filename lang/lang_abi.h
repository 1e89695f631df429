/* The exports of a Tarnel language library: plain C functions, looked up by name.
   Every text passes as a counted string in a 256-byte buffer: byte 0 is the length
   (0..255), bytes 1..length the Windows-1251 characters. Out buffers belong to the
   caller, which zeroes them first; in texts are counted strings the caller fills.
   lang/README.md tells which export carries which role. */
#ifndef TARNEL_LANG_ABI_H
#define TARNEL_LANG_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char TLangStr[256];

/* 1  */ typedef void (*TLangGetStringFn)(int32_t group, int32_t index, unsigned char* out);
/* 2  */ typedef void (*TLangGetLanguageIDFn)(unsigned char* out);
/* 3  */ typedef void (*TLangGetLanguageDirFn)(unsigned char* out);
/* 4  */ typedef void (*TLangGetHelpFileNameFn)(uint8_t kind, unsigned char* out);
/* 15 */ typedef void (*TLangGetDateFormatFn)(uint8_t kind, unsigned char* out);
/* 7, 8, 9, 14: one date text to another */
typedef void (*TLangDateConvertFn)(const unsigned char* in, unsigned char* out);
/* 10, 11, 12: a text without input */
typedef void (*TLangDateTextFn)(unsigned char* out);
/* 13: nonzero when the display text is a valid date */
typedef int32_t (*TLangDateIsTrueFn)(const unsigned char* in);

#ifdef __cplusplus
}
#endif

#endif
