Sub E(x) : Erase a : End Sub
ReDim a(1)
E a(0)