// Preloaded into the program by window tests: while the file that TV_NO_THREADS names exists, new
// threads are refused as a system out of threads refuses them (EAGAIN), so that a test chooses the moment
// from which the program can start no worker. A number N in the file lets N threads started since it
// appeared run at once, as a limit on a user's threads does: one is refused while N of them still run,
// and one that ends makes room for another.
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's own switch
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// Threads started while the file existed that still run.
static long g_running = 0;

struct start_args {
  void* (*start)(void*);
  void* arg;
};

static void thread_ended(void* unused) {
  (void)unused;
  pthread_mutex_lock(&g_lock);
  --g_running;
  pthread_mutex_unlock(&g_lock);
}

static void* counted_start(void* p) {
  struct start_args args = *(struct start_args*)p;
  free(p);
  void* result = NULL;
  pthread_cleanup_push(thread_ended, NULL);
  result = args.start(args.arg);
  pthread_cleanup_pop(1);
  return result;
}

// The number in the file `flag`: 0 when it holds none.
static long allowed_by(const char* flag) {
  long allowed = 0;
  FILE* f = fopen(flag, "r");
  if (f == NULL) return 0;
  if (fscanf(f, "%ld", &allowed) != 1) allowed = 0;
  fclose(f);
  return allowed;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static create_fn real = NULL;
  if (real == NULL) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  const char* flag = getenv("TV_NO_THREADS");
  if (flag == NULL || access(flag, F_OK) != 0) return real(thread, attr, start, arg);
  const long allowed = allowed_by(flag);
  pthread_mutex_lock(&g_lock);
  const int refused = g_running >= allowed;
  if (!refused) ++g_running;
  pthread_mutex_unlock(&g_lock);
  if (refused) return EAGAIN;
  struct start_args* args = malloc(sizeof *args);
  int status = EAGAIN;
  if (args != NULL) {
    args->start = start;
    args->arg = arg;
    status = real(thread, attr, counted_start, args);
    if (status != 0) free(args);
  }
  if (status != 0) thread_ended(NULL);
  return status;
}
