/* The stand-in neko.dll (neko_standin.c): the VM's exports our CFFI layer takes, and what a
   test host needs besides to make Neko values and catch Neko failures. */
#ifndef VANTOREL_NEKO_STANDIN_H
#define VANTOREL_NEKO_STANDIN_H

#include <setjmp.h>

#ifdef NEKO_STANDIN_BUILDING
#define NEKO_STANDIN_EXPORT __declspec(dllexport)
#else
#define NEKO_STANDIN_EXPORT __declspec(dllimport)
#endif

typedef struct _value *value;

/* The VM's own exports, as its library names them. */
extern NEKO_STANDIN_EXPORT value val_null, val_true, val_false;
NEKO_STANDIN_EXPORT value neko_alloc_string(const char *text);
NEKO_STANDIN_EXPORT value neko_alloc_array(unsigned size);
NEKO_STANDIN_EXPORT value neko_alloc_object(value prototype);
NEKO_STANDIN_EXPORT void neko_alloc_field(value object, int id, value v);
NEKO_STANDIN_EXPORT value neko_val_field(value object, int id);
NEKO_STANDIN_EXPORT int neko_val_id(const char *name);
NEKO_STANDIN_EXPORT value neko_val_call1(value function, value argument);
NEKO_STANDIN_EXPORT value neko_alloc_int32(int number);

/* A failure the library raised: what the VM would show as "<file>(<line>) : <text>". */
struct neko_standin_failure {
    char text[256];
    char file[256];
    int line;
};

/* Marks the values made so far as kept for good; frees every value made since the mark. */
NEKO_STANDIN_EXPORT void neko_standin_mark(void);
NEKO_STANDIN_EXPORT void neko_standin_release(void);

/* The host's side: where a failure jumps to, and what it was. */
NEKO_STANDIN_EXPORT void neko_standin_catch_into(jmp_buf *target);
NEKO_STANDIN_EXPORT const struct neko_standin_failure *neko_standin_last_failure(void);

/* Values: a tagged int; Haxe's String and Array constructors, as a Haxe program hands them to
   neko_init; a Haxe String of a text; a Haxe Array of count elements. */
NEKO_STANDIN_EXPORT value neko_standin_int(int i);
NEKO_STANDIN_EXPORT value neko_standin_string_constructor(void);
NEKO_STANDIN_EXPORT value neko_standin_array_constructor(void);
NEKO_STANDIN_EXPORT value neko_standin_haxe_string(const char *text);
NEKO_STANDIN_EXPORT value neko_standin_haxe_array(int count, const value *elements);

#endif
