x = 5 : WScript.Echo Eval("x * 2"), Eval("x = 5"), IsEmpty(Eval("nosuch"))
Function F(a) : b = 3 : F = Eval("a + b + x") : End Function
WScript.Echo F(4)
Class C : Private v : Sub Class_Initialize : v = 2 : End Sub : Function G : G = Eval("v * 10") : End Function : End Class
Set c = New C : WScript.Echo c.G