Function F(n) : Dim i : For i = 1 To n : F = F & i : Next : End Function
WScript.Echo F(3), F(2)