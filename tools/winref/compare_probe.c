/*
 * Prints 3000 lines, each with two short random byte strings in hex and Windows' case-insensitive
 * comparison of them as -1, 0 or 1. The fixed seed gives the same pairs on every run.
 */
#include <stdio.h>
#include <windows.h>
/* Random pairs of short 1251 texts and Windows' case-insensitive comparison of them. */
static unsigned seed = 7;
static unsigned rnd(void) {
  seed = seed * 1103515245u + 12345u;
  /* A linear congruential step whose low 8 bits are dropped before use. */
  return (seed >> 8);
}
int main(void) {
  const unsigned char alpha[] = {'a',  'B',  'c',  '-',  '\'', ' ',  '1',  '9', 0xC0, 0xE0, 0xC5,
                                 0xE5, 0xA8, 0xB8, 0xDF, 0xFF, 0xB2, 0xB3, '.', '_',  0x96, 'z'};
  int na = sizeof alpha;
  for (int k = 0; k < 3000; k++) {
    char a[8], b[8];
    int la = 1 + rnd() % 5, lb = 1 + rnd() % 5;
    for (int i = 0; i < la; i++) a[i] = alpha[rnd() % na];
    for (int i = 0; i < lb; i++) b[i] = alpha[rnd() % na];
    /* Every third pair is a copy of the first string with one position replaced, so nearly equal
       pairs occur often. */
    if (k % 3 == 0) {
      lb = la;
      memcpy(b, a, la);
      b[rnd() % lb] = alpha[rnd() % na];
    }
    int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, la, b, lb);
    for (int i = 0; i < la; i++) printf("%02X", (unsigned char)a[i]);
    printf(" ");
    for (int i = 0; i < lb; i++) printf("%02X", (unsigned char)b[i]);
    /* CompareStringA returns 1, 2 or 3 for less, equal or greater, so subtracting 2 prints -1, 0
       or 1. */
    printf(" %d\n", r - 2);
  }
  return 0;
}
