/* A program that must never run: run, it adds its command line to "ran.txt" in its own folder.
   The browser tests place copies of it under the names the shell might run (a program, a
   document that is one, an interpreter that a document's handler names) and show that no
   "ran.txt" appears. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int main(void) {
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\')
        length--;
    wcscpy(path + length, L"ran.txt");
    FILE *mark = _wfopen(path, L"a");
    if (mark == NULL)
        return 1;
    fprintf(mark, "%ls\n", GetCommandLineW());
    fclose(mark);
    return 0;
}
