Dim a
Dim b, a