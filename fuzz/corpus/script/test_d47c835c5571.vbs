Set r = New RegExp : r.Pattern = "(\w+)@(\w+)"
WScript.Echo r.Replace("a@b c@d", "$2 at $1 [$&] $3 $$ $0")