On Error Resume Next
Err.Raise 1000, "Src", "Custom"
WScript.Echo Err.Number, Err.Source, Err.Description
Err.Clear
WScript.Echo Err.Number