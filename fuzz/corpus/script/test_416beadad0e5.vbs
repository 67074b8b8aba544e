Function F(a)
 Dim b : b = 2
 Execute "b = a + b : c = 9 : F = b * 10"
 WScript.Echo b, c
End Function
WScript.Echo F(1), IsEmpty(c)