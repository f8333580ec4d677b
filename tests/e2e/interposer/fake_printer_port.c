/*
 * A parallel printer port that is not there, for the end-to-end tests: preloaded into drillpad
 * (LD_PRELOAD), it makes one path open as a printer port and injects faults into its writes.
 *
 * The path opens /dev/null, a real character device, and fstat reports the parallel printer's
 * device number, so the program treats it as a printer port and sends it the LP ioctls, which
 * are answered here. Configuration, from the environment:
 *
 *   FAKE_LP_PATH        the path that opens the fake port (required)
 *   FAKE_LP_OUTPUT      file that receives every byte the port accepts (required)
 *   FAKE_LP_LOG         file that receives one line per event: "open", "LPABORT 1",
 *                       "LPGETSTATUS", "fail EIO", "close writes=W bytes=B waited=Tms" (T:
 *                       the time the fast clock skipped), ...
 *   FAKE_LP_OPEN_ERROR  errno name with which the open fails
 *   FAKE_LP_FAIL_AT     0-based number of the byte whose write fails
 *   FAKE_LP_ERROR       errno name of that failure, or ZERO for a write that takes nothing
 *   FAKE_LP_TIMES       how many tries fail (open or write); unset: every one
 *   FAKE_LP_CLOSE_ERROR errno name with which the close fails (the descriptor is closed)
 *   FAKE_LP_STATUS      the status byte LPGETSTATUS gives (e.g. 0x30); unset: it fails (EIO)
 *   FAKE_LP_POLL        "ready": poll always says there is room (as a driver without poll does)
 *   FAKE_LP_FAST_CLOCK  "1": poll and nanosleep return at once and move CLOCK_MONOTONIC on by
 *                       the time they would have waited, so a 30-second deadline passes at once
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define PARALLEL_PRINTER_MAJOR 6
#define WRITE_TAKES_NOTHING (-1)

static int fake_fd = -1;
static int output_fd = -1;
static int log_fd = -1;
static long bytes_accepted;
static long write_calls;
static long failures_left = -1; /* -1: without end */
static long open_failures_left = -1;
static long long clock_offset_ns;

static const struct {
  const char* name;
  int value;
} ERRNO_NAMES[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},
    {"ENODEV", ENODEV}, {"ENXIO", ENXIO},
    {"EAGAIN", EAGAIN}, {"EINTR", EINTR},
    {"EPIPE", EPIPE},   {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EROFS", EROFS},
    {"EBUSY", EBUSY},   {"ENOENT", ENOENT},
    {"EINVAL", EINVAL}, {"ZERO", WRITE_TAKES_NOTHING},
};

static void* next_symbol(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == NULL) {
    abort();
  }
  return symbol;
}

/* The C library's own function behind ours; copied, as ISO C has no cast from void* to it. */
#define LOOK_UP(function, name)                  \
  do {                                           \
    if ((function) == NULL) {                    \
      void* found = next_symbol(name);           \
      memcpy(&(function), &found, sizeof found); \
    }                                            \
  } while (0)

static int real_open(const char* path, int flags, mode_t mode) {
  static int (*next)(const char*, int, ...);
  LOOK_UP(next, "open");
  return next(path, flags, mode);
}

static ssize_t real_write(int fd, const void* buffer, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  LOOK_UP(next, "write");
  return next(fd, buffer, count);
}

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL && value[0] != '\0' ? value : NULL;
}

static const char* errno_name(int value) {
  for (size_t i = 0; i < sizeof ERRNO_NAMES / sizeof ERRNO_NAMES[0]; ++i) {
    if (ERRNO_NAMES[i].value == value) {
      return ERRNO_NAMES[i].name;
    }
  }
  return "?";
}

static int errno_setting(const char* name) {
  const char* value = setting(name);
  if (value == NULL) {
    return 0;
  }
  for (size_t i = 0; i < sizeof ERRNO_NAMES / sizeof ERRNO_NAMES[0]; ++i) {
    if (strcmp(ERRNO_NAMES[i].name, value) == 0) {
      return ERRNO_NAMES[i].value;
    }
  }
  abort(); /* a test asked for something this port cannot do */
}

static long number_setting(const char* name, long otherwise) {
  const char* value = setting(name);
  return value != NULL ? strtol(value, NULL, 0) : otherwise;
}

static void log_event(const char* format, ...) {
  if (log_fd < 0) {
    return;
  }
  char line[128];
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(line, sizeof line - 1, format, arguments);
  va_end(arguments);
  if (length > 0) {
    size_t size = (size_t)length < sizeof line - 1 ? (size_t)length : sizeof line - 2;
    line[size++] = '\n';
    real_write(log_fd, line, size);
  }
}

static int is_fake_path(const char* path) {
  const char* fake = setting("FAKE_LP_PATH");
  return fake != NULL && path != NULL && strcmp(path, fake) == 0;
}

static int open_fake(int flags, mode_t mode) {
  const int append = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (log_fd < 0 && setting("FAKE_LP_LOG") != NULL) {
    log_fd = real_open(setting("FAKE_LP_LOG"), append, 0644);
  }
  if (open_failures_left < 0 && setting("FAKE_LP_OPEN_ERROR") != NULL) {
    open_failures_left = number_setting("FAKE_LP_TIMES", -1);
  }
  const int open_error = errno_setting("FAKE_LP_OPEN_ERROR");
  if (open_error != 0 && open_failures_left != 0) {
    if (open_failures_left > 0) {
      --open_failures_left;
    }
    log_event("open fails %s", errno_name(open_error));
    errno = open_error;
    return -1;
  }
  if (output_fd < 0) {
    output_fd = real_open(setting("FAKE_LP_OUTPUT"), append | O_TRUNC, 0644);
  }
  failures_left = number_setting("FAKE_LP_TIMES", -1);
  fake_fd = real_open("/dev/null", flags, mode);
  log_event("open");
  return fake_fd;
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return is_fake_path(path) ? open_fake(flags, mode) : real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return is_fake_path(path) ? open_fake(flags, mode) : real_open(path, flags, mode);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (fd < 0 || fd != fake_fd) {
    return real_write(fd, buffer, count);
  }
  ++write_calls;
  const int error = errno_setting("FAKE_LP_ERROR");
  if (error != 0 && bytes_accepted == number_setting("FAKE_LP_FAIL_AT", -1) && failures_left != 0) {
    if (failures_left > 0) {
      --failures_left;
    }
    log_event("fail %s", errno_name(error));
    if (error == WRITE_TAKES_NOTHING) {
      return 0;
    }
    errno = error;
    return -1;
  }
  const ssize_t written = real_write(output_fd, buffer, count);
  if (written > 0) {
    bytes_accepted += written;
  }
  return written;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (fd >= 0 && fd == fake_fd) {
    if (request == LPABORT) {
      log_event("LPABORT %d", (int)(long)argument);
      return 0;
    }
    if (request == LPGETSTATUS) {
      log_event("LPGETSTATUS");
      const long status = number_setting("FAKE_LP_STATUS", -1);
      if (status < 0) {
        errno = EIO;
        return -1;
      }
      *(int*)argument = (int)status;
      return 0;
    }
  }
  static int (*next)(int, unsigned long, ...);
  LOOK_UP(next, "ioctl");
  return next(fd, request, argument);
}

static void as_printer_port(int fd, struct stat* info) {
  if (fd >= 0 && fd == fake_fd) {
    info->st_rdev = makedev(PARALLEL_PRINTER_MAJOR, 0);
  }
}

int fstat(int fd, struct stat* info) {
  static int (*next)(int, struct stat*);
  LOOK_UP(next, "fstat");
  const int result = next(fd, info);
  if (result == 0) {
    as_printer_port(fd, info);
  }
  return result;
}

int fstat64(int fd, struct stat64* info) {
  static int (*next)(int, struct stat64*);
  LOOK_UP(next, "fstat64");
  const int result = next(fd, info);
  if (result == 0 && fd >= 0 && fd == fake_fd) {
    info->st_rdev = makedev(PARALLEL_PRINTER_MAJOR, 0);
  }
  return result;
}

int close(int fd) {
  static int (*next)(int);
  LOOK_UP(next, "close");
  if (fd >= 0 && fd == fake_fd) {
    log_event("close writes=%ld bytes=%ld waited=%lldms", write_calls, bytes_accepted,
              clock_offset_ns / 1000000LL);
    fake_fd = -1;
    const int error = errno_setting("FAKE_LP_CLOSE_ERROR");
    if (error != 0) {
      next(fd);
      errno = error;
      return -1;
    }
  }
  return next(fd);
}

static int fast_clock(void) {
  const char* value = setting("FAKE_LP_FAST_CLOCK");
  return value != NULL && strcmp(value, "1") == 0;
}

/* The C library declares poll's array write-only, which it is not: the caller fills in fd. */
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
int poll(struct pollfd* entries, nfds_t count, int timeout_ms) {
  if (count == 1 && entries[0].fd >= 0 && entries[0].fd == fake_fd) {
    const char* mode = setting("FAKE_LP_POLL");
    if (mode != NULL && strcmp(mode, "ready") == 0) {
      entries[0].revents = POLLOUT;
      return 1;
    }
    if (fast_clock()) {
      clock_offset_ns += (long long)timeout_ms * 1000000LL;
      entries[0].revents = 0;
      return 0;
    }
  }
  static int (*next)(struct pollfd*, nfds_t, int);
  LOOK_UP(next, "poll");
  return next(entries, count, timeout_ms);
}

int nanosleep(const struct timespec* length, struct timespec* left) {
  if (fake_fd >= 0 && fast_clock()) {
    clock_offset_ns += (long long)length->tv_sec * 1000000000LL + length->tv_nsec;
    return 0;
  }
  static int (*next)(const struct timespec*, struct timespec*);
  LOOK_UP(next, "nanosleep");
  return next(length, left);
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  static int (*next)(clockid_t, struct timespec*);
  LOOK_UP(next, "clock_gettime");
  const int result = next(clock, now);
  if (result == 0 && clock == CLOCK_MONOTONIC && clock_offset_ns != 0) {
    long long ns = (long long)now->tv_nsec + clock_offset_ns % 1000000000LL;
    now->tv_sec += (time_t)(clock_offset_ns / 1000000000LL + ns / 1000000000LL);
    now->tv_nsec = (long)(ns % 1000000000LL);
  }
  return result;
}
