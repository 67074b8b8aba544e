Sub SetIt(x) : x = "set" : End Sub
a = Array(Array(1, 2)) : SetIt a(0)(1) : a(0)(0) = 9 : WScript.Echo a(0)(0), a(0)(1)