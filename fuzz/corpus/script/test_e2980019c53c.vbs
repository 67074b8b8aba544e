Set d = CreateObject("Scripting.Dictionary") : d.Add "k", 1
On Error Resume Next
d "k"
WScript.Echo Err.Number