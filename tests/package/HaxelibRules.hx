import haxe.Json;
import sys.FileSystem;
import sys.io.File;

/**
    Checks a package's haxelib.json against what haxelib accepts for submission, written down
    from haxelib's rules for haxelib.json, plus a few of our own, marked as such.

        haxe -cp tests/package --run HaxelibRules check <haxelib.json>
            prints each rule the file breaks; exits 1 when it breaks any
        haxe -cp tests/package --run HaxelibRules mutate <haxelib.json> <field> <JSON | delete> <out>
            writes a copy with one field replaced (or deleted), for tests that break a rule
**/
class HaxelibRules {
    // The characters of a library name (and of a user name and, by our rule, of a tag).
    static final nameCharacters = ~/^[A-Za-z0-9_.-]+$/;
    // major.minor.patch, no leading zeros, optionally -alpha, -beta or -rc, optionally .N after it.
    static final version = ~/^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-(alpha|beta|rc)(\.(0|[1-9][0-9]*))?)?$/;
    static final licenses = ["GPL", "LGPL", "BSD", "Public", "MIT", "Apache"];
    static final fields = [
        "name", "url", "description", "license", "version", "classPath", "releasenote", "contributors",
        "tags", "dependencies", "main"
    ];

    static function isText(v:Dynamic):Bool {
        return Std.isOfType(v, String);
    }

    static function isName(v:Dynamic):Bool {
        return isText(v) && nameCharacters.match(v) && (v : String).length >= 3;
    }

    static function isTextArray(v:Dynamic):Bool {
        return Std.isOfType(v, Array) && Lambda.foreach((v : Array<Dynamic>), isText);
    }

    // Each rule: what it asks, and its test of the parsed file (folder: where the file lies).
    static function rules(folder:String):Array<{rule:String, holds:Dynamic->Bool}> {
        return [
            {
                rule: "name: at least 3 characters, each a letter, digit, '_', '.' or '-'",
                holds: doc -> isName(doc.name)
            },
            {
                rule: "name: not a reserved name ('haxe', 'all', in any case)",
                holds: doc -> !isText(doc.name) || ["haxe", "all"].indexOf((doc.name : String).toLowerCase()) < 0
            },
            {
                rule: "name: not ending in '.zip' or '.hxml'",
                holds: doc -> !isText(doc.name) || !~/\.(zip|hxml)$/i.match(doc.name)
            },
            {
                rule: "version: major.minor.patch without leading zeros, optionally -alpha, -beta or -rc, optionally .N",
                holds: doc -> isText(doc.version) && version.match(doc.version)
            },
            {
                rule: "license: one of " + licenses.join(", "),
                holds: doc -> licenses.indexOf(doc.license) >= 0
            },
            {
                rule: "releasenote: a text; ours: not empty",
                holds: doc -> isText(doc.releasenote) && doc.releasenote != ""
            },
            {
                rule: "contributors: at least one haxelib user name (made like a library name)",
                holds: doc -> isTextArray(doc.contributors) && doc.contributors.length > 0
                    && Lambda.foreach((doc.contributors : Array<Dynamic>), isName)
            },
            {
                rule: "description: a text; ours: not empty",
                holds: doc -> isText(doc.description) && doc.description != ""
            },
            {
                rule: "classPath: a folder of the package, when given",
                holds: doc -> doc.classPath == null
                    || (isText(doc.classPath) && FileSystem.isDirectory(haxe.io.Path.join([folder, doc.classPath])))
            },
            {
                rule: "tags: a list of texts, when given",
                holds: doc -> doc.tags == null || isTextArray(doc.tags)
            },
            {
                rule: "tags, ours: each in lower case of a name's characters, none twice",
                holds: doc -> !isTextArray(doc.tags) || {
                    var tags:Array<String> = doc.tags;
                    Lambda.foreach(tags, t -> nameCharacters.match(t) && t == t.toLowerCase())
                        && [for (i in 0...tags.length) if (tags.indexOf(tags[i]) == i) i].length == tags.length;
                }
            },
            {
                rule: "dependencies: library names, each with a version as above or \"\", when given",
                holds: doc -> doc.dependencies == null || (Reflect.isObject(doc.dependencies) && !isText(doc.dependencies)
                    && Lambda.foreach(Reflect.fields(doc.dependencies), d -> {
                        var wanted:Dynamic = Reflect.field(doc.dependencies, d);
                        isName(d) && isText(wanted) && (wanted == "" || version.match(wanted));
                    }))
            },
            {
                rule: "url and main: texts, when given",
                holds: doc -> (doc.url == null || isText(doc.url)) && (doc.main == null || isText(doc.main))
            },
            {
                rule: "ours: no field haxelib does not know (a misspelt field is silently ignored)",
                holds: doc -> Lambda.foreach(Reflect.fields(doc), f -> fields.indexOf(f) >= 0)
            },
        ];
    }

    static function main() {
        var args = Sys.args();
        switch (args) {
            case ["check", file]:
                var doc:Dynamic = Json.parse(File.getContent(file));
                var broken = [for (r in rules(haxe.io.Path.directory(file))) if (!r.holds(doc)) r.rule];
                for (rule in broken)
                    Sys.println('breaks: $rule');
                Sys.exit(broken.length == 0 ? 0 : 1);
            case ["mutate", file, field, json, out]:
                var doc:Dynamic = Json.parse(File.getContent(file));
                if (json == "delete")
                    Reflect.deleteField(doc, field);
                else
                    Reflect.setField(doc, field, Json.parse(json));
                File.saveContent(out, Json.stringify(doc, "  "));
            case _:
                Sys.stderr().writeString("usage: HaxelibRules check <haxelib.json> | mutate <haxelib.json> <field> <JSON|delete> <out>\n");
                Sys.exit(2);
        }
    }
}
