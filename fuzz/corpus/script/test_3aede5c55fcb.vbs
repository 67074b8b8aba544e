ReDim a(2) : Erase a
x = UBound(a)