/* sprintf as kakasi's Debian build has it. Debian compiles kakasi with
   _FORTIFY_SOURCE=2, where glibc's sprintf empties the destination before
   it formats; kakasi's jj2.c formats a reading into itself with "%s%c%c"
   (adding a sokuon's letters), so natively the reading before the sokuon
   is dropped (待って gives "te") and musl's sprintf would keep it. The web
   module's kakasi gives render's readings: its sprintf does the same.
   Forced into every kakasi file (-include). */
#include <stdarg.h>
#include <stdio.h>

static int glimmerdot_fortified_sprintf(char *s, const char *format, ...) {
    va_list arguments;
    int written;
    s[0] = '\0';
    va_start(arguments, format);
    written = vsprintf(s, format, arguments);
    va_end(arguments);
    return written;
}
#define sprintf glimmerdot_fortified_sprintf
