Dim f(3)
Sub S : ReDim Preserve f(5) : End Sub
S