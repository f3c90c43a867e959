/* The settings store: the real registry. root_key picks the hive, sub_key is the path of a key
   under it (backslashes between its parts), value_name a value of that key ("" its default
   value); values are strings (REG_SZ).

   root_key is the number of a predefined key, either as the low bits of its HKEY value or as
   the whole value read as an int:
     0  HKEY_CLASSES_ROOT     (0x80000000)
     1  HKEY_CURRENT_USER     (0x80000001)   the usual place: "Software\<vendor>\<program>"
     2  HKEY_LOCAL_MACHINE    (0x80000002)   writable by administrators only
     3  HKEY_USERS            (0x80000003)
     5  HKEY_CURRENT_CONFIG   (0x80000005)
   Any other root is none: nothing is stored there (the store reports 0), nothing is read (null)
   and nothing is deleted. */
#include "registry.h"
#include "common.h"

/* The hive that root_key names, or null. */
static HKEY hive(int root_key) {
    unsigned number = (unsigned)root_key;
    if (number >= 0x80000000u)
        number -= 0x80000000u;
    switch (number) {
    case 0:
        return HKEY_CLASSES_ROOT;
    case 1:
        return HKEY_CURRENT_USER;
    case 2:
        return HKEY_LOCAL_MACHINE;
    case 3:
        return HKEY_USERS;
    case 5:
        return HKEY_CURRENT_CONFIG;
    default:
        return NULL;
    }
}

/* Stores data as the string value value_name of the key sub_key, creating the key (and the
   keys on its path) when it is missing. 1 when the value is in the registry, where every later
   reader finds it; 0 when not: no value was written, and the key is removed again if this call
   created it. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    HKEY root = hive(root_key);
    if (root == NULL)
        return 0;
    wchar_t *path = wide_copy(sub_key);
    wchar_t *name = wide_copy(value_name);
    wchar_t *text = wide_copy(data);
    int stored = 0;
    size_t size = text != NULL ? (wcslen(text) + 1) * sizeof *text : 0;
    HKEY key = NULL;
    DWORD disposition = 0;
    if (path != NULL && name != NULL && text != NULL && size <= MAXDWORD &&
        RegCreateKeyExW(root, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, NULL, &key,
                        &disposition) == ERROR_SUCCESS) {
        stored =
            RegSetValueExW(key, name, 0, REG_SZ, (const BYTE *)text, (DWORD)size) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (!stored && disposition == REG_CREATED_NEW_KEY)
            RegDeleteKeyW(root, path);
    }
    free(path);
    free(name);
    free(text);
    return stored;
}

/* Returns the string value value_name of the key sub_key as a heap string, or null when there
   is none (no such key or value, a value that is not a string, or an unknown root). The text
   ends at its first NUL; a surrogate without its pair reads as U+FFFD. */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    HKEY root = hive(root_key);
    if (root == NULL)
        return NULL;
    wchar_t *path = wide_copy(sub_key);
    wchar_t *name = wide_copy(value_name);
    char *result = NULL;
    DWORD size = 0;
    /* The value may grow between asking its size and reading it: ask again then. */
    for (int attempt = 0; path != NULL && name != NULL && attempt < 3; attempt++) {
        if (RegGetValueW(root, path, name, RRF_RT_REG_SZ, NULL, NULL, &size) != ERROR_SUCCESS)
            break;
        wchar_t *text = malloc(size + sizeof *text);
        if (text == NULL)
            break;
        DWORD got = size;
        LSTATUS status = RegGetValueW(root, path, name, RRF_RT_REG_SZ, NULL, text, &got);
        if (status == ERROR_SUCCESS)
            result = heap_utf8(text, (int)(got / sizeof *text));
        free(text);
        if (status != ERROR_MORE_DATA)
            break;
    }
    free(path);
    free(name);
    return result;
}

/* Deletes the key sub_key with every key and value under it: 1 when it is gone (or was never
   there, or cannot be), 0 when it is still there (access denied, say). An empty sub_key (or one of
   backslashes only) names the hive itself, which is never emptied: nothing is deleted, and an
   unknown root holds nothing to delete. */
int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    HKEY root = hive(root_key);
    if (root == NULL || sub_key[strspn(sub_key, "\\")] == '\0')
        return 1;
    wchar_t *path = wide_copy(sub_key);
    if (path == NULL)
        return 0;
    int deleted = RegDeleteTreeW(root, path) == ERROR_SUCCESS;
    if (!deleted) {
        /* It failed: the key is still there when it can be opened, or when opening it is
           denied; a key that cannot be found, or cannot exist, was not there to delete. */
        HKEY key;
        LSTATUS status = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
        if (status == ERROR_SUCCESS)
            RegCloseKey(key);
        deleted = status != ERROR_SUCCESS && status != ERROR_ACCESS_DENIED;
    }
    free(path);
    return deleted;
}
