Sub SetIt(x) : x = "set" : End Sub
a = Array(1, 2) : b = a : SetIt a(0) : SetIt (a(1)) : WScript.Echo a(0), a(1), b(0)