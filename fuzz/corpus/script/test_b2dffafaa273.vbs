Sub Add(a, b) : WScript.Echo a + b : End Sub
Call Add(1, 2) : Add (1), 3 : Add 1, (5)