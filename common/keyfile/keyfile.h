/* A settings file in the syntax of key files, addressed like a registry: a key is a group named by
   its root key and sub-key, a value a line in it. keyfile.c holds the format's rules. Plain
   functions on text in memory: reading and writing the file itself is the caller's. */
#ifndef VANTOREL_KEYFILE_KEYFILE_H
#define VANTOREL_KEYFILE_KEYFILE_H

#include <stddef.h>

struct keyfile;

/* An empty key file, as a missing file reads; null when there is no memory. */
struct keyfile *vantorel_keyfile_new(void);

/* The key file that text holds, or null when it is no key file (or there is no memory). text is
   length bytes and a terminator at text[length], on the heap: the key file takes it, and frees
   it at once when it gives null. */
struct keyfile *vantorel_keyfile_read(char *text, size_t length);

void vantorel_keyfile_free(struct keyfile *file);

/* The file's whole text, its length in *length: the key file's own, which its next change
   changes. */
const char *vantorel_keyfile_text(const struct keyfile *file, size_t *length);

/* The value stored under value_name in the key (root_key, sub_key), a heap string of valid UTF-8
   the caller frees, or null when there is none (or no memory). */
char *vantorel_keyfile_get(const struct keyfile *file, int root_key, const char *sub_key,
                           const char *value_name);

/* Stores data under value_name in the key, making the key when it is new. 1 when done, 0 when
   there is no memory: the key file is then fit only to be freed. */
int vantorel_keyfile_set(struct keyfile *file, int root_key, const char *sub_key,
                         const char *value_name, const char *data);

/* 1 when the file holds the key or a key below it, 0 when it holds neither, -1 when there is no
   memory to tell. */
int vantorel_keyfile_holds(const struct keyfile *file, int root_key, const char *sub_key);

/* Removes the key, its values and every key below it: 1 when something was removed, 0 when there
   was nothing to remove, -1 when there is no memory: the key file is then fit only to be
   freed. */
int vantorel_keyfile_remove(struct keyfile *file, int root_key, const char *sub_key);

#endif
