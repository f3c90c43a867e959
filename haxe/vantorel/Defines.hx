package vantorel;

#if macro
import haxe.macro.Context;
import haxe.macro.Expr;

/**
    Warns, as the program is compiled, of each define named `vantorel-...` (or `vantorel_...`)
    that the package does not know: a misspelt `-D vantorel-test-backend` would otherwise build a
    test that silently runs on the real library.
**/
class Defines {
    /** The package's defines, as Haxe spells them with `_`; `vantorel` is haxelib's own. **/
    static final KNOWN = ["vantorel", "vantorel_test_backend"];

    public static function check():Null<Array<Field>> {
        var unknown = new Map<String, String>();
        for (name in Context.getDefines().keys()) {
            // Haxe lists a define given with `-` under both spellings; the one with `-` is shown.
            var spelt = StringTools.replace(name, "-", "_");
            if (StringTools.startsWith(spelt.toLowerCase(), "vantorel_") && !KNOWN.contains(spelt)
                && (!unknown.exists(spelt) || name.indexOf("-") >= 0))
                unknown.set(spelt, name);
        }
        var names = [for (name in unknown) name];
        names.sort(Reflect.compare);
        for (name in names)
            Context.warning('vantorel: -D $name is not a define of this package and changes nothing '
                + "(its one define is -D vantorel-test-backend)", Context.currentPos());
        return null;
    }
}
#end
