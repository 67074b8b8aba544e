Sub T(x) : a(1) = "other" : x = "mine" : End Sub
a = Array(1, 2) : T a(0) : WScript.Echo a(0), a(1)