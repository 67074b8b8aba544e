Dim f(3)
ReDim f(5)