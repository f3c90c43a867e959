# The frames of a valgrind stack that leaks.awk needs told apart, for gtk/. Our library's are
# ours. Plumbing is an allocator, GLib or GObject, or a constructor (a *_new function, whose
# object belongs to whoever called it): a block whose first other frame is ours was made by our
# code, or by GTK for it. Blocks that GTK allocates while it runs a dialog or its main loop are
# GTK's.
function ours(frame) {
    return frame ~ /vantorel|\/gtk\/(browser|clipboard|common|dialogs|display|fileutils|loader|misc|module|registry)\.c|api\.cpp|cffi\.cpp/
}
function plumbing(frame) {
    return frame ~ /^(malloc|calloc|realloc|strdup|operator new)/ ||
        frame ~ /^[a-z0-9_]+_new(_[a-z0-9_]+)? / ||
        frame ~ /libglib-2\.0|libgobject-2\.0|vgpreload/ || frame == "???"
}
