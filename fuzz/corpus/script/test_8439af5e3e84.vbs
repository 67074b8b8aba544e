Function F : F = Array(4, 5) : End Function
a = Array(Array(7))
x = (F)(1) : y = ((a))(0)(0) : WScript.Echo x, y