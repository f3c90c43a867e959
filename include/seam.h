/* What every platform seam header shares: plain C linkage and hidden visibility.
   Texts passed down are borrowed NUL-terminated UTF-8, never null, valid only for the call.
   Texts handed up are heap strings (malloc/strdup, whole text and terminator): the caller
   copies and then frees each one; a null pointer means "no text". */
#ifndef VANTOREL_SEAM_H
#define VANTOREL_SEAM_H

#ifdef __cplusplus
#define VANTOREL_SEAM_BEGIN extern "C" {
#define VANTOREL_SEAM_END }
#else
#define VANTOREL_SEAM_BEGIN
#define VANTOREL_SEAM_END
#endif

#define VANTOREL_HIDDEN __attribute__((visibility("hidden")))

#endif
