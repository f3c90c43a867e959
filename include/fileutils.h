/* Platform seam: well-known folders. */
#ifndef VANTOREL_FILEUTILS_H
#define VANTOREL_FILEUTILS_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Returns the folder for temporary files as a heap string the caller frees, or null. */
VANTOREL_HIDDEN char *vantorel_fileutils_get_temp_folder(void);

VANTOREL_SEAM_END

#endif
