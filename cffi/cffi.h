// The host-value operations the primitive layer uses, with the names and meanings of the hxcpp
// CFFI interface. Each is a pointer that starts at a stub: the first call of any operation binds
// all of them to the host found in the process (an hxcpp executable's resolver, else the Neko
// VM's libneko) and then forwards, so the first use decides the host for good.
#ifndef VANTOREL_CFFI_H
#define VANTOREL_CFFI_H

typedef struct _value *value; // opaque host value
typedef int field;            // field id from val_id

#define VANTOREL_CFFI extern __attribute__((visibility("hidden")))

// Type tests: true exactly for values of that host type; host null passes none of them.
VANTOREL_CFFI bool (*val_is_null)(value);
VANTOREL_CFFI bool (*val_is_string)(value);
VANTOREL_CFFI bool (*val_is_int)(value);
VANTOREL_CFFI bool (*val_is_bool)(value);
VANTOREL_CFFI bool (*val_is_array)(value);
VANTOREL_CFFI bool (*val_is_object)(value); // anonymous object, class instance or enum value

// Raises a failure in the calling Haxe code; never returns.
VANTOREL_CFFI void (*hx_fail)(const char *message, const char *source, int line);

// Readers. val_string's bytes are borrowed from the host and stay valid while the primitive runs.
VANTOREL_CFFI const char *(*val_string)(value);
VANTOREL_CFFI int (*val_int)(value);
VANTOREL_CFFI bool (*val_bool)(value);
VANTOREL_CFFI field (*val_id)(const char *name);
VANTOREL_CFFI value (*val_field)(value object, field id); // host null for a missing field
VANTOREL_CFFI int (*val_array_size)(value array);
VANTOREL_CFFI value (*val_array_i)(value array, int index);

// Makers and writers.
VANTOREL_CFFI value (*alloc_null)();
VANTOREL_CFFI value (*alloc_bool)(bool);
VANTOREL_CFFI value (*alloc_int)(int);
VANTOREL_CFFI value (*alloc_string)(const char *text); // copies the bytes up to the terminator
VANTOREL_CFFI value (*alloc_array)(int length);
VANTOREL_CFFI void (*val_array_set_i)(value array, int index, value element);
VANTOREL_CFFI value (*alloc_empty_object)();
VANTOREL_CFFI void (*alloc_field)(value object, field id, value element);

#endif
