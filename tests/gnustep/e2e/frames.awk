# The frames of a valgrind stack that leaks.awk needs told apart, for mac/ on GNUstep. Our
# library's are ours. Plumbing is the allocator, Foundation (libgnustep-base) and the
# Objective-C runtime: a block whose first other frame is ours was made by our code, or by
# Foundation for it. Blocks that AppKit or its backend allocate while they run a dialog are
# theirs.
function ours(frame) {
    return frame ~ /vantorel|\/mac\/|\/gnustep_compat\/|api\.cpp|cffi\.cpp/
}
function plumbing(frame) {
    return frame ~ /^(malloc|calloc|realloc|strdup|objc_malloc|objc_calloc|objc_realloc|NSAllocateObject|NSZone)/ ||
        frame ~ /libgnustep-base|libobjc|vgpreload/ || frame == "???"
}
