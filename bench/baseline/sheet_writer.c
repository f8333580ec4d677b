/* The least a valid run can do: start, open the printer file, hand it the 3,363 bytes of a drill
 * sheet with one write(2) each, close it and exit. The bytes are those of a real sheet, built in
 * as `SHEET_BYTES` by the build (sheet_bytes.h). */
#include <fcntl.h>
#include <unistd.h>

#include "sheet_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return 1;
  }
  for (unsigned long i = 0; i < sizeof SHEET_BYTES; ++i) {
    if (write(fd, &SHEET_BYTES[i], 1) != 1) {
      return 1;
    }
  }
  return close(fd) == 0 ? 0 : 1;
}
