Sub R(x) : ReDim Preserve a(5) : End Sub
ReDim a(1)
R a(0)