/* Whether this process was forked from one that had the library loaded (forked.m). */
#ifndef VANTOREL_FORKED_H
#define VANTOREL_FORKED_H

__attribute__((visibility("hidden"))) int vantorel_forked(void);

#endif
