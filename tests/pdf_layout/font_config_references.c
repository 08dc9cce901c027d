// Preloaded into a test's child program: counts the references to the font configurations that the
// program itself creates (FcConfigCreate), as pango takes (FcConfigReference) and gives them back
// (FcConfigDestroy), and at the end writes to the file that TV_FC_REFERENCES names how many of them
// were still referenced. On GLib's threads (pango's font matching), which give their references back
// after the result they were started for has been delivered, each FcConfigDestroy comes
// TV_SLOW_GLIB_THREADS_MS milliseconds late, so that such a thread still holds its references when the
// thread that started it ends.
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's own switch
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct _FcConfig FcConfig;  // NOLINT(bugprone-reserved-identifier): fontconfig's own name
typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

enum { kMaxConfigs = 64 };
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static FcConfig* g_configs[kMaxConfigs];
static long g_references[kMaxConfigs];

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// Adds `change` to the count of `config` when it is one of the program's own.
static void count(FcConfig* config, long change) {
  pthread_mutex_lock(&g_lock);
  for (int i = 0; i < kMaxConfigs; ++i) {
    if (g_configs[i] != NULL && g_configs[i] == config) {
      g_references[i] += change;
      if (g_references[i] <= 0) g_configs[i] = NULL;
      break;
    }
  }
  pthread_mutex_unlock(&g_lock);
}

FcConfig* FcConfigCreate(void) {
  FcConfig* (*real)(void) = (FcConfig * (*)(void)) next("FcConfigCreate");
  FcConfig* config = real();
  pthread_mutex_lock(&g_lock);
  for (int i = 0; config != NULL && i < kMaxConfigs; ++i) {
    if (g_configs[i] == NULL) {
      g_configs[i] = config;
      g_references[i] = 1;
      break;
    }
  }
  pthread_mutex_unlock(&g_lock);
  return config;
}

FcConfig* FcConfigReference(FcConfig* config) {
  FcConfig* (*real)(FcConfig*) = (FcConfig * (*)(FcConfig*)) next("FcConfigReference");
  FcConfig* referenced = real(config);
  count(referenced, 1);
  return referenced;
}

// Whether this thread is one of GLib's.
static __thread int g_glib_thread;

void FcConfigDestroy(FcConfig* config) {
  void (*real)(FcConfig*) = (void (*)(FcConfig*))next("FcConfigDestroy");
  if (g_glib_thread) {
    const char* ms = getenv("TV_SLOW_GLIB_THREADS_MS");
    const long delay = ms != NULL ? atol(ms) : 0;
    struct timespec pause = {delay / 1000, (delay % 1000) * 1000000L};
    nanosleep(&pause, NULL);
  }
  count(config, -1);
  real(config);
}

struct glib_start {
  void* (*start)(void*);
  void* arg;
};

static void* start_marked(void* p) {
  struct glib_start start = *(struct glib_start*)p;
  free(p);
  g_glib_thread = 1;
  return start.start(start.arg);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  create_fn real = (create_fn)next("pthread_create");
  Dl_info where;
  if (dladdr((void*)start, &where) == 0 || where.dli_fname == NULL || strstr(where.dli_fname, "libglib-2.0") == NULL)
    return real(thread, attr, start, arg);
  struct glib_start* marked = malloc(sizeof *marked);
  if (marked == NULL) return real(thread, attr, start, arg);
  marked->start = start;
  marked->arg = arg;
  const int status = real(thread, attr, start_marked, marked);
  if (status != 0) free(marked);
  return status;
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("TV_FC_REFERENCES");
  if (path == NULL) return;
  long kept = 0;
  for (int i = 0; i < kMaxConfigs; ++i) kept += g_configs[i] != NULL;
  FILE* f = fopen(path, "w");
  if (f == NULL) return;
  fprintf(f, "%ld\n", kept);
  fclose(f);
}
