Sub SetIt(x) : x = "set" : End Sub
Dim a(2), m(1, 1) : SetIt a(1) : SetIt m(1, 0) : WScript.Echo a(1), m(1, 0), IsEmpty(m(0, 1))