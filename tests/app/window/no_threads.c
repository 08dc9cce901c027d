// Preloaded into the program by window tests: while the file that TV_NO_THREADS names exists, every
// new thread is refused as a system out of threads refuses it (EAGAIN), so that a test chooses the moment
// from which the program can start no worker.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static create_fn real = NULL;
  if (real == NULL) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  const char* flag = getenv("TV_NO_THREADS");
  if (flag != NULL && access(flag, F_OK) == 0) return EAGAIN;
  return real(thread, attr, start, arg);
}
