# shellcheck shell=bash
# Sourced by the test scripts that count their own checks: expect compares one result with what
# it should be, summary ends the script with the counts.
passed=0 failed=0

# expect <what> <result> <what it should be>: counts the check, printing both when they differ.
expect() {
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2"
    fi
}

# Prints the counts and gives the test's status.
summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
