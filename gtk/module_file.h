/* The check a module file passes before the library hands it to the dynamic loader, which maps
   what the file's headers describe and reads those pages as the module runs: a file cut short
   (an interrupted copy or download) would kill the process with SIGBUS at the first page beyond
   its end, and a FIFO in its place would hang the loader. */
#ifndef VANTOREL_GTK_MODULE_FILE_H
#define VANTOREL_GTK_MODULE_FILE_H

/* Why the file at path is no module the loader may be handed, as the end of a sentence naming
   it ("is missing", "cannot be read", "is not a file", "is not a library for this machine", "is
   cut short"), or null when it is a regular file holding an ELF shared object of the class,
   byte order and machine of own_header (the ELF header of a library loaded in this process)
   whose program headers and every segment's bytes lie within the file. The text is a literal.
   Opening the file waits for nothing. */
const char *vantorel_module_file_fault(const char *path, const void *own_header);

#endif
