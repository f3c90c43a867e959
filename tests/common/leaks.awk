# Compares two valgrind memcheck logs of the same program, the first after fewer rounds of calls
# than the second, and prints every leak of our own code that grew with the rounds.
#
# Usage: awk -v kind=<gtk | gnustep> -f frames.awk -f leaks.awk <fewer-rounds.log>
#            <more-rounds.log>      (exit status 1 when one grew)
#
# frames.awk defines, for the backend of that kind, ours(frame), true for a frame of our library,
# and plumbing(frame), true for a frame that only passes memory on (an allocator, the libraries
# under the toolkit). A lost block is ours when, below the allocator, its first frame that is
# not plumbing is ours: something our code made, or had the toolkit make for it, and never let
# go. The toolkit's one-time set-up, first reached through our calls, leaks the same blocks
# however many rounds run; a leak of ours grows with them.
function finish() {
    if (kind != "" && ours(first))
        blocks[FILENAME == ARGV[1] ? 1 : 2, kind SUBSEP stack] += count
    kind = ""
}
FNR == 1 { finish() }
/blocks are (definitely|indirectly) lost/ {
    finish()
    line = $0
    sub(/ blocks are .*/, "", line)
    n = split(line, words, " ")
    count = words[n]
    gsub(/,/, "", count)
    kind = ($0 ~ /definitely/) ? "definitely" : "indirectly"
    stack = ""
    first = ""
    next
}
kind != "" && /^==[0-9]+== +(at|by) 0x/ {
    frame = $0
    sub(/^==[0-9]+== +(at|by) 0x[0-9A-Fa-f]+: /, "", frame)
    stack = stack "\n    " frame
    if (first == "" && !plumbing(frame))
        first = frame
    next
}
kind != "" && /^==[0-9]+== *$/ { finish() }
END {
    finish()
    grew = 0
    for (key in blocks) {
        split(key, part, SUBSEP)
        if (part[1] != 2)
            continue
        record = part[2] SUBSEP part[3]
        before = ((1, record) in blocks) ? blocks[1, record] : 0
        if (blocks[key] > before) {
            grew++
            printf "%s lost, %d blocks with fewer rounds, %d with more:%s\n\n", part[2], before,
                blocks[key], part[3]
        }
    }
    if (grew) {
        print grew " leaks of our code grew with the number of calls"
        exit 1
    }
    print "no leak of our code grows with the number of calls"
}
