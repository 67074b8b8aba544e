Function Twice(n) : Twice = n * 2 : End Function
Sub Show(a, b) : WScript.Echo a & b : End Sub
Set f = GetRef("twice") : Set s = GetRef("Show") : Call s(f(4), "!")