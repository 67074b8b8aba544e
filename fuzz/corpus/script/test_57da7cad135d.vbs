Function F(n)
 r = n
 If n > 0 Then F = F(n - 1) + r Else F = 0
End Function
WScript.Echo F(3), IsEmpty(r)