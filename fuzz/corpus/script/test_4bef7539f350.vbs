On Error Resume Next
ExecuteGlobal "Sub Half : End Sub : x = ("
n = Err.Number : Err.Clear
Half
WScript.Echo n, Err.Number