ExecuteGlobal "Dim g : g = 5 : Function Twice(x) : Twice = 2 * x : End Function"
WScript.Echo g, Twice(g), Eval("Twice(1)")