/* Well-known folders. */
#include "fileutils.h"

#include <string.h>

/* The folder for temporary files: always "/var/tmp/", whatever the user or environment. */
char *vantorel_fileutils_get_temp_folder(void) {
    return strdup("/var/tmp/");
}
