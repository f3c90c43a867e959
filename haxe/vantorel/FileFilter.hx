package vantorel;

/**
    One file-type filter of the save and open dialogs: a description shown to the user and a
    pattern. The pattern lists patterns separated by `;`, blanks around each ignored
    (`"*.jpg; *.jpeg"`); every platform honours two forms alike:

    - `*.<ext>`: the files whose name ends in `.<ext>`, in any case (`<ext>` holds none of
      `. * ? [ ] \ / ;`);
    - `*` or `*.*`: every file.

    A pattern of another form is the platform's own: a glob on GTK and Windows; on macOS what
    follows its last full stop (none: it is left out). A pattern that lists none (blanks and
    `;` alone) leaves its filter out. macOS shows no description and offers no choice of filter: the
    types of every filter apply at once, and a `*` or `*.*` in any of them lifts the limit.
**/
typedef FileFilter = {
    description:String,
    pattern:String
}
