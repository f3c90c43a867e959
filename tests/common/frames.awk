# The frames of a valgrind stack that leaks.awk needs told apart, for the backend that `kind`
# names (awk -v kind=gtk or gnustep). Our library's are ours. Plumbing is what only passes memory
# on: a block whose first other frame is ours was made by our code, or by the toolkit for it.
#   gtk      an allocator, GLib or GObject, or a constructor (a *_new function, whose object
#            belongs to whoever called it); blocks that GTK allocates while it runs a dialog or
#            its main loop are GTK's
#   gnustep  the allocator, Foundation (libgnustep-base) and the Objective-C runtime; blocks that
#            AppKit or its backend allocate while they run a dialog are theirs
function ours(frame) {
    if (kind == "gtk")
        return frame ~ /vantorel|\/gtk\/(browser|clipboard|common|dialogs|display|fileutils|misc|registry)\.c|api\.cpp|cffi\.cpp/
    return frame ~ /vantorel|\/mac\/|\/gnustep_compat\/|api\.cpp|cffi\.cpp/
}
function plumbing(frame) {
    if (kind == "gtk")
        return frame ~ /^(malloc|calloc|realloc|strdup|operator new)/ ||
            frame ~ /^[a-z0-9_]+_new(_[a-z0-9_]+)? / ||
            frame ~ /libglib-2\.0|libgobject-2\.0|vgpreload/ || frame == "???"
    return frame ~ /^(malloc|calloc|realloc|strdup|objc_malloc|objc_calloc|objc_realloc|NSAllocateObject|NSZone)/ ||
        frame ~ /libgnustep-base|libobjc|vgpreload/ || frame == "???"
}
