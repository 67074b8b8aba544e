Dim A
Function A
End Function