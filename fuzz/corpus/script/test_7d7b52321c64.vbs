Option Explicit
ReDim a(3) : a(3) = 7
Sub S : ReDim b(1) : b(1) = 2 : WScript.Echo UBound(a), b(1) : End Sub
S