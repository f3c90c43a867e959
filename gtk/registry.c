/* The settings store: one key file per program, $XDG_CONFIG_HOME/vantorel/<program>.ini (by
   default ~/.config/vantorel/<program>.ini), made of the plain parts in common/keyfile/: the
   file's format (keyfile.h), the copy kept in memory while the file is unchanged (cache.h), the
   writers' lock (lock.h), the durable rewrite (replace.h) and the program's name (program.h).

   A store rewrites the file whole under the lock <program>.ini.lock, taken for the whole read,
   change and write, so that two processes storing at once both keep their values; readers take
   no lock, as the file is only ever replaced whole. A file that cannot be read, or is no key
   file, is never written over. */
#include "registry.h"
#include "keyfile/cache.h"
#include "keyfile/keyfile.h"
#include "keyfile/lock.h"
#include "keyfile/paths.h"
#include "keyfile/program.h"
#include "keyfile/replace.h"

#include <pthread.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* How long a store waits for another process's store to finish: one that takes longer is stuck
   (a stopped process). Behind the stores of many processes at once it waits its turn. */
#define LOCK_STUCK_MS 2000

/* What the process keeps, guarded by the mutex: the store's path, and the key file last read or
   written. */
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static char *path;
static struct keyfile_cache cache = VANTOREL_KEYFILE_CACHE_EMPTY;

/* The program's name, fixed when the library loads: the running executable may be replaced
   later (by an upgrade), and its link then names the file "(deleted)". */
static char *program;

__attribute__((constructor)) static void name_program(void) {
    program = vantorel_program_name();
}

/* The user's home folder: $HOME when it is an absolute path (a relative one would put the store
   under whatever the working folder is), else the user database's, else "/". A heap string, or
   null when there is no memory. */
static char *home_folder(void) {
    const char *home = getenv("HOME");
    if (home != NULL && home[0] == '/')
        return strdup(home);
    long room = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = room > 0 ? (size_t)room : 16384;
    char *buffer = malloc(size);
    struct passwd entry, *found = NULL;
    if (buffer != NULL)
        getpwuid_r(getuid(), &entry, buffer, size, &found);
    char *folder = strdup(found != NULL && found->pw_dir != NULL ? found->pw_dir : "/");
    free(buffer);
    return folder;
}

/* The store's path: under $XDG_CONFIG_HOME when it is an absolute path (a relative one is
   ignored, as the XDG rules say), else under ~/.config. Null when there is no memory. */
static const char *store_path(void) {
    if (path != NULL || program == NULL)
        return path;
    const char *config = getenv("XDG_CONFIG_HOME");
    char *folder = NULL;
    if (config != NULL && config[0] == '/') {
        folder = vantorel_path_in(config, "vantorel");
    } else {
        char *home = home_folder();
        char *dot_config = home != NULL ? vantorel_path_in(home, ".config") : NULL;
        folder = dot_config != NULL ? vantorel_path_in(dot_config, "vantorel") : NULL;
        free(dot_config);
        free(home);
    }
    size_t length = strlen(program);
    char *file = malloc(length + sizeof ".ini");
    if (file != NULL) {
        memcpy(file, program, length);
        memcpy(file + length, ".ini", sizeof ".ini");
    }
    path = folder != NULL && file != NULL ? vantorel_path_in(folder, file) : NULL;
    free(file);
    free(folder);
    return path;
}

/* Writes the key file, which the cache holds, over the store's file: 1 when done, and the cache
   then holds it as the new file's; on failure the cache forgets it, and the old file is
   untouched. */
static int save(struct keyfile *file) {
    size_t length;
    const char *text = vantorel_keyfile_text(file, &length);
    int fd = vantorel_replace_file(store_path(), text, length);
    if (fd < 0) {
        vantorel_keyfile_cache_forget(&cache);
        return 0;
    }
    vantorel_keyfile_cache_keep(&cache, file, fd);
    return 1;
}

/* Stores data under value_name in the key; 1 when the file on disk holds it. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    pthread_mutex_lock(&mutex);
    const char *at = store_path();
    int stored = 0;
    int lock = at != NULL ? vantorel_lock_file(at, LOCK_STUCK_MS) : -1;
    struct keyfile *file = lock >= 0 ? vantorel_keyfile_cache_read(&cache, at) : NULL;
    if (file != NULL) {
        if (vantorel_keyfile_set(file, root_key, sub_key, value_name, data))
            stored = save(file);
        else
            vantorel_keyfile_cache_forget(&cache);
    }
    if (lock >= 0)
        close(lock);
    pthread_mutex_unlock(&mutex);
    return stored;
}

/* The value stored under value_name in the key, or null. */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    pthread_mutex_lock(&mutex);
    const char *at = store_path();
    struct keyfile *file = at != NULL ? vantorel_keyfile_cache_read(&cache, at) : NULL;
    char *value = file != NULL ? vantorel_keyfile_get(file, root_key, sub_key, value_name) : NULL;
    pthread_mutex_unlock(&mutex);
    return value;
}

/* Deletes the key: its values and every key below it. 1 when none of them is left in the file
   (there was none to delete, or the file without them is on disk), 0 when the deletion did not
   happen. */
int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    pthread_mutex_lock(&mutex);
    const char *at = store_path();
    /* What is not there needs no lock, no folder and no write: it is deleted already. */
    struct keyfile *file = at != NULL ? vantorel_keyfile_cache_read(&cache, at) : NULL;
    int deleted = file != NULL && vantorel_keyfile_holds(file, root_key, sub_key) == 0;
    int lock = file != NULL && !deleted ? vantorel_lock_file(at, LOCK_STUCK_MS) : -1;
    file = lock >= 0 ? vantorel_keyfile_cache_read(&cache, at) : NULL;
    if (file != NULL) {
        int removed = vantorel_keyfile_remove(file, root_key, sub_key);
        if (removed < 0)
            vantorel_keyfile_cache_forget(&cache);
        deleted = removed > 0 ? save(file) : removed == 0;
    }
    if (lock >= 0)
        close(lock);
    pthread_mutex_unlock(&mutex);
    return deleted;
}
