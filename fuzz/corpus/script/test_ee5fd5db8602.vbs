Option Explicit
Dim a
b = 1