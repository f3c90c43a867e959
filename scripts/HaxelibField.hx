/**
    Prints one top-level field of a haxelib.json, so that shell scripts read the package's
    version from the file itself. Run with `haxe -cp scripts --run HaxelibField <file> <field>`.
**/
class HaxelibField {
    static function main() {
        var args = Sys.args();
        if (args.length != 2) {
            Sys.stderr().writeString("usage: HaxelibField <haxelib.json> <field>\n");
            Sys.exit(2);
        }
        var value:Dynamic = Reflect.field(haxe.Json.parse(sys.io.File.getContent(args[0])), args[1]);
        if (!Std.isOfType(value, String) || value == "") {
            Sys.stderr().writeString('${args[0]}: no text field "${args[1]}"\n');
            Sys.exit(1);
        }
        Sys.println(value);
    }
}
