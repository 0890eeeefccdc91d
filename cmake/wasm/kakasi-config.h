/* kakasi's config.h for the WebAssembly module: what its configure finds
   on Debian (the library libkakasi2 is built from the same source with
   these), for emscripten's C library. */
#define EACH_YOMI 1
#define WAKATIGAKI 1
#define KAKASI_SUPPORT_UTF8 1
#define HAVE_ICONV 1
#define ICONV_CONST
#define HAVE_INTTYPES_H 1
#define HAVE_MALLOC_H 1
#define HAVE_MEMMOVE 1
#define HAVE_MEMORY_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRINGS_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
#define STDC_HEADERS 1
#define PACKAGE "kakasi"
#define VERSION "2.3.6"
