/* The least the usage path can do: start, write the seven lines of the usage text on standard
 * output and exit. The output is unbuffered and byte by byte, as the program's console is: one
 * write(2) per byte. */
#include <unistd.h>

static const char USAGE[] =
    "Usage:  DRILLPAD t\r\n"
    "Acceptable values for t are:\r\n"
    "   1 for addition\r\n"
    "   2 for subtraction\r\n"
    "   3 for multiplication\r\n"
    "   4 for division\r\n"
    "   5 for mixed\r\n";

int main(void) {
  for (unsigned long i = 0; i < sizeof USAGE - 1; ++i) {
    (void)!write(1, &USAGE[i], 1);
  }
  return 2;
}
