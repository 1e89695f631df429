/*
 * Prints the ANSI and OEM code pages, three 256-byte tables in hex (char-to-OEM, OEM-to-char and
 * upper case, each indexed by byte value) and a collation matrix.
 */
#include <stdio.h>
#include <windows.h>
/* Dumps Windows' own 1251<->866 conversions, upper-casing and single-character collation. */
int main(void) {
  printf("ACP %u OEMCP %u\n", GetACP(), GetOEMCP());
  char in[256], out[256];
  for (int i = 0; i < 256; i++) in[i] = (char)i;
  /* Each conversion starts from a fresh identity buffer, so byte i of the output is the result for
     byte i. */
  memcpy(out, in, 256);
  CharToOemBuffA(in, out, 256);
  printf("CharToOem");
  for (int i = 0; i < 256; i++) printf(" %02X", (unsigned char)out[i]);
  printf("\n");
  memcpy(out, in, 256);
  OemToCharBuffA(in, out, 256);
  printf("OemToChar");
  for (int i = 0; i < 256; i++) printf(" %02X", (unsigned char)out[i]);
  printf("\n");
  memcpy(out, in, 256);
  /* Byte 0 is left as it is, and only bytes 1 to 255 are upper-cased. */
  CharUpperBuffA(out + 1, 255);
  printf("CharUpper");
  for (int i = 0; i < 256; i++) printf(" %02X", (unsigned char)out[i]);
  printf("\n");
  /* collation: compare "a"+c+"b" forms pairwise to rank single characters */
  printf("Compare\n");
  /* Row i and column j hold '1', '2' or '3' for less, equal or greater when single characters i
     and j are compared; byte 0 is left out. */
  for (int i = 1; i < 256; i++) {
    for (int j = 1; j < 256; j++) {
      char a[2] = {(char)i, 0}, b[2] = {(char)j, 0};
      int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, 1, b, 1);
      putchar('0' + r);
    }
    putchar('\n');
  }
  return 0;
}
