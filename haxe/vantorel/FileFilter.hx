package vantorel;

/**
    One file-type filter of the save and open dialogs: a description shown to the user and a
    pattern such as `"*.txt"`. On macOS only the part of the pattern after its last full stop
    counts (`"*.txt"` allows `txt` files) and the description is not shown; Windows and GTK
    show the description and take several patterns separated by `;` (`"*.jpg;*.jpeg"`).
**/
typedef FileFilter = {
    description:String,
    pattern:String
}
