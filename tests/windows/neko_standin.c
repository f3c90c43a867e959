/* A stand-in for the Neko VM's neko.dll, for tests on Windows, where no Windows build of Neko
   is at hand: it exports, under the VM's names, the functions and data our CFFI layer takes
   from neko.dll, and makes its values in the layout of Neko 2.x (the layout the library is
   tested against in the Linux VM): an int is (i << 1) | 1; anything else points at a 32-bit
   tag word whose low four bits are the type and whose upper bits hold a string's length or an
   array's size; a string's bytes follow the tag word, an array's slots follow it at pointer
   alignment; a Haxe String is an object {__s, length}, a Haxe Array {__a, length}. A failure
   is a longjmp to the target the host last gave neko_standin_catch_into, as the VM's failure
   jumps to the VM's own handler.

   It keeps every value it makes until the process ends (tests are short), or until the host
   releases what was made since its last mark (a benchmark, between rounds). */
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define NEKO_STANDIN_BUILDING
#include "neko_standin.h"

enum {
    tag_null,
    tag_float,
    tag_bool,
    tag_string,
    tag_object,
    tag_array,
    tag_function,
    tag_abstract,
    tag_int32
};

struct object {
    unsigned tag;
    int count;
    struct field {
        int id;
        value v;
    } fields[16];
};

struct function {
    unsigned tag;
    value (*call)(value);
};

struct int32 {
    unsigned tag;
    int number;
};

static unsigned null_tag = tag_null, true_tag = tag_bool, false_tag = tag_bool;
NEKO_STANDIN_EXPORT value val_null = (value)&null_tag;
NEKO_STANDIN_EXPORT value val_true = (value)&true_tag;
NEKO_STANDIN_EXPORT value val_false = (value)&false_tag;

/* Every value made, newest first: each block after a link to the one made before it. Values
   older than the mark are never released. */
static void **made_last, **made_mark;

static void *kept(size_t size) {
    void *block = calloc(1, size);
    if (block == NULL)
        abort();
    return block;
}

static void *made(size_t size) {
    void **block = kept(sizeof(void *) * 2 + size);
    block[0] = made_last;
    made_last = block;
    return block + 2;
}

NEKO_STANDIN_EXPORT void neko_standin_mark(void) {
    made_mark = made_last;
}

NEKO_STANDIN_EXPORT void neko_standin_release(void) {
    while (made_last != made_mark) {
        void **before = made_last[0];
        free(made_last);
        made_last = before;
    }
}

NEKO_STANDIN_EXPORT value neko_alloc_string(const char *text) {
    size_t length = strlen(text);
    unsigned *tag = made(sizeof(unsigned) + length + 1);
    *tag = tag_string | (unsigned)(length << 4);
    memcpy(tag + 1, text, length + 1);
    return (value)tag;
}

/* The slots of an array, after its tag word at pointer alignment. */
static value *slots(value array) {
    return (value *)((char *)array + sizeof(value));
}

NEKO_STANDIN_EXPORT value neko_alloc_array(unsigned size) {
    unsigned *tag = made(sizeof(value) * (size + 1));
    *tag = tag_array | (size << 4);
    for (unsigned i = 0; i < size; i++)
        slots((value)tag)[i] = val_null;
    return (value)tag;
}

NEKO_STANDIN_EXPORT value neko_alloc_object(value prototype) {
    (void)prototype;
    struct object *o = made(sizeof *o);
    o->tag = tag_object;
    return (value)o;
}

NEKO_STANDIN_EXPORT void neko_alloc_field(value object, int id, value v) {
    struct object *o = (struct object *)object;
    for (int i = 0; i < o->count; i++)
        if (o->fields[i].id == id) {
            o->fields[i].v = v;
            return;
        }
    if (o->count == 16)
        abort();
    o->fields[o->count].id = id;
    o->fields[o->count++].v = v;
}

NEKO_STANDIN_EXPORT value neko_val_field(value object, int id) {
    struct object *o = (struct object *)object;
    if (((uintptr_t)object & 1) || (o->tag & 15) != tag_object)
        abort(); /* the real VM crashes here: the library must test first */
    for (int i = 0; i < o->count; i++)
        if (o->fields[i].id == id)
            return o->fields[i].v;
    return val_null;
}

/* Field names, interned: an id is the name's index. */
static char names[64][32];
static int name_count;

NEKO_STANDIN_EXPORT int neko_val_id(const char *name) {
    for (int i = 0; i < name_count; i++)
        if (strcmp(names[i], name) == 0)
            return i;
    if (name_count == 64 || strlen(name) >= 32)
        abort();
    strcpy(names[name_count], name);
    return name_count++;
}

NEKO_STANDIN_EXPORT value neko_val_call1(value function, value argument) {
    return ((struct function *)function)->call(argument);
}

NEKO_STANDIN_EXPORT value *neko_alloc_root(unsigned count) {
    return kept(count * sizeof(value));
}

NEKO_STANDIN_EXPORT value neko_alloc_int32(int number) {
    struct int32 *boxed = made(sizeof *boxed);
    boxed->tag = tag_int32;
    boxed->number = number;
    return (value)boxed;
}

static jmp_buf *failure_target;
static struct neko_standin_failure last_failure;

NEKO_STANDIN_EXPORT void _neko_failure(value message, const char *file, int line) {
    const char *text = (const char *)message + sizeof(unsigned);
    snprintf(last_failure.text, sizeof last_failure.text, "%s", text);
    snprintf(last_failure.file, sizeof last_failure.file, "%s", file);
    last_failure.line = line;
    longjmp(*failure_target, 1);
}

/* ---------------------------------------------------------------------------------------- */
/* The host's side */

NEKO_STANDIN_EXPORT void neko_standin_catch_into(jmp_buf *target) {
    failure_target = target;
}

NEKO_STANDIN_EXPORT const struct neko_standin_failure *neko_standin_last_failure(void) {
    return &last_failure;
}

NEKO_STANDIN_EXPORT value neko_standin_int(int i) {
    return (value)(((intptr_t)i << 1) | 1);
}

static value haxe_string(value raw) {
    value s = neko_alloc_object(NULL);
    neko_alloc_field(s, neko_val_id("__s"), raw);
    neko_alloc_field(s, neko_val_id("length"), neko_standin_int((int)(*(unsigned *)raw >> 4)));
    return s;
}

static value haxe_array(value length) {
    int n = (int)((intptr_t)length >> 1);
    value a = neko_alloc_object(NULL);
    neko_alloc_field(a, neko_val_id("__a"), neko_alloc_array((unsigned)n));
    neko_alloc_field(a, neko_val_id("length"), length);
    return a;
}

static value neko_standin_function(value (*call)(value)) {
    struct function *f = kept(sizeof *f);
    f->tag = tag_function;
    f->call = call;
    return (value)f;
}

NEKO_STANDIN_EXPORT value neko_standin_string_constructor(void) {
    return neko_standin_function(haxe_string);
}

NEKO_STANDIN_EXPORT value neko_standin_array_constructor(void) {
    return neko_standin_function(haxe_array);
}

NEKO_STANDIN_EXPORT value neko_standin_haxe_string(const char *text) {
    return haxe_string(neko_alloc_string(text));
}

NEKO_STANDIN_EXPORT value neko_standin_haxe_array(int count, const value *elements) {
    value a = haxe_array(neko_standin_int(count));
    value raw = neko_val_field(a, neko_val_id("__a"));
    for (int i = 0; i < count; i++)
        slots(raw)[i] = elements[i];
    return a;
}
