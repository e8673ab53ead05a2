/* Preloaded into qrfconvert by the trace test: an open with O_TMPFILE fails with EOPNOTSUPP, as on a file
   system without unnamed files, so that the program falls back to its named temporary. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

/* These match the C library's open and openat, where the mode arrives only as a trailing variadic
   argument. */
typedef int (*OpenFn)(const char *, int, ...);
typedef int (*OpenAtFn)(int, const char *, int, ...);

/* O_TMPFILE is a multi-bit mask that includes O_DIRECTORY's bit, so the whole mask must match. A
   plain nonzero test would also refuse ordinary opens of directories with O_DIRECTORY. */
static int Refused(int flags)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        /* Sets errno and returns 1 as a yes/no answer. The wrappers then return -1, so the caller
           sees an ordinary failed open. */
        errno = EOPNOTSUPP;
        return 1;
    }
    return 0;
}

/* The mode argument exists only with O_CREAT or O_TMPFILE. Reading it otherwise would fetch an
   argument the caller never passed, so 0 is used instead. The caller must have started args
   already. */
static mode_t ModeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

/* The real function is looked up on every call with dlsym(RTLD_NEXT), which finds the next
   definition after this preloaded library. The cast through void** stores that data pointer in a
   function-pointer variable. The mode is always passed, and it is 0 when the caller gave none. */
#define KLV_OPEN(name)                                                                                       \
    int name(const char *path, int flags, ...)                                                               \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = ModeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if (Refused(flags))                                                                                  \
            return -1;                                                                                       \
        OpenFn real;                                                                                         \
        *(void **)(&real) = dlsym(RTLD_NEXT, #name);                                                         \
        return real(path, flags, mode);                                                                      \
    }
/* The same wrapper for the directory-relative forms, which take the directory descriptor first and
   pass it through unchanged. */
#define KLV_OPENAT(name)                                                                                     \
    int name(int dir, const char *path, int flags, ...)                                                      \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = ModeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if (Refused(flags))                                                                                  \
            return -1;                                                                                       \
        OpenAtFn real;                                                                                       \
        *(void **)(&real) = dlsym(RTLD_NEXT, #name);                                                         \
        return real(dir, path, flags, mode);                                                                 \
    }

/* Both the plain and the 64 names are defined, because the program or its C library may call
   either symbol. */
KLV_OPEN(open)
KLV_OPEN(open64)
KLV_OPENAT(openat)
KLV_OPENAT(openat64)
